/*
 * piattrs.cpp - the attribute record: defaults, and the add-in property
 * edits read into it in edit-list order (a later edit of a field wins).
 */
#include "piattrs.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/foundation/smmem.h"
#include "korv/model/addin.h"
#include "korv/model/colon.h"
#include "lookup.h"
#include "korv/model/edits.h"
#include "pistate.h"

namespace {

// Fills an attribute record from the add-in edits of an object, driven by a table that maps each
// code to a member and a way to read its text. A new record starts with defaults; the fill walks
// the edit items in order, expands colon references and overwrites the member each code names. The
// flag edit is the exception: its value is a bit string and sets several members at once. Strings
// are owned by the record and go with it.
enum { ADDIN_FLAGS = 1, DEFAULT_SHRINKING = 'D', HEADER = 3 };

/* Where each add-in code goes. */
enum Kind { STRING, LENGTH, FLOAT, SHORT, CHARACTER, BORDER };
// The kind must match the type of the member at the offset, because take writes through a cast
// that nothing checks.
struct FIELD_ROW {
    int code;
    Kind kind;
    size_t offset;
};

#define AT(member) offsetof(PI_ATTRS, member)
// Codes 3 and 28 share strings[3], so whichever comes later in the edit list stays. A new member
// that edits should reach needs a row here.
const FIELD_ROW k_fields[] = {
    {4, STRING, AT(strings[0])},        {12, STRING, AT(strings[1])},       {7, STRING, AT(strings[2])},
    {3, STRING, AT(strings[3])},        {28, STRING, AT(strings[3])},       {29, STRING, AT(strings[4])},
    {36, STRING, AT(strings[5])},       {21, STRING, AT(strings[6])},       {59, STRING, AT(strings[7])},
    {13, LENGTH, AT(height)},           {14, LENGTH, AT(width)},            {15, LENGTH, AT(start_column)},
    {16, LENGTH, AT(start_row)},        {38, LENGTH, AT(end_column)},       {37, LENGTH, AT(end_row)},
    {18, FLOAT, AT(horizontal_anchor)}, {19, FLOAT, AT(vertical_anchor)},   {17, LENGTH, AT(spacing)},
    {20, BORDER, AT(border_style)},     {22, LENGTH, AT(length22)},         {23, LENGTH, AT(length23)},
    {10, LENGTH, AT(grid_height)},      {9, LENGTH, AT(grid_width)},        {44, SHORT, AT(design_cell_width)},
    {45, SHORT, AT(design_cell_height)}, {39, SHORT, AT(width_pixels)},     {40, SHORT, AT(height_pixels)},
    {43, SHORT, AT(value43)},           {41, SHORT, AT(committed_x)},       {42, SHORT, AT(committed_y)},
    {47, SHORT, AT(committed_end_x)},   {46, SHORT, AT(committed_end_y)},   {25, LENGTH, AT(window_height)},
    {24, LENGTH, AT(window_width)},     {48, LENGTH, AT(min_horizontal_space)},
    {49, LENGTH, AT(min_vertical_space)}, {50, LENGTH, AT(region_margin)},  {51, LENGTH, AT(region_margin2)},
    {52, CHARACTER, AT(horizontal_shrinking)}, {53, CHARACTER, AT(vertical_shrinking)},
    {62, LENGTH, AT(min_width)},        {63, LENGTH, AT(min_height)},       {64, LENGTH, AT(max_width)},
    {65, LENGTH, AT(max_height)},       {76, LENGTH, AT(row_margin)},
};
#undef AT

struct BORDER_ROW {
    const char *name;
    int style;
};
const BORDER_ROW k_borders[] = {
    {"default", 11}, {"etched in", 12}, {"etched out", 13}, {"single", 14},      {"dash", 15},
    {"dot", 16},     {"dashdot", 17},   {"dashdotdot", 18}, {"in", 19},          {"out", 20},
    {"double", 21},  {"double dash", 22}, {"raised", 25},   {"sunken", 26},
};

template <class T> T &at(PI_ATTRS *a, size_t offset) { return *reinterpret_cast<T *>(reinterpret_cast<char *>(a) + offset); }

/* Flag n of the add-in flag bytes. */
bool flag(const std::string &bytes, int n)
{
    // Flag 17 is bit 1 of byte 2, as 17 / 8 is 2 and 17 % 8 is 1. Flags past the end of a short
    // value read as off.
    size_t i = static_cast<size_t>(n / 8);
    return i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & (1u << (n % 8)));
}

void take_flags(PI_ATTRS *a, const std::string &bytes)
{
    int f = 0;
    // Flags 17 and 18 are stored inverted: an edit without them gives the same two bits that
    // sm_pi_attrs_new sets.
    if (!flag(bytes, 17))
        f |= PA_NOT_FLAG17;
    if (!flag(bytes, 18))
        f |= PA_NOT_FLAG18;
    if (flag(bytes, 19))
        f |= PA_FRAME;
    if (flag(bytes, 16))
        f |= PA_FLAG16;
    if (flag(bytes, 25))
        f |= PA_POSITION_REGION;
    if (flag(bytes, 28))
        f |= PA_WALLPAPER_STYLE;
    // The bits are replaced, not merged, so a second flag edit undoes what the first one set.
    a->flags = f;
    a->flag157 = flag(bytes, 29) ? 1 : 0;
    a->flag158 = flag(bytes, 30) ? 1 : 0;
}

void take(PI_ATTRS *a, const FIELD_ROW &row, const std::string &value)
{
    switch (row.kind) {
    case STRING: {
        char *&s = at<char *>(a, row.offset);
        // Copied before the old string is freed, so that running out of memory keeps the earlier
        // value.
        char *copy = pi_strdup(value.c_str());
        if (!copy)
            return;
        pi_free(s);
        s = copy;
        break;
    }
    case LENGTH: sm_pi_parse_length(&at<PI_LENGTH>(a, row.offset), value.c_str()); break;
    case FLOAT: at<float>(a, row.offset) = std::strtof(value.c_str(), nullptr); break;
    case SHORT: at<int16_t>(a, row.offset) = static_cast<int16_t>(std::atoi(value.c_str())); break;
    // An empty value stores 0, since value[0] is then the terminating NUL.
    case CHARACTER: at<int16_t>(a, row.offset) = static_cast<int16_t>(static_cast<unsigned char>(value[0])); break;
    case BORDER: at<int32_t>(a, row.offset) = pi_border_style(value.c_str()); break;
    }
}

/* Colon references replaced by their values; the raw text when the
   expansion fails or leaves nothing. */
std::string expanded(const std::string &raw)
{
    char *out = nullptr;
    int answer = colon_expand(&out, raw.c_str(), 0, 0, -1, 0);
    std::string value = answer == 0 && out && *out ? std::string(out) : raw;
    // The text has been copied into value by now, so the buffer can go.
    sm_ffree(out);
    return value;
}

} // namespace

// The match is exact, case included; a null name also gets 10.
int pi_border_style(const char *name)
{
    for (const BORDER_ROW &b : k_borders)
        if (name && std::strcmp(name, b.name) == 0)
            return b.style;
    return 10;
}

PI_ATTRS *sm_pi_attrs_new()
{
    auto *a = static_cast<PI_ATTRS *>(pi_alloc(sizeof(PI_ATTRS)));
    if (!a)
        return nullptr;
    // Zeroing makes the string pointers null, which take and sm_pi_attrs_free rely on when they
    // free them.
    std::memset(a, 0, sizeof *a);
    a->vertical_anchor = 0.5f;
    a->flags = PA_NOT_FLAG17 | PA_NOT_FLAG18;
    a->design_cell_width = a->design_cell_height = 1;
    a->width_pixels = a->height_pixels = a->value43 = a->committed_x = a->committed_y = -1;
    a->region_margin = a->region_margin2 = PI_LENGTH{0.5f, LU_GRID};
    a->horizontal_shrinking = a->vertical_shrinking = DEFAULT_SHRINKING;
    return a;
}

void sm_pi_attrs_free(PI_ATTRS *a)
{
    if (!a)
        return;
    for (char *s : a->strings)
        pi_free(s);
    pi_free(a);
}

// Members without an edit keep what they hold, so a record fresh from sm_pi_attrs_new ends up with
// defaults plus edits. The items are only read.
void sm_pi_attrs_fill(PI_ATTRS *a, EXT_BLOCK **chain, SCREEN_REC *screen)
{
    if (!a || !chain)
        return;
    // Colon references are resolved against the current screen, so it has to be set before the
    // loop and is cleared again after it.
    if (screen)
        sm_pi_fake_wselect(screen);
    edit_item *items = edits_list_find(chain);
    // Each item starts with its own length, which is also the step to the next; a length of 0 ends
    // the list.
    for (edit_item *it = items; it && *it; it += *it) {
        // Length, type and code make up the header, so a shorter item has no code to read. An item
        // of length 6 with code 13 and the text "2.5" sets height to 2.5 grid cells.
        if (it[1] != (ED_ADDIN & 0xFF) || it[0] < HEADER)
            continue;
        int code = it[2];
        std::string value(reinterpret_cast<const char *>(it + HEADER), static_cast<size_t>(it[0] - HEADER));
        value = value.c_str(); /* up to a NUL the item may carry */
        if (code == ADDIN_FLAGS) {
            // Built anew from the item, because flag bytes may be 0 and value was cut at the first
            // NUL.
            take_flags(a, std::string(reinterpret_cast<const char *>(it + HEADER), static_cast<size_t>(it[0] - HEADER)));
            continue;
        }
        if (value.find(':') != std::string::npos)
            value = expanded(value);
        // A code without a row is passed over silently.
        for (const FIELD_ROW &row : k_fields)
            if (row.code == code)
                take(a, row, value);
    }
    if (screen)
        sm_pi_fake_wselect(nullptr);
}

const char *sm_pi_attrs_string(const PI_ATTRS *a, int kind)
{
    if (!a)
        return nullptr;
    // These kinds are not the add-in codes: kind 0 reads strings[0], which code 4 fills. The
    // pointer returned belongs to the record and ends with it or with the next edit of that
    // string.
    switch (kind) {
    case 0: return a->strings[0];
    case 4:
    case 6: return a->strings[3];
    case 5: return a->strings[2];
    case 10: return a->strings[1];
    case 17: return a->strings[7];
    default: return nullptr;
    }
}

int sm_pi_attrs_flag(const PI_ATTRS *a, int kind)
{
    return a && kind == 18 && (a->flags & PA_WALLPAPER_STYLE) ? 1 : 0;
}
