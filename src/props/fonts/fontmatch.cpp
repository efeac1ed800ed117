/*
 * fontmatch.cpp - font descriptors matched against a device's font list:
 * the entry of the logical name that offers the size and styles asked for
 * gives the face name; the list's names and sizes for choosers.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fontdesc.h"
#include "korv/foundation/devfonts.h"

namespace {
// Caps how many sizes font_list_sizes copies; whatever the list holds past the 255th is left out
// before sorting.
enum { SIZES_MAX = 255 };

int style_of(const FONT_DESC &d, int shift) { return static_cast<int>(d.style >> shift & 3); }

/* Whether the entry offers the style state asked for. */
bool style_offered(int state, int restrictions, int only, int never)
{
    // An entry refuses "on" if it never has the style and "off" if it has nothing but that style.
    // Another state expresses no wish, so it fits whatever the restrictions are.
    if (state == STYLE_ON)
        return !(restrictions & never);
    if (state == STYLE_OFF)
        return !(restrictions & only);
    return true;
}

bool entry_fits(const FONT_DESC &d, const DEVICE_FONT &e, int size)
{
    return d.name == e.name && font_size_unavailable(size, &e) == 0 &&
           style_offered(style_of(d, STYLE_BOLD_SHIFT), e.restrictions, DF_BOLD_ONLY, DF_NO_BOLD) &&
           style_offered(style_of(d, STYLE_ITALIC_SHIFT), e.restrictions, DF_ITALIC_ONLY, DF_NO_ITALIC) &&
           style_offered(style_of(d, STYLE_UNDERLINE_SHIFT), e.restrictions, DF_UNDERLINED_ONLY, DF_NO_UNDERLINE);
}
} // namespace

// Answers 1 when the size cannot be had. The request is in tenths and the entry lists whole sizes,
// so 120 matches a listed 12 while 125 fails at once. No entry, or an entry without sizes, sets no
// limit and gives 0.
int font_size_unavailable(int tenths, const DEVICE_FONT *entry)
{
    if (!entry || entry->size_count == 0)
        return 0;
    if (tenths % 10)
        return 1;
    for (int i = 0; i < entry->size_count; ++i)
        if (entry->sizes[i] * 10 == tenths)
            return 0;
    return 1;
}

// Takes the first entry with the descriptor's name, whatever its sizes or styles. On false, *out
// is left as it was.
bool font_list_find(int handle, int device, DEVICE_FONT *out)
{
    FONT_DESC *d = font_desc_find(handle);
    DEVICE_FONT e;
    for (int i = 0; d && device_font(device, i, &e); ++i)
        if (d->name == e.name) {
            *out = e;
            return true;
        }
    return false;
}

int font_has_sizes(int handle, int device)
{
    DEVICE_FONT e;
    return font_list_find(handle, device, &e) && e.size_count > 0 ? 1 : 0;
}

int font_desc_match(int handle, int device)
{
    FONT_DESC *d = font_desc_find(handle);
    if (!d)
        return MATCH_NONE;
    DEVICE_FONTS list;
    try {
        // Without a device list the logical name serves as the face, and d->match keeps its
        // earlier value.
        if (!device_fonts(device, &list)) {
            d->face = d->name;
            return MATCH_NO_LIST;
        }
        uint32_t match = 0;
        int rc;
        // An unnamed descriptor becomes the device's default font, with the size turned into
        // tenths and all three styles set to off; no entry is searched, so the match flags end up
        // 0.
        if (d->name.empty()) {
            d->name = list.default_name ? list.default_name : "";
            d->size = list.default_size * 10;
            d->style = STYLE_OFF << STYLE_BOLD_SHIFT | STYLE_OFF << STYLE_ITALIC_SHIFT | STYLE_OFF << STYLE_UNDERLINE_SHIFT;
            rc = MATCH_FOUND;
        } else {
            // Must come before the search: a size of 0 would be compared with the listed sizes and
            // turn down entries that offer the default.
            if (!d->size)
                d->size = list.default_size * 10;
            DEVICE_FONT e;
            bool found = false;
            // The first fitting entry wins. Testing found before calling device_font keeps e from
            // being overwritten by the next entry.
            for (int i = 0; !found && device_font(device, i, &e); ++i)
                found = entry_fits(*d, e, d->size);
            if (found) {
                if (!d->size)
                    d->size = e.size_count ? e.sizes[0] * 10 : 0;
                d->face = e.face;
                auto bit = [](bool on, uint32_t flag) { return on ? flag : 0u; };
                // Records which attributes the entry itself settles: a size list, or a restriction
                // in either direction, sets the flag for that attribute.
                match = FM_NAME | bit(e.size_count > 0, FM_SIZES) |
                        bit(e.restrictions & (DF_BOLD_ONLY | DF_NO_BOLD), FM_BOLD) |
                        bit(e.restrictions & (DF_ITALIC_ONLY | DF_NO_ITALIC), FM_ITALIC) |
                        bit(e.restrictions & (DF_UNDERLINED_ONLY | DF_NO_UNDERLINE), FM_UNDERLINE);
                rc = MATCH_FOUND;
            } else {
                d->face = d->name;
                rc = MATCH_NONE;
            }
        }
        d->match = match;
        return rc;
    } catch (const std::bad_alloc &) {
        return MATCH_NONE;
    }
}

// Drops repeats only when they are neighbours, so a name that returns later in the list is passed
// again. The index counts names passed, not list entries; a nonzero answer stops the walk and that
// name is not counted.
int font_list_names(int device, int (*function)(int handle, int index))
{
    DEVICE_FONT e;
    std::string before;
    int passed = 0;
    for (int i = 0; device_font(device, i, &e); ++i) {
        // The i > 0 test keeps an empty first name from being taken for a repeat of the initial
        // empty string.
        if (i > 0 && before == e.name)
            continue;
        before = e.name;
        int h = font_desc_new();
        if (!h || font_desc_set(h, FA_NAME, 0, e.name))
            break;
        if (function(h, passed))
            break;
        ++passed;
    }
    return passed;
}

int font_list_sizes(int handle, int device, int (*function)(int size, int index))
{
    DEVICE_FONT e;
    DEVICE_FONTS list;
    const uint8_t *sizes = nullptr;
    int count = 0;
    if (font_list_find(handle, device, &e) && e.size_count) {
        sizes = e.sizes;
        count = e.size_count;
    } else if (device_fonts(device, &list)) {
        sizes = list.default_sizes;
        count = list.default_size_count;
    }
    std::vector<int> sorted;
    try {
        // With neither list available this is an empty range from a null pointer, which leaves the
        // vector empty and the result 0.
        sorted.assign(sizes, sizes + std::min(count, int{SIZES_MAX}));
    } catch (const std::bad_alloc &) {
        return 0;
    }
    // std::unique removes only adjacent equals, hence the sort first: 12, 10, 12 reaches the
    // function as 10 with index 0 and 12 with index 1.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    int passed = 0;
    for (int size : sorted) {
        if (function(size, passed))
            break;
        ++passed;
    }
    return passed;
}
