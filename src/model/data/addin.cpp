/*
 * addin.cpp - add-in properties in an object's edit list: value texts by
 * code, the four bytes of flag bits, decimal values kept with a full stop,
 * and the reset of layout-dependent values.
 */
#include "korv/model/addin.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "korv/model/edits.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"

namespace {
// Stores add-in properties as items of an object's ED_ADDIN edits, one text per code, with all
// flags packed into one four-byte item. addin_prop_get and addin_prop_set choose between the two
// forms by the range of the code. Setting writes only when something differs, and clearing removes
// the item. The layout resets go through addin_prop_set with a null text for a fixed list of
// codes.
constexpr int FLAG_BYTES = 4;
const int numeric_codes[] = {9, 10, 13, 14, 15, 16, 17, 18, 19, 24, 25, 37, 38, 48, 49, 50, 51, 62, 63, 64, 65, 76};
const int screen_layout_codes[] = {13, 14, 25, 24, 45, 44};
const int object_layout_codes[] = {16, 15, 37, 38, 40, 39, 42, 41, 46, 47, 75};

bool numeric(int code)
{
    return std::find(std::begin(numeric_codes), std::end(numeric_codes), code) != std::end(numeric_codes);
}

bool is_flag(int code) { return code >= ADDIN_FLAG_FIRST && code <= ADDIN_FLAG_LAST; }

/* The flag item's bytes, or null when it is absent or damaged. */
const unsigned char *flag_bytes(EXT_BLOCK **chain)
{
    int length = 0;
    const edit_item *p = edit_find_index(chain, ED_ADDIN, ADDIN_FLAG_ITEM, &length);
    return p && length == FLAG_BYTES ? p : nullptr;
}
} // namespace

// Flag codes answer through out_flag; the returned pointer then only tells that the flag item
// exists. Text codes lie strictly between ADDIN_FLAG_ITEM and ADDIN_FLAG_FIRST, and others give
// null. The text returned is the item in the edit list, not a copy made here.
const char *addin_prop_get(EXT_BLOCK **chain, int code, int *out_flag)
{
    if (is_flag(code)) {
        const unsigned char *bytes = flag_bytes(chain);
        int bit = code - ADDIN_FLAG_FIRST;
        // The byte comes from the distance to the first flag and the bit from the code's low three
        // bits. Eight codes in a row differ in those bits, so no two flags share one;
        // addin_prop_set must use the same rule.
        if (out_flag)
            *out_flag = bytes && (bytes[bit / 8] & (1 << (code & 7))) ? 1 : 0;
        return reinterpret_cast<const char *>(bytes);
    }
    if (code <= ADDIN_FLAG_ITEM || code >= ADDIN_FLAG_FIRST)
        return nullptr;
    int length = 0;
    const edit_item *p = edit_find_index(chain, ED_ADDIN, code, &length);
    return p && length > 0 ? reinterpret_cast<const char *>(p) : nullptr;
}

// Uses flag for flag codes and text for the others. The text buffer must be writable, since a
// decimal character may be replaced in it.
int addin_prop_set(EXT_BLOCK **chain, int code, int flag, char *text)
{
    if (is_flag(code)) {
        // Starts from zeros, so a missing item or one of the wrong length is rebuilt with four
        // bytes.
        unsigned char bytes[FLAG_BYTES] = {};
        if (const unsigned char *old = flag_bytes(chain))
            std::memcpy(bytes, old, FLAG_BYTES);
        int bit = code - ADDIN_FLAG_FIRST;
        unsigned char mask = static_cast<unsigned char>(1 << (code & 7));
        bool on = (bytes[bit / 8] & mask) != 0;
        if (on == (flag != 0))
            return 0;
        bytes[bit / 8] = static_cast<unsigned char>(flag ? bytes[bit / 8] | mask : bytes[bit / 8] & ~mask);
        bool empty = std::all_of(std::begin(bytes), std::end(bytes), [](unsigned char b) { return b == 0; });
        // When the last flag goes off, the item is removed instead of keeping four zero bytes.
        return edit_put_indexed(chain, ED_ADDIN, ADDIN_FLAG_ITEM, empty ? nullptr : bytes, FLAG_BYTES);
    }
    if (code <= ADDIN_FLAG_ITEM || code >= ADDIN_FLAG_FIRST)
        return 0;
    int length = 0;
    const edit_item *old = edit_find_index(chain, ED_ADDIN, code, &length);
    if (!old && !text)
        return 0;
    // The stored length includes the final zero: "12" takes 3 bytes.
    if (old && text && static_cast<size_t>(length) == std::strlen(text) + 1 &&
        std::memcmp(old, text, static_cast<size_t>(length)) == 0)
        return 0;
    int decimal = engine_decimal_char();
    // With a decimal comma, "2,5" for code 13 is kept as "2.5", so the stored value does not
    // depend on the setting. Only the first such character is changed.
    if (text && decimal != '.' && numeric(code))
        if (char *d = std::strchr(text, decimal))
            *d = '.';
    // An empty text counts as removal, like null.
    if (!text || !*text)
        return old ? edit_put_indexed(chain, ED_ADDIN, code, nullptr, 0) : 0;
    return edit_put_indexed(chain, ED_ADDIN, code, text, std::strlen(text) + 1);
}

// A screen has its own list of codes; every other kind shares the second list. Codes that are not
// set are passed over by addin_prop_set.
int addin_layout_reset(int kind, void *object)
{
    EXT_BLOCK **chain = obj_ext_chain(object);
    if (kind == OBJ_SCREEN)
        for (int code : screen_layout_codes)
            addin_prop_set(chain, code, 0, nullptr);
    else
        for (int code : object_layout_codes)
            addin_prop_set(chain, code, 0, nullptr);
    return 0;
}

void screen_addin_layout_reset(SCREEN_REC *screen)
{
    // The kind of each visited object is handed on, so the list of codes follows the object.
    screen_visit_objects(screen, [](int kind, void *object, void *) { return addin_layout_reset(kind, object); },
                         nullptr);
}
