/* Reads a database file on its own, without the engine: every page of every
 * live table's chain and of the free list, to show that no page is in two
 * places and that no chain leaves the file or loops. */
#ifndef KORV_TESTS_QDB_PAGE_CENSUS_H
#define KORV_TESTS_QDB_PAGE_CENSUS_H

#include <map>
#include <set>
#include <string>
#include <vector>

struct PageCensus {
    std::map<long, std::string> owner; /* page -> table name or "free" */
    std::vector<std::string> faults;   /* empty for a sound file */
    long pages = 0;                    /* pages in the file, the header page included */

    long unowned() const { return pages - static_cast<long>(owner.size()); }
};

inline long census_get32(const std::vector<unsigned char> &f, long at)
{
    unsigned long v = (static_cast<unsigned long>(f[at] & 0x7f) << 24) | (static_cast<unsigned long>(f[at + 1]) << 16) |
                      (static_cast<unsigned long>(f[at + 2]) << 8) | f[at + 3];
    return (f[at] & 0x80) ? -static_cast<long>(v) : static_cast<long>(v);
}

inline int census_get16(const std::vector<unsigned char> &f, long at)
{
    int v = ((f[at] & 0x7f) << 8) | f[at + 1];
    return (f[at] & 0x80) ? -v : v;
}

inline PageCensus page_census(const std::vector<unsigned char> &f)
{
    PageCensus c;
    long size = static_cast<long>(f.size());
    c.pages = (size + 1023) / 1024;
    /* Walks a chain from `first`, claiming each page for `who`. */
    auto walk = [&](long first, const std::string &who, std::vector<long> *pages) {
        for (long page = first; page != 0;) {
            long block = page == 64 ? 0 : page;
            if (page != 64 && (page % 1024 != 0 || page < 1024 || page + 1024 > size)) {
                c.faults.push_back(who + ": page " + std::to_string(page) + " outside the file");
                return;
            }
            auto [it, fresh] = c.owner.emplace(block, who);
            if (!fresh) {
                c.faults.push_back(who + ": page " + std::to_string(page) + " already in " + it->second);
                return;
            }
            if (pages)
                pages->push_back(page);
            page = census_get32(f, page);
        }
    };
    walk(census_get32(f, 12), "free", nullptr);
    std::vector<long> systabs;
    walk(64, "systabs", &systabs);
    for (long page : systabs) {
        int count = census_get16(f, page + 4);
        long end = page == 64 ? 1024 : page + 1024;
        for (int i = 0; i < count && page + 6 + (i + 1) * 49L <= end; ++i) {
            long row = page + 6 + i * 49L;
            if (f[static_cast<size_t>(row)] != 0)
                continue;
            std::string name(reinterpret_cast<const char *>(&f[static_cast<size_t>(row + 1)]), 32);
            name = name.c_str();
            long seek = census_get32(f, row + 43);
            if (name != "systabs" && seek != 0)
                walk(seek, name, nullptr);
        }
    }
    return c;
}

#endif
