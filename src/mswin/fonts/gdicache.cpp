/*
 * gdicache.cpp - brushes and fonts shared by description: a sorted array
 * per kind, a reference count per object, deletion only at a purge.
 */
#include "mwfonts.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Shares brushes and fonts among users whose descriptions have the same bytes. A get finds the
// entry by binary search and counts one more user, or creates the object and inserts it in order;
// a release only counts down. An object without users stays ready for the next get until a purge
// deletes it, while a full free deletes objects whatever their counts.
enum { GROWTH = 10 };

MW_GDI_STATE g_gdi;

size_t width(int kind) { return kind == MW_CACHE_BRUSH ? sizeof(LOGBRUSH) : sizeof(LOGFONTA); }

// Search and insertion rely on one order, memcmp over the width of the kind. A difference in
// padding or behind a face name's end therefore makes a separate entry.
std::vector<MW_GDI_ENTRY>::iterator lower(int kind, const void *description)
{
    auto &c = g_gdi.caches[kind];
    const size_t n = width(kind);
    return std::lower_bound(c.begin(), c.end(), description, [n](const MW_GDI_ENTRY &e, const void *d) {
        return std::memcmp(e.description, d, n) < 0;
    });
}

HGDIOBJ get(int kind, const void *description)
{
    if (!description)
        return nullptr;
    auto &c = g_gdi.caches[kind];
    const size_t n = width(kind);
    auto at = lower(kind, description);
    // The search gives the first entry that is not smaller, which need not be an equal one.
    if (at != c.end() && std::memcmp(at->description, description, n) == 0) {
        // The count stops at 65535, as wrapping to 0 would make the entry look unused to a purge.
        if (at->count < UINT16_MAX)
            ++at->count;
        return at->handle;
    }
    HGDIOBJ made = kind == MW_CACHE_BRUSH ? static_cast<HGDIOBJ>(CreateBrushIndirect(static_cast<const LOGBRUSH *>(description)))
                                          : static_cast<HGDIOBJ>(CreateFontIndirectA(static_cast<const LOGFONTA *>(description)));
    if (!made)
        return nullptr;
    MW_GDI_ENTRY e{};
    e.kind = kind;
    std::memcpy(e.description, description, n);
    e.handle = made;
    e.count = 1;
    try {
        // The position is kept as an offset because reserve can move the array and invalidate the
        // iterator.
        const auto offset = at - c.begin();
        if (c.size() == c.capacity())
            c.reserve(c.size() + GROWTH);
        c.insert(c.begin() + offset, e);
    } catch (const std::bad_alloc &) {
        // Without an entry nothing else would ever delete the new object.
        DeleteObject(made);
        return nullptr;
    }
    return made;
}

void release(int kind, const void *description)
{
    if (!description)
        return;
    auto &c = g_gdi.caches[kind];
    auto at = lower(kind, description);
    if (at != c.end() && std::memcmp(at->description, description, width(kind)) == 0 && at->count > 0)
        --at->count;
}

} // namespace

MW_GDI_STATE &mw_gdi() { return g_gdi; }

void mw_gdi_reset()
{
    sm_mw_gdi_cache_free();
    g_gdi.modal = 0;
    g_gdi.modal_focus = nullptr;
    g_gdi.modal_wait_cursor = 0;
}

int mw_gdi_cache_count(int kind, HGDIOBJ handle)
{
    for (const MW_GDI_ENTRY &e : g_gdi.caches[kind])
        if (e.handle == handle)
            return e.count;
    // Tells an unknown handle from a cached one whose count is 0.
    return -1;
}

size_t mw_gdi_cache_size(int kind) { return g_gdi.caches[kind].size(); }

extern "C" {

HFONT sm_mw_font_get(const LOGFONTA *font) { return static_cast<HFONT>(get(MW_CACHE_FONT, font)); }
void sm_mw_font_release(const LOGFONTA *font) { release(MW_CACHE_FONT, font); }
HBRUSH sm_mw_brush_get(const LOGBRUSH *brush) { return static_cast<HBRUSH>(get(MW_CACHE_BRUSH, brush)); }
void sm_mw_brush_release(const LOGBRUSH *brush) { release(MW_CACHE_BRUSH, brush); }

void sm_mw_gdi_cache_purge(void)
{
    for (auto &c : g_gdi.caches)
        c.erase(std::remove_if(c.begin(), c.end(),
                               [](const MW_GDI_ENTRY &e) {
                                   if (e.count != 0)
                                       return false;
                                   DeleteObject(e.handle);
                                   return true;
                               }),
                c.end());
}

void sm_mw_gdi_cache_free(void)
{
    for (auto &c : g_gdi.caches) {
        for (const MW_GDI_ENTRY &e : c)
            DeleteObject(e.handle);
        // Swapping with an empty vector also gives back the memory, which clear would keep.
        std::vector<MW_GDI_ENTRY>().swap(c);
    }
}

} // extern "C"
