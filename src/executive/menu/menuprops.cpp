/*
 * menuprops.cpp - menu and item properties: the value type of each id, the
 * field each one maps to, which item types have which property, and the
 * setting and getting of a value.
 */
#include <cstddef>
#include <cstring>

#include "menuops.h"

namespace {

// K_TEXT and K_INT are fields of their own, reached by offset. The other three live in the flags
// word: K_FLAG is one bit, K_SEP and K_DISPLAY are groups of bits under a fixed mask.
enum Kind { K_TEXT, K_INT, K_FLAG, K_SEP, K_DISPLAY };

struct PropRow {
    int id;
    Kind kind;
    // Stops menu_prop_set alone; menu_prop_get reads such a property like any other.
    bool read_only;
    uint32_t bit;  /* K_FLAG: the flag */
    size_t offset; /* K_TEXT, K_INT: the field in the record */
};

// These shorthands make writable rows only. A read-only property has to be written out in full, as
// MN_NAME is.
#define ITEM_TEXT(id, field) {id, K_TEXT, false, 0, offsetof(MENU_ITEM, field)}
#define ITEM_INT(id, field) {id, K_INT, false, 0, offsetof(MENU_ITEM, field)}
#define MENU_TEXT(id, field) {id, K_TEXT, false, 0, offsetof(MENU_NODE, field)}

// Offsets here are into MENU_NODE, and those of k_item_props into MENU_ITEM. Ids such as
// MNI_HELP_TAG stand in both tables, so the table must be chosen by the kind of record before its
// row is used.
const PropRow k_menu_props[] = {
    {MN_NAME, K_TEXT, true, 0, offsetof(MENU_NODE, name)},
    MENU_TEXT(MN_TITLE, title),
    {MN_TEAR, K_FLAG, false, MNF_TEAR, 0},
    {MN_EXTERNAL, K_FLAG, false, MNF_EXTERNAL, 0},
    {MN_NUM_ITEMS, K_INT, true, 0, offsetof(MENU_NODE, item_count)},
    MENU_TEXT(MN_ENTRY_FNC, entry_fnc),
    MENU_TEXT(MN_EXIT_FNC, exit_fnc),
    {MNI_SHOW_ACCEL, K_FLAG, false, MNF_SHOW_ACCEL, 0},
    {MNI_SEP_STYLE, K_SEP, false, 0, 0},
    {MNI_INDICATOR, K_FLAG, false, MNF_INDICATOR, 0},
    {MNI_ACTIVE, K_FLAG, false, MNF_ACTIVE, 0},
    MENU_TEXT(MNI_HELP_TAG, help_tag),
    {MNI_ACCEL_ACTIVE, K_FLAG, false, MNF_ACCEL_ACTIVE, 0},
    {MNI_RIGHT_2_LEFT, K_FLAG, false, MNF_RIGHT_2_LEFT, 0},
    MENU_TEXT(MNI_EXT_HELP_TAG, ext_help_tag),
};

// A new item property needs a row in k_matrix as well; without one menu_item_prop_allowed refuses
// it for every type.
const PropRow k_item_props[] = {
    ITEM_TEXT(MNI_NAME, name),
    ITEM_TEXT(MNI_LABEL, label),
    ITEM_TEXT(MNI_CONTROL, control),
    ITEM_INT(MNI_ACCEL, accel),
    {MNI_SHOW_ACCEL, K_FLAG, false, MNF_SHOW_ACCEL, 0},
    {MNI_SEP_STYLE, K_SEP, false, 0, 0},
    ITEM_TEXT(MNI_SUBMENU, submenu_name),
    {MNI_INDICATOR, K_FLAG, false, MNF_INDICATOR, 0},
    {MNI_ACTIVE, K_FLAG, false, MNF_ACTIVE, 0},
    ITEM_TEXT(MNI_STAT_TEXT, stat_text),
    ITEM_TEXT(MNI_HELP_TAG, help_tag),
    {MNI_IS_HELP, K_FLAG, false, MNF_HELP, 0},
    ITEM_TEXT(MNI_MEMO, memo),
    ITEM_TEXT(MNI_TM_CLASS, tm_class),
    ITEM_INT(MNI_MNEMONIC, mnemonic),
    {MNI_TYPE, K_INT, true, 0, offsetof(MENU_ITEM, type)},
    {MNI_ACCEL_ACTIVE, K_FLAG, false, MNF_ACCEL_ACTIVE, 0},
    {MNI_RIGHT_2_LEFT, K_FLAG, false, MNF_RIGHT_2_LEFT, 0},
    {MNI_DISPLAY_ON, K_DISPLAY, false, 0, 0},
    ITEM_INT(MNI_ORDER, order),
    ITEM_TEXT(MNI_ACT_PIXMAP, act_pixmap),
    ITEM_TEXT(MNI_INACT_PIXMAP, inact_pixmap),
    ITEM_TEXT(MNI_ARM_PIXMAP, arm_pixmap),
    ITEM_TEXT(MNI_TOOL_TIP, tool_tip),
    ITEM_TEXT(MNI_EXT_HELP_TAG, ext_help_tag),
    ITEM_TEXT(MNI_HOT_PIXMAP, hot_pixmap),
    ITEM_TEXT(MNI_BUTTON_LABEL, button_label),
    ITEM_TEXT(MNI_TOOLBAR_NAME, toolbar_name),
};

/* The getters' value types by id. */
struct TypeRow {
    // The first character is what counts: it is answered as MENU_PROP_TEXT or MENU_PROP_INT.
    const char *type;
    int id;
};
// The row with the null type ends the search and must stay last.
const TypeRow k_value_types[] = {
    {"s", 101}, {"s", 102}, {"i", 103}, {"i", 104}, {"i", 105}, {"s", 111}, {"s", 112}, {"s", 201}, {"s", 228},
    {"s", 202}, {"s", 203}, {"i", 204}, {"i", 205}, {"i", 206}, {"s", 207}, {"i", 208}, {"i", 209}, {"s", 210},
    {"s", 211}, {"i", 212}, {"s", 213}, {"s", 214}, {"i", 215}, {"i", 216}, {"i", 217}, {"i", 218}, {"i", 219},
    {"i", 220}, {"s", 221}, {"s", 222}, {"s", 223}, {"s", 226}, {"s", 227}, {"s", 224}, {"s", 225}, {nullptr, 0},
};

/* Which item types have which property: one column per type in the order
   1, 2, 3, 4, 11, 12, 21-26; the six edit types share their column, and
   MT_EDIT_SPECIAL takes it too. */
struct MatrixRow {
    int id;
    // Needs one character for each of the 12 columns, as it is indexed by type_column without a
    // length check.
    const char *allowed;
};
// Read across: 206 has its only X in column 0, so just separators have it, while 207 has it in
// column 1, for submenus.
const MatrixRow k_matrix[] = {
    {201, "XXXXXXXXXXXX"}, {228, "X.XX..XXXXXX"}, {202, ".XXX........"}, {203, "..XX........"},
    {204, "..XX..XXXXXX"}, {205, "..XX..XXXXXX"}, {206, "X..........."}, {207, ".X.........."},
    {208, "...X........"}, {209, ".XXX........"}, {210, ".XXX..XXXXXX"}, {211, ".XXX..XXXXXX"},
    {212, ".XXX........"}, {213, ".XXX........"}, {214, ".XXX........"}, {215, ".XXX........"},
    {216, "XXXXXXXXXXXX"}, {217, "..XX..XXXXXX"}, {218, ".XXXXXXXXXXX"}, {219, "XXXX..XXXXXX"},
    {220, "X.XX..XXXXXX"}, {221, "..XX..XXXXXX"}, {222, "..XX..XXXXXX"}, {223, "..XX..XXXXXX"},
    {226, "..XX..XXXXXX"}, {227, "..XX..XXXXXX"}, {224, "..XX..XXXXXX"}, {225, ".XXX..XXXXXX"},
};

// Gives the index into a k_matrix string, 0 to 11, or -1 for a type that has no column.
int type_column(int type)
{
    switch (type) {
    case MI_SEPARATOR: return 0;
    case MI_SUBMENU: return 1;
    case MI_ACTION_BTTN: return 2;
    case MI_TOGGLE_BTTN: return 3;
    case MT_WINDOWS_OPT: return 4;
    case MT_WINDOWS_LIST: return 5;
    default:
        // MT_EDIT_CUT gives 6 + 0 = 6 and the type after it 7. MT_EDIT_SPECIAL is sent back to
        // column 6, which loses nothing because columns 6 to 11 are alike in every row.
        if (type >= MT_EDIT_CUT && type <= MT_EDIT_SPECIAL)
            return 6 + (type == MT_EDIT_SPECIAL ? 0 : type - MT_EDIT_CUT);
        return -1;
    }
}

// The array is taken by reference so that its size comes from the table itself and no end row is
// needed. Null means that this kind of record lacks the property.
template <size_t N> const PropRow *row_of(const PropRow (&table)[N], int id)
{
    for (const PropRow &row : table)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The row must come from the table of the record's own type; with the other table the offset would
// land in an unrelated field.
char **text_field(void *record, const PropRow &row)
{
    return reinterpret_cast<char **>(static_cast<unsigned char *>(record) + row.offset);
}
int32_t *int_field(void *record, const PropRow &row)
{
    // A K_INT field has to be an int32_t, because it is read and written at that width.
    return reinterpret_cast<int32_t *>(static_cast<unsigned char *>(record) + row.offset);
}

// The upper bound keeps the value inside the style bits. The second test is needed because the
// type part could hold numbers above 8, which are no valid type.
bool sep_style_valid(int value) { return value >= 0 && value <= static_cast<int>(MNF_SEP_STYLE) && (value & SEP_TYPE_MASK) <= 8; }

} // namespace

// Answers 0 for an id that is not in the table.
int menu_prop_value_type(int property)
{
    for (const TypeRow *row = k_value_types; row->type; ++row)
        if (row->id == property)
            return row->type[0];
    return 0;
}

// An unknown type or an id without a row counts as not allowed. Menus have no such matrix, so this
// is asked for items only.
bool menu_item_prop_allowed(int type, int property)
{
    int column = type_column(type);
    if (column < 0)
        return false;
    for (const MatrixRow &row : k_matrix)
        if (row.id == property)
            return row.allowed[column] == 'X';
    return false;
}

// A null item means the property is the menu's; otherwise the menu is not touched. Checks come
// before the first write, so a refused request changes nothing and leaves *changed false. Only the
// record itself is updated: instance trees and toolbars are left to the caller, who can go by
// *changed.
int menu_prop_set(MENU_NODE *menu, MENU_ITEM *item, const MENU_REQUEST *request, bool *changed)
{
    *changed = false;
    const PropRow *row = item ? row_of(k_item_props, request->property) : row_of(k_menu_props, request->property);
    if (!row)
        return MNERR_DATA;
    if (row->read_only)
        return MNERR_READ_ONLY;
    uint32_t *flags = item ? &item->flags : &menu->flags;
    // The new flags are put together in a copy, so the checks still to come can refuse the request
    // and the old word is there to compare with.
    uint32_t new_flags = *flags;
    int value = request->value;
    /* A menu's separator style is checked as an item's: a value past the
       five style bits would set other flags. */
    if (row->kind == K_SEP) {
        if (!sep_style_valid(value))
            return MNERR_DATA;
        // The value goes in unshifted: the old style bits are cleared first, since a plain OR
        // would mix the old style with the new.
        new_flags = (new_flags & ~static_cast<uint32_t>(MNF_SEP_STYLE)) | static_cast<uint32_t>(value);
    } else if (row->kind == K_DISPLAY) {
        // Any bit outside the display mask is refused, as it would switch some other flag.
        if (static_cast<uint32_t>(value) & ~static_cast<uint32_t>(MNF_DISPLAY))
            return MNERR_DATA;
        new_flags = (new_flags & ~static_cast<uint32_t>(MNF_DISPLAY)) | static_cast<uint32_t>(value);
    }
    if (item && !menu_item_prop_allowed(item->type, request->property))
        return MNERR_DATA;
    void *record = item ? static_cast<void *>(item) : static_cast<void *>(menu);
    switch (row->kind) {
    case K_FLAG:
        // Flags take exactly 0 or 1; other nonzero values are an error, not a yes.
        if (value != 0 && value != 1)
            return MNERR_DATA;
        new_flags = value ? (*flags | row->bit) : (*flags & ~row->bit);
        // From here the three flag kinds share one ending. Setting a bit that is already set gives
        // the same word, so *changed stays false.
        [[fallthrough]];
    case K_SEP:
    case K_DISPLAY:
        *changed = new_flags != *flags;
        *flags = new_flags;
        return 0;
    // No range is checked; whatever number the request holds is stored.
    case K_INT: {
        int32_t *field = int_field(record, *row);
        *changed = *field != value;
        *field = value;
        return 0;
    }
    case K_TEXT: {
        char **field = text_field(record, *row);
        // An equal text is left in place, which saves the copy and reports no change.
        if (menu_text_equal(*field, request->text))
            return 0;
        if (!menu_text_copy(field, request->text))
            return MNERR_MALLOC;
        *changed = true;
        return 0;
    }
    }
    return MNERR_DATA;
}

// Picks table and record as menu_prop_set does, and applies the same item type check, so a
// property that cannot be set on a type cannot be read from it either.
int menu_prop_get(MENU_NODE *menu, MENU_ITEM *item, MENU_REQUEST *request)
{
    const PropRow *row = item ? row_of(k_item_props, request->property) : row_of(k_menu_props, request->property);
    if (!row)
        return MNERR_DATA;
    if (item && !menu_item_prop_allowed(item->type, request->property))
        return MNERR_DATA;
    uint32_t flags = item ? item->flags : menu->flags;
    void *record = item ? static_cast<void *>(item) : static_cast<void *>(menu);
    switch (row->kind) {
    // The bit is reduced to 0 or 1, so the answer can be handed back to menu_prop_set, which takes
    // no other values.
    case K_FLAG: request->value = (flags & row->bit) ? 1 : 0; return 0;
    case K_SEP: request->value = static_cast<int32_t>(flags & MNF_SEP_STYLE); return 0;
    case K_DISPLAY: request->value = static_cast<int32_t>(flags & MNF_DISPLAY); return 0;
    case K_INT: request->value = *int_field(record, *row); return 0;
    case K_TEXT: {
        // For a text the request must bring its own buffer; the text is copied into it, so the
        // caller never holds a pointer into the record.
        if (!request->text)
            return MNERR_DATA;
        const char *text = *text_field(record, *row);
        // A text that was never set is told apart from an empty one: it answers MNERR_NULL and
        // leaves the buffer as it was.
        if (!text)
            return MNERR_NULL;
        /* The caller's buffer is the getters' 260 characters. */
        size_t length = std::strlen(text);
        // Longer texts are cut without an error. One of 300 characters is copied as 259, with the
        // 0 byte at index 259, the last of the buffer.
        if (length > MENU_TEXT_BUFFER - 1)
            length = MENU_TEXT_BUFFER - 1;
        std::memcpy(request->text, text, length);
        request->text[length] = '\0';
        return 0;
    }
    }
    return MNERR_DATA;
}
