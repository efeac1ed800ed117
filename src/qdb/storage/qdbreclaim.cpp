/*
 * qdbreclaim.cpp - after a crash: pages that no table and not the free list
 * hold (allocated by the unfinished transaction, whose rows the undo took
 * back) are put on the free list.
 */
#include <cstring>
#include <vector>

#include "qdbcode.h"
#include "qdbfile.h"

namespace {
constexpr int SYSTABS_SEEK = QDB_SEEK_IN_ROW;

/* Page number of a page offset (the first systabs page is in page 0). */
long block_of(long page) { return page == QDB_SYSTABS_PAGE ? 0 : page / QDB_PAGE_SIZE; }

struct Census {
    FILE *file;
    long pages;
    std::vector<unsigned char> held;
    bool sound = true;

    /* Marks a chain; false when it leaves the file or meets a held page. */
    bool walk(long first, std::vector<long> *visited)
    {
        for (long page = first; page != 0;) {
            bool inside = page == QDB_SYSTABS_PAGE ||
                          (page >= QDB_PAGE_SIZE && page % QDB_PAGE_SIZE == 0 && block_of(page) < pages);
            if (!inside || held[static_cast<size_t>(block_of(page))])
                return sound = false;
            held[static_cast<size_t>(block_of(page))] = 1;
            if (visited)
                visited->push_back(page);
            unsigned char b[4];
            if (qdb_read_at(file, page, b, 4) != 0)
                return sound = false;
            page = qdb_get32(b);
        }
        return true;
    }
};
} // namespace

int qdb_reclaim_pages(QDB_DB *db)
{
    long size = qdb_file_size(db->file);
    if (size < QDB_FILE_SIZE_NEW)
        return 0;
    Census c{db->file, size / QDB_PAGE_SIZE, std::vector<unsigned char>(static_cast<size_t>(size / QDB_PAGE_SIZE), 0)};
    unsigned char b[4];
    if (qdb_read_at(db->file, QDB_FREE_HEAD, b, 4) != 0 || !c.walk(qdb_get32(b), nullptr))
        return 0;
    std::vector<long> systabs;
    if (!c.walk(QDB_SYSTABS_PAGE, &systabs))
        return 0;
    unsigned char page[QDB_PAGE_SIZE];
    for (long at : systabs) {
        int extent = qdb_page_extent(at);
        if (qdb_read_at(db->file, at, page, static_cast<size_t>(extent)) != 0)
            return 0;
        int count = qdb_get16(page + 4);
        for (int i = 0; i < count; ++i) {
            long row = QDB_PAGE_DATA + static_cast<long>(i) * QDB_SYSTABS_ROW;
            if (row + QDB_SYSTABS_ROW > extent)
                return 0;
            long seek = qdb_get32(page + row + SYSTABS_SEEK);
            if (page[row] == 0 && seek != 0 && seek != QDB_SYSTABS_PAGE && !c.walk(seek, nullptr))
                return 0;
        }
    }
    /* Only a file whose chains are all sound is changed: the orphans are
     * chained to each other first, then hung on the end of the free list. */
    std::vector<long> orphans;
    for (long k = 1; k < c.pages; ++k)
        if (!c.held[static_cast<size_t>(k)])
            orphans.push_back(k * QDB_PAGE_SIZE);
    if (orphans.empty())
        return 0;
    for (size_t i = 0; i < orphans.size(); ++i) {
        qdb_put32(b, i + 1 < orphans.size() ? orphans[i + 1] : 0);
        if (qdb_write_at(db->file, orphans[i], b, 4) != 0)
            return -1;
    }
    long link = qdb_free_list_end(db->file);
    qdb_put32(b, orphans.front());
    return link < 0 ? -1 : qdb_write_at(db->file, link, b, 4);
}
