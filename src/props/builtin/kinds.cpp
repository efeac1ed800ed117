/*
 * kinds.cpp - the kind table of the built-in family: for each object kind
 * the handler sub-tables and their kind-row functions, and the family's
 * registration.
 */
#include "builtin.h"
#include "korv/props/chartdesc.h"
#include "deckprops.h"
#include "gridcolprops.h"
#include "geomprops.h"
#include "gridprops.h"
#include "korv/bitop.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"
#include "propids.h"
#include "syncargs.h"

namespace {

/* Edit types of the edit-text rows. */
enum {
    // Edit type of an object's name, used by the group, table view, synchronised group and label
    // rows. They all read it through prop_edit_name_get, but synchronised groups write it through
    // prop_sync_name_set instead of prop_name_set.
    ED_NAME = 1,
    // Screens and widgets both keep their status text under this edit type, but the handlers
    // differ: a screen row pairs prop_ext_string_get with prop_screen_status_set, a widget row
    // pairs prop_widget_ext_get with prop_widget_status_set.
    ED_STATUS = 6,
    ED_VALIDATION = 7,
    // Same number as ED_VALIDATION. On a screen, edit 7 holds the exit function; on a group or
    // widget it holds the validation function. An edit type therefore has a meaning only together
    // with the object kind, so a row must not be copied from one kind's table to another
    // unchecked.
    ED_EXIT_SCREEN = 7,
    ED_RESIZE = 8,
    ED_HELP = 9,
    ED_MENU_SCRIPT = 18,
    ED_MENU_NAME = 25,
    // First of nine consecutive edit types, 27 to 35, one for each memo. The next constant,
    // ED_TITLE, is 36, so the run has no room to grow.
    ED_MEMO1 = 27,
    ED_TITLE = 36,
    // Shared by screens, groups and widgets for the entry function, unlike the exit function,
    // which is edit 7 on a screen and 50 on the other two.
    ED_ENTRY = 37,
    ED_EXIT_GROUP = 50,
    ED_COMMENTS = 58,
    ED_HELP_TAG = 71,
    ED_JAVA_TAG = 109,
    ED_TOOLTIP = 119,
};

/* Flag bits of a field group. */
enum { GF_AUTOTAB = 0x08, GF_VALIDED = 0x20, GF_MDT = 0x40 };

/* Type masks of widget rows: bit n for widget type n. */
constexpr uint32_t T(int type) { return 1u << type; }
// These values are bit positions in the masks below, so they must match the widget type numbers
// and stay under 32, the width of the mask. The types left out of this list are named further
// down, next to the rows that need them.
enum {
    WT_PLAIN = 0, WT_DYNAMIC_LABEL = 1, WT_SINGLE_LINE = 2, WT_MULTILINE = 3, WT_LIST_BOX = 9,
    WT_COMBO_BOX = 12, WT_BLOB = 13, WT_TAB_CARD = 15, WT_ACTIVEX = 20, WT_LINK = 21,
};
// The full set is written out as types 0 to 13 plus 15, 20 and 21, which gives 0x30BFFF. Type 14
// and types 16 to 19 have no bit, so a row with this mask does not cover them. The masks made by
// subtraction start from here, so adding a type here also adds it to them.
constexpr uint32_t MASK_ALL = ((1u << 14) - 1) | T(WT_TAB_CARD) | T(WT_ACTIVEX) | T(WT_LINK);
// Bits 0 to 12, or 0x1FFF. The blob, type 13, is the first one left out, so it gets no row for C
// type, precision or sign.
constexpr uint32_t MASK_DATA_TYPES = (1u << 13) - 1; /* types 0 to 12 have a C type */
constexpr uint32_t MASK_NO_LINK = MASK_ALL & ~T(WT_LINK);
// Ordinary entry and exit functions and the popup menu. Dynamic labels, links and tab cards are
// taken out; a tab card has entry and exit rows of its own under MASK_CARD. ActiveX controls stay
// in, giving 0x103FFD.
constexpr uint32_t MASK_FUNCTIONS = MASK_ALL & ~(T(WT_DYNAMIC_LABEL) | T(WT_TAB_CARD) | T(WT_LINK));
constexpr uint32_t MASK_CARD = T(WT_TAB_CARD);

// Properties 1 to 9 are the memos, so memo n is edit ED_MEMO1 + n - 1: memo 1 is edit 27 and memo
// 9 is edit 35. The macro ends without a comma, so the table using it must supply one. It fits
// two-column rows; widget_edits has a mask column and spells the same rows out.
#define MEMO_ROWS                                                                                              \
    {1, ED_MEMO1}, {2, ED_MEMO1 + 1}, {3, ED_MEMO1 + 2}, {4, ED_MEMO1 + 3}, {5, ED_MEMO1 + 4}, {6, ED_MEMO1 + 5}, \
        {7, ED_MEMO1 + 6}, {8, ED_MEMO1 + 7}, {9, ED_MEMO1 + 8}, { PR_COMMENTS, ED_COMMENTS }

// Texts that need no handling beyond the generic pair prop_ext_string_get and prop_ext_string_set,
// which the kind table names once for the whole table. A screen text that needs its own setter,
// such as the title, or that has none, such as the menu name, stands in screen_funcs instead. The
// zero row ends the table.
const PROP_ROW_ARG screen_edits[] = {
    MEMO_ROWS,
    {PR_JAVA_TAG, ED_JAVA_TAG},
    {PR_HELP_SCREEN, ED_HELP},
    {PR_EXTERNAL_HELP_TAG, ED_HELP_TAG},
    {PR_RESIZE_FUNCTION, ED_RESIZE},
    {0, 0},
};

// Here the exit function is edit 50 and edit 7 is the validation function, whereas on a screen
// edit 7 is the exit function.
const PROP_ROW_ARG group_edits[] = {
    MEMO_ROWS,
    {PR_JAVA_TAG, ED_JAVA_TAG},
    {PR_ENTRY_FUNCTION, ED_ENTRY},
    {PR_EXIT_FUNCTION, ED_EXIT_GROUP},
    {PR_VALIDATION_FUNC, ED_VALIDATION},
    {0, 0},
};

// The same rows as plain_edits, kept as a separate table so that table views can gain a text
// property without changing synchronised groups, framesets and panes.
const PROP_ROW_ARG tview_edits[] = {MEMO_ROWS, {0, 0}};

const PROP_ROW_ARG label_edits[] = {
    MEMO_ROWS,
    {PR_JAVA_TAG, ED_JAVA_TAG},
    {PR_TOOLTIP, ED_TOOLTIP},
    {0, 0},
};

/* Synchronised groups, framesets and panes keep only memos and comments. */
const PROP_ROW_ARG plain_edits[] = {MEMO_ROWS, {0, 0}};

// These rows hold nothing but the property id, so prop_mouse_get has to tell the four properties
// apart by the id. The kind table gives this table no setter, which makes the whole group
// read-only.
const PROP_ROW_ID app_mouse[] = {{PR_MOUSE_FIELD}, {PR_MOUSE_FIELD_NAME}, {PR_MOUSE_FIELD_OCC}, {PR_MOUSE_FORM_NAME}, {0}};

// Rows with their own functions: id, argument, getter, setter. A null setter marks a property that
// can be read but not set, such as the environment values served by prop_app_env_get. Where
// several rows share a function and pass 0, as the font rows do, the argument cannot tell them
// apart and the function must go by the property id.
const PROP_ROW_FUNCS app_funcs[] = {
    {PR_CONTROL_STRING, 0, prop_app_ctrl_get, prop_app_ctrl_set},
    {PR_IN_ZOOM, 0, prop_app_env_get, nullptr},
    {PR_IN_GUI, 0, prop_app_env_get, nullptr},
    {PR_IN_SERVER, 0, prop_app_env_get, nullptr},
    {PR_IN_WEB, 0, prop_app_env_get, nullptr},
    {PR_HAS_RW, 0, prop_app_env_get, nullptr},
    {PR_AGENT_TYPE, 0, prop_app_env_get, nullptr},
    {PR_QUERYENDSESSION, 0, prop_session_get, prop_session_set},
    {PR_ENDSESSION, 0, prop_session_get, prop_session_set},
    {PR_MENU_IDLE_TIMEOUT, 0, prop_idle_timeout_get, prop_idle_timeout_set},
    {PR_PROVIDER_URL, 0, prop_provider_url_get, prop_provider_url_set},
    {PR_TOOLTIP_STYLE, 0, prop_tooltip_style_get, prop_tooltip_style_set},
    {PR_MESSAGE, 0, prop_message_get, prop_message_set},
    {PR_ID, 0, prop_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, prop_widget_type_get, nullptr},
    {PR_MAX_BUNDLES, 0, prop_max_bundles_get, prop_max_bundles_set},
    {PR_CURRENT_COMPONENT_SYSTEM, 0, prop_component_system_get, prop_component_system_set},
    {PR_FONT_NAME, 0, prop_font_get, prop_font_set},
    {PR_POINT_SIZE, 0, prop_font_get, prop_font_set},
    {PR_BOLD, 0, prop_font_get, prop_font_set},
    {PR_ITALIC, 0, prop_font_get, prop_font_set},
    {PR_UNDERLINED, 0, prop_font_get, prop_font_set},
    {0, 0, nullptr, nullptr},
};

/* Compatibility switches: the row's argument is the bit of its word. */
const PROP_ROW_ARG app_compat1[] = {
    {500, 0x1}, {501, 0x2}, {502, 0x4}, {517, 0x8}, {519, 0x10}, {520, 0x20}, {532, 0x40}, {530, 0x4000}, {0, 0},
};

// The second word of switches, 26 bits from 0x1 to 0x2000000 without a gap. The bit cannot be
// computed from the id: 516 is 0x2000, but the next bit, 0x4000, belongs to 522 and 0x8000 to 518.
// No id occurs in both tables, and a new switch must go in the table whose handlers work on its
// word.
const PROP_ROW_ARG app_compat2[] = {
    {503, 0x1},      {504, 0x2},      {505, 0x4},      {506, 0x8},       {507, 0x10},      {508, 0x20},
    {509, 0x40},     {510, 0x80},     {511, 0x100},    {512, 0x200},     {513, 0x400},     {514, 0x800},
    {515, 0x1000},   {516, 0x2000},   {522, 0x4000},   {518, 0x8000},    {521, 0x10000},   {523, 0x20000},
    {524, 0x40000},  {525, 0x80000},  {526, 0x100000}, {527, 0x200000},  {528, 0x400000},  {529, 0x800000},
    {533, 0x1000000}, {534, 0x2000000}, {0, 0},
};

/* Colour rows: the arg is the colour edit (type and name rows) or the
   attribute mask (number and bit rows). */
enum {
    // Argument of the colour type and name rows, which share handlers for all four colours; the
    // edit type alone says which colour is meant. The two border colours are used by screens, and
    // the password character by its own handler pair.
    ED_FG_COLOR = 83, ED_BG_COLOR = 84, ED_BORDER_FG_COLOR = 85, ED_BORDER_BG_COLOR = 86, ED_PASSWORD_CHAR = 97,
};
// Bit masks within one attribute word: in hex, foreground is 0x87, background 0xC700, underline
// 0x20, blink 0x40, dim 0x1000, reverse 0x10 and blank 0x08. M_ATTRIB is the union of all but
// blank, 0xD7F7. M_ATTRIB_WIDGET adds blank to make 0xD7FF, since widgets also have the
// password-field row that uses that bit. A change to a single mask has to be carried into both
// unions by hand.
enum {
    M_FG = 135, M_BG = 50944, M_UNDERLINE = 32, M_BLINK = 64, M_DIM = 4096, M_REVERSE = 16, M_BLANK = 8,
    M_ATTRIB_WIDGET = 55295, M_ATTRIB = 55287,
};
// The five rows share one handler pair and pass 0, so the handlers must pick the font attribute by
// property id. The macro has four columns and fits PROP_ROW_FUNCS tables; widget_funcs needs a
// mask in each row and lists its font rows in full.
#define FONT_ROWS                                                                                 \
    {PR_FONT_NAME, 0, prop_font_get, prop_font_set}, {PR_POINT_SIZE, 0, prop_font_get, prop_font_set}, \
        {PR_BOLD, 0, prop_font_get, prop_font_set}, {PR_ITALIC, 0, prop_font_get, prop_font_set},      \
        { PR_UNDERLINED, 0, prop_font_get, prop_font_set }
// The argument changes its meaning from row to row: an edit type such as 83 for the type and name
// rows, an attribute mask such as 135 for the number and bit rows. Argument and handler must
// therefore be changed together. The caller supplies the mask for PR_ATTRIB, because the
// whole-attribute mask is not the same for every kind.
#define COLOUR_ROWS(attrib_mask)                                                                  \
    {PR_FG_COLOR_TYPE, ED_FG_COLOR, prop_colour_type_get, prop_colour_type_set},                  \
        {PR_FG_COLOR_NAME, ED_FG_COLOR, prop_colour_name_get, prop_colour_name_set},              \
        {PR_FG_COLOR_NUM, M_FG, prop_attr_get, prop_attr_set},                                    \
        {PR_BG_COLOR_TYPE, ED_BG_COLOR, prop_colour_type_get, prop_colour_type_set},              \
        {PR_BG_COLOR_NAME, ED_BG_COLOR, prop_colour_name_get, prop_colour_name_set},              \
        {PR_BG_COLOR_NUM, M_BG, prop_attr_get, prop_attr_set},                                    \
        {PR_UNDERLINE, M_UNDERLINE, prop_attr_get, prop_attr_set},                                \
        {PR_BLINK, M_BLINK, prop_attr_get, prop_attr_set}, {PR_DIM, M_DIM, prop_attr_get, prop_attr_set}, \
        {PR_REVERSE, M_REVERSE, prop_attr_get, prop_attr_set}, { PR_ATTRIB, attrib_mask, prop_attr_get, prop_attr_set }


// Reading and writing often take different routes here. Title and status line are read by the
// generic text getter but written by setters of their own, and height and width are read through
// prop_screen_count_get but set through prop_screen_size_set. Counts, member, id, widget type and
// the two menu texts have no setter. A screen's foreground colour rows are those of its border.
const PROP_ROW_FUNCS screen_funcs[] = {
    {PR_TITLE, ED_TITLE, prop_ext_string_get, prop_screen_title_set},
    {PR_BORDER, 0, prop_screen_style_get, prop_screen_style_set},
    {PR_BORDER_STYLE, 0, prop_screen_style_get, prop_screen_style_set},
    {PR_DIALOG, 0, prop_screen_style_get, prop_screen_style_set},
    {PR_TITLE_BAR, 0, prop_screen_style_get, prop_screen_style_set},
    {PR_RESIZEABLE, 0, prop_screen_style_get, prop_screen_style_set},
    {PR_SIBLING, 0, prop_screen_style_get, prop_screen_style_set},
    {PR_STATUS_LINE_TEXT, ED_STATUS, prop_ext_string_get, prop_screen_status_set},
    {PR_NUMFLDS, 0, prop_screen_count_get, nullptr},
    {PR_NUMGRPS, 0, prop_screen_count_get, nullptr},
    {PR_FLDNUM, 0, prop_screen_count_get, nullptr},
    {PR_NAME, 0, prop_screen_name_get, prop_screen_name_set},
    {PR_SYSTEM_MENU, 0, prop_screen_style_get, prop_screen_style_set},
    {PR_VSTLINE, 0, prop_viewport_get, prop_viewport_set},
    {PR_VSTCOLM, 0, prop_viewport_get, prop_viewport_set},
    {PR_VNLINES, 0, prop_viewport_get, prop_viewport_set},
    {PR_VNCOLMS, 0, prop_viewport_get, prop_viewport_set},
    {PR_VOFLINE, 0, prop_viewport_get, prop_viewport_set},
    {PR_VOFCOLM, 0, prop_viewport_get, prop_viewport_set},
    {PR_HEIGHT, 0, prop_screen_count_get, prop_screen_size_set},
    {PR_WIDTH, 0, prop_screen_count_get, prop_screen_size_set},
    {PR_CONTROL_STRING, 0, prop_screen_ctrl_get, prop_screen_ctrl_set},
    {PR_MENU_NAME, ED_MENU_NAME, prop_ext_string_get, nullptr},
    {PR_MENU_SCRIPT_FILE, ED_MENU_SCRIPT, prop_ext_string_get, nullptr},
    {PR_HIDDEN, 0, prop_screen_hidden_get, prop_screen_hidden_set},
    {PR_FORM_3D, 0, prop_screen_3d_get, prop_screen_3d_set},
    {PR_MEMBER, 0, prop_screen_member_get, nullptr},
    {PR_SCREEN_TYPE, 0, prop_screen_type_get, prop_screen_type_set},
    {PR_CANCEL_BUTTON, 0, prop_screen_button_get, prop_screen_button_set},
    {PR_DEFAULT_BUTTON, 0, prop_screen_button_get, prop_screen_button_set},
    {PR_ENTRY_FUNCTION, ED_ENTRY, prop_ext_string_get, prop_ext_string_set},
    {PR_EXIT_FUNCTION, ED_EXIT_SCREEN, prop_ext_string_get, prop_ext_string_set},
    {PR_ID, 0, prop_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, prop_widget_type_get, nullptr},
    {PR_FRAMESET, 0, prop_splitter_get, prop_splitter_set},
    {PR_SPLITTER, 0, prop_splitter_get, prop_splitter_set},
    {PR_PANE, 0, prop_splitter_get, prop_splitter_set},
    /* colours and attributes: the screen background and the border */
    {PR_BG_COLOR_TYPE, ED_BG_COLOR, prop_colour_type_get, prop_colour_type_set},
    {PR_BG_COLOR_NAME, ED_BG_COLOR, prop_colour_name_get, prop_colour_name_set},
    {PR_BG_COLOR_NUM, ED_BG_COLOR, prop_attr_get, prop_attr_set},
    {PR_BORDER_FG_COLOR_TYPE, ED_BORDER_FG_COLOR, prop_colour_type_get, prop_colour_type_set},
    {PR_BORDER_FG_COLOR_NAME, ED_BORDER_FG_COLOR, prop_colour_name_get, prop_colour_name_set},
    {PR_BORDER_FG_COLOR_NUM, M_FG, prop_attr_get, prop_attr_set},
    {PR_BORDER_BG_COLOR_TYPE, ED_BORDER_BG_COLOR, prop_colour_type_get, prop_colour_type_set},
    {PR_BORDER_BG_COLOR_NAME, ED_BORDER_BG_COLOR, prop_colour_name_get, prop_colour_name_set},
    {PR_BORDER_BG_COLOR_NUM, M_BG, prop_attr_get, prop_attr_set},
    {PR_UNDERLINE, M_UNDERLINE, prop_attr_get, prop_attr_set},
    {PR_BLINK, M_BLINK, prop_attr_get, prop_attr_set},
    {PR_DIM, M_DIM, prop_attr_get, prop_attr_set},
    {PR_REVERSE, M_REVERSE, prop_attr_get, prop_attr_set},
    {PR_ATTRIB, M_ATTRIB, prop_attr_get, prop_attr_set},
    FONT_ROWS,
    {0, 0, nullptr, nullptr},
};

// One handler pair serves both flags and counts. For autotab, valided and MDT the argument is the
// flag mask, for instance 0x08 for autotab; the selection count, occurrence count and member rows
// pass 0, so there the handler has to go by the property id. The last two of these cannot be set.
const PROP_ROW_FUNCS group_funcs[] = {
    {PR_AUTOTAB, GF_AUTOTAB, prop_group_get, prop_group_set},
    {PR_VALIDED, GF_VALIDED, prop_group_get, prop_group_set},
    {PR_MDT, GF_MDT, prop_group_get, prop_group_set},
    {PR_NUM_OF_SELECTIONS, 0, prop_group_get, prop_group_set},
    {PR_NUM_OCCURRENCES, 0, prop_group_get, nullptr},
    {PR_MEMBER, 0, prop_group_get, nullptr},
    {PR_NEXT_TAB_STOP, 0, prop_tab_stop_get, prop_tab_stop_set},
    {PR_ALT_NEXT_TAB_STOP, 0, prop_tab_stop_get, prop_tab_stop_set},
    {PR_PREV_TAB_STOP, 0, prop_tab_stop_get, prop_tab_stop_set},
    {PR_ALT_PREV_TAB_STOP, 0, prop_tab_stop_get, prop_tab_stop_set},
    {PR_C_TYPE, 0, prop_ctype_get, prop_ctype_set},
    {PR_PRECISION, 0, prop_ctype_get, prop_ctype_set},
    {PR_SIGN, 0, prop_ctype_get, prop_ctype_set},
    {PR_NAME, ED_NAME, prop_edit_name_get, prop_name_set},
    {PR_ID, 0, prop_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, prop_widget_type_get, nullptr},
    {0, 0, nullptr, nullptr},
};

// Apart from the name, which can be changed, everything here is read-only.
const PROP_ROW_FUNCS tview_funcs[] = {
    {PR_NAME, ED_NAME, prop_edit_name_get, prop_name_set},
    {PR_ID, 0, prop_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, prop_widget_type_get, nullptr},
    {PR_MEMBER, 0, prop_tview_member_get, nullptr},
    {0, 0, nullptr, nullptr},
};

// prop_sync_get and prop_sync_set receive a SYNC_ code as argument, which selects the value to
// work on. The occurrence count and the member use the same getter but have no setter. The name
// goes through prop_sync_name_set, not the setter that groups, table views and labels use.
const PROP_ROW_FUNCS sync_funcs[] = {
    {PR_ARRAY_SIZE, SYNC_ROWS, prop_sync_get, prop_sync_set},
    {PR_MAX_OCCURRENCES, SYNC_MAXIMUM, prop_sync_get, prop_sync_set},
    {PR_SCROLL_INCREMENT, SYNC_INCREMENT, prop_sync_get, prop_sync_set},
    {PR_CIRCULAR, SYNC_CIRCULAR_ARG, prop_sync_get, prop_sync_set},
    {PR_NUM_OCCURRENCES, SYNC_OCCURRENCES, prop_sync_get, nullptr},
    {PR_MEMBER, SYNC_MEMBER, prop_sync_get, nullptr},
    {PR_NAME, ED_NAME, prop_edit_name_get, prop_sync_name_set},
    {PR_ID, 0, prop_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, prop_widget_type_get, nullptr},
    {0, 0, nullptr, nullptr},
};



// Labels take the shared colour rows with M_ATTRIB, the mask without the blank bit, as they have
// no password rows. Position, length and size-to-contents share one geometry pair with argument 0,
// so the property id decides which of them is meant.
const PROP_ROW_FUNCS label_funcs[] = {
    {PR_ID, 0, prop_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, prop_widget_type_get, nullptr},
    COLOUR_ROWS(M_ATTRIB),
    FONT_ROWS,
    {PR_START_ROW, 0, prop_label_geometry_get, prop_label_geometry_set},
    {PR_START_COLUMN, 0, prop_label_geometry_get, prop_label_geometry_set},
    {PR_LENGTH, 0, prop_label_geometry_get, prop_label_geometry_set},
    {PR_SIZE_TO_CONTENTS, 0, prop_label_geometry_get, prop_label_geometry_set},
    {PR_NAME, ED_NAME, prop_edit_name_get, prop_name_set},
    {PR_LABEL, 0, prop_label_text_get, prop_label_text_set},
    {PR_CARD, 0, prop_card_get, prop_card_set},
    {0, 0, nullptr, nullptr},
};

/* Edit types of widget texts. */
enum {
    // Two of these repeat numbers used for screens: 25 is the menu name there and the popup menu
    // here, 18 the menu script there and the popup script here. Both tables go by number, so the
    // object kind is what keeps the meanings apart.
    ED_CALCULATION = 10, ED_POPUP_MENU = 25, ED_TABLE_LOOKUP = 44, ED_WRAP_FUNC = 89, ED_DOUBLE_CLICK = 101,
    ED_CARD_ENTRY = 105, ED_POPUP_SCRIPT = 18, ED_CARD_EXIT = 106, ED_HIDE = 107, ED_EXPOSE = 108,
};

// Widget texts, with a third column saying which widget types have the property. Two property ids
// may share an edit when their masks do not overlap: PR_ENTRY_FUNCTION and PR_TAB_ENTRY_FUNC both
// use edit 37, but the first mask leaves out the tab card and the second holds nothing else.
// Widening either mask would make two properties of one widget write the same text. The card entry
// function is separate, edit 105.
const PROP_ROW_ARG_MASK widget_edits[] = {
    {1, ED_MEMO1, MASK_ALL},
    {2, ED_MEMO1 + 1, MASK_ALL},
    {3, ED_MEMO1 + 2, MASK_ALL},
    {4, ED_MEMO1 + 3, MASK_ALL},
    {5, ED_MEMO1 + 4, MASK_ALL},
    {6, ED_MEMO1 + 5, MASK_ALL},
    {7, ED_MEMO1 + 6, MASK_ALL},
    {8, ED_MEMO1 + 7, MASK_ALL},
    {9, ED_MEMO1 + 8, MASK_ALL},
    {PR_ENTRY_FUNCTION, ED_ENTRY, MASK_FUNCTIONS},
    {PR_EXIT_FUNCTION, ED_EXIT_GROUP, MASK_FUNCTIONS},
    {PR_CARD_ENTRY_FUNC, ED_CARD_ENTRY, MASK_CARD},
    {PR_CARD_EXIT_FUNC, ED_CARD_EXIT, MASK_CARD},
    {PR_EXPOSE_FUNCTION, ED_EXPOSE, MASK_CARD},
    {PR_HIDE_FUNCTION, ED_HIDE, MASK_CARD},
    {PR_TAB_ENTRY_FUNC, ED_ENTRY, MASK_CARD},
    {PR_TAB_EXIT_FUNC, ED_EXIT_GROUP, MASK_CARD},
    {PR_EXTERNAL_HELP_TAG, ED_HELP_TAG, MASK_ALL & ~(T(WT_DYNAMIC_LABEL) | T(WT_LINK))},
    {PR_VALIDATION_FUNC, ED_VALIDATION, MASK_NO_LINK},
    {PR_DOUBLE_CLICK, ED_DOUBLE_CLICK,
     T(WT_DYNAMIC_LABEL) | T(WT_SINGLE_LINE) | T(WT_MULTILINE) | T(WT_LIST_BOX) | T(WT_COMBO_BOX) | T(WT_BLOB)},
    {PR_CALCULATION, ED_CALCULATION, MASK_ALL & ~(T(WT_TAB_CARD) | T(WT_LINK))},
    {PR_POPUP_MENU, ED_POPUP_MENU, MASK_FUNCTIONS},
    {PR_TABLE_LOOKUP, ED_TABLE_LOOKUP, T(WT_PLAIN) | T(WT_SINGLE_LINE) | T(WT_MULTILINE) | T(WT_COMBO_BOX)},
    {PR_WORD_WRAP_FUNC, ED_WRAP_FUNC, T(WT_PLAIN) | T(WT_DYNAMIC_LABEL) | T(WT_MULTILINE)},
    {PR_JAVA_TAG, ED_JAVA_TAG, MASK_NO_LINK},
    {PR_COMMENTS, ED_COMMENTS, MASK_ALL},
    {PR_TOOLTIP, ED_TOOLTIP, MASK_NO_LINK},
    {0, 0, 0},
};

/* Rows of input behaviour. */
enum { WT_PUSH = 4, WT_TOGGLE = 5, WT_RADIO = 6, WT_CHECK = 7 };
// With these and the two lists above, types 0 to 13 all have a name.
enum { WT_OPTION_MENU = 8, WT_VSCALE = 10, WT_HSCALE = 11 };
// Minimum and maximum are separate edits, 2 and 3, although their rows share prop_limit_set; the
// same holds for the two expressions, 42 and 43, and prop_expression_set.
enum { ED_MINIMUM = 2, ED_MAXIMUM = 3, ED_FIELD_EXPRESSION = 42, ED_FILTER_EXPRESSION = 43 };
// Types that have PR_ACTIVE. Its row passes N_TPROTECT, the same flag that PR_FOCUS_PROTECTION
// uses in widget_flags. The two masks overlap in the blob alone, so on a blob both properties
// reach one flag.
constexpr uint32_t MASK_ACTIVE = T(WT_DYNAMIC_LABEL) | T(WT_PUSH) | T(WT_TOGGLE) | T(WT_RADIO) | T(WT_CHECK) | T(WT_BLOB);
/* all but scales, blob data, tab card, ActiveX control and link */
constexpr uint32_t MASK_FORMATS = ((1u << 10) - 1) | T(WT_COMBO_BOX);
// For the table view and synchronised group links. The group link uses MASK_NO_LINK instead, so an
// ActiveX control can have a group but neither of the other two.
constexpr uint32_t MASK_NO_AX_LINK = MASK_ALL & ~(T(WT_ACTIVEX) | T(WT_LINK));
// A dynamic label has next tab stops, whose rows use MASK_NO_LINK, but no previous ones, and no
// help screen either; this mask draws that line.
constexpr uint32_t MASK_NO_DL_LINK = MASK_ALL & ~(T(WT_DYNAMIC_LABEL) | T(WT_LINK));
// Bits 0, 2 and 3, or 0x0D. The combo box is left out, so it has no selection screen; the
// properties it does share with text fields use MASK_LIMITS.
constexpr uint32_t MASK_TEXT_FIELDS = T(WT_PLAIN) | T(WT_SINGLE_LINE) | T(WT_MULTILINE);
/* label-like widgets, whose data is their caption */
constexpr uint32_t MASK_CAPTIONS =
    T(WT_DYNAMIC_LABEL) | T(WT_PUSH) | T(WT_TOGGLE) | T(WT_RADIO) | T(WT_CHECK) | T(WT_TAB_CARD);
// The row for PR_BORDER adds ActiveX controls to this set; style, border style and title do not.
constexpr uint32_t MASK_BORDERS = T(WT_MULTILINE) | T(WT_LIST_BOX) | T(WT_BLOB);
// Used for more than the minimum and maximum: case conversion, the keystroke filter and both
// expressions rely on it, and MASK_DATA_MASK and MASK_JUSTIFY are built on it. A type added for
// one of these properties gets them all.
constexpr uint32_t MASK_LIMITS = T(WT_PLAIN) | T(WT_SINGLE_LINE) | T(WT_MULTILINE) | T(WT_COMBO_BOX);
constexpr uint32_t MASK_SELECTED = T(WT_PLAIN) | T(WT_TOGGLE) | T(WT_RADIO) | T(WT_CHECK) | T(WT_LIST_BOX);
constexpr uint32_t MASK_DATA_MASK = MASK_LIMITS | T(WT_DYNAMIC_LABEL);
// What remains is types 0 to 9, 12 and 13, or 0x33FF. The mask also governs PR_REPEATING, which
// shares the null-field handlers.
constexpr uint32_t MASK_NULL = MASK_ALL & ~(T(WT_VSCALE) | T(WT_HSCALE) | T(WT_TAB_CARD) | T(WT_ACTIVEX) | T(WT_LINK));
// Works out as 0x13CF, which is MASK_FORMATS without push buttons and toggles.
constexpr uint32_t MASK_JUSTIFY = MASK_DATA_MASK | T(WT_RADIO) | T(WT_CHECK) | T(WT_OPTION_MENU) | T(WT_LIST_BOX);
constexpr uint32_t MASK_WRAP = T(WT_PLAIN) | T(WT_DYNAMIC_LABEL) | T(WT_MULTILINE);
// PR_COLUMN_ARROW_HIDDEN is filed under ED_ARROW_SHOWN: property and edit are named for opposite
// states, so look at the sense used in prop_column_get and prop_column_set before adding another
// row to that pair.
enum { ED_COLUMN_TITLE = 92, ED_CLICK_FUNC = 110, ED_ARROW_SHOWN = 111, ED_ARROW_UP = 112, ED_CLICK_ACTION = 113,
       ED_SORT_ORDER = 114, ED_SORT_FUNC = 115 };
constexpr uint32_t MASK_COLUMNS = T(WT_DYNAMIC_LABEL) | T(WT_SINGLE_LINE) | T(WT_LIST_BOX);
// Multiline widgets can have a sort order and a sort function but none of the column title, click
// and arrow rows, which use MASK_COLUMNS.
constexpr uint32_t MASK_SORTING = MASK_COLUMNS | T(WT_MULTILINE);
// Rows for drop-down data and source add the plain widget to this pair; index, size,
// initialisation and screen do not.
constexpr uint32_t MASK_DROP_DOWN = T(WT_OPTION_MENU) | T(WT_COMBO_BOX);

// Each row names the widget types it applies to and its own functions, and the kind table runs it
// through prop_widget_get and prop_widget_set. The argument is what lets rows share a function.
// Setting PR_MINIMUM_VALUE calls prop_limit_set, where prop_row_arg yields ED_MINIMUM, 2, and the
// text is put under that edit; the maximum row differs by passing 3. A wrong argument would not
// fail but would overwrite another text of the widget.
const PROP_ROW_MASK_FUNCS widget_funcs[] = {
    {PR_C_TYPE, 0, MASK_DATA_TYPES, prop_ctype_get, prop_ctype_set},
    {PR_PRECISION, 0, MASK_DATA_TYPES, prop_ctype_get, prop_ctype_set},
    {PR_SIGN, 0, MASK_DATA_TYPES, prop_ctype_get, prop_ctype_set},
    {PR_ID, 0, MASK_ALL, prop_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, MASK_ALL, prop_widget_type_get, nullptr},
    {PR_DATE_FORMAT, 0, MASK_FORMATS, prop_date_get, prop_date_set},
    {PR_SYSTEM_UPDATE, 0, MASK_FORMATS, prop_date_get, prop_date_set},
    {PR_CLOCK_TYPE, 0, MASK_FORMATS, prop_date_get, prop_date_set},
    {PR_FREQUENCY, 0, MASK_FORMATS, prop_date_get, prop_date_set},
    {PR_CUSTOM_FORMAT, 0, MASK_FORMATS, prop_date_get, prop_date_set},
    {PR_NAME, 0, MASK_ALL, prop_edit_name_get, prop_name_set},
    {PR_FLDNUM, 0, MASK_NO_LINK, prop_fldnum_get, nullptr},
    {PR_GROUP, OBJ_GROUP, MASK_NO_LINK, prop_link_get, prop_link_set},
    {PR_TABLEVIEW, OBJ_TVIEW, MASK_NO_AX_LINK, prop_link_get, prop_link_set},
    {PR_SYNC_GROUP, OBJ_SYNC, MASK_NO_AX_LINK, prop_link_get, prop_link_set},
    {PR_CONTROL_STRING, 0, T(WT_PUSH) | T(WT_LIST_BOX) | T(WT_BLOB), prop_ctrl_string_get, prop_ctrl_string_set},
    {PR_NEXT_TAB_STOP, 0, MASK_NO_LINK, prop_tab_get, prop_tab_set},
    {PR_ALT_NEXT_TAB_STOP, 0, MASK_NO_LINK, prop_tab_get, prop_tab_set},
    {PR_PREV_TAB_STOP, 0, MASK_NO_DL_LINK, prop_tab_get, prop_tab_set},
    {PR_ALT_PREV_TAB_STOP, 0, MASK_NO_DL_LINK, prop_tab_get, prop_tab_set},
    {PR_HELP_SCREEN, 0, MASK_NO_DL_LINK, prop_help_get, prop_help_set},
    {PR_SELECTION_SCREEN, 0, MASK_TEXT_FIELDS, prop_help_get, prop_help_set},
    {PR_AUTO_HELP, 0, MASK_NO_DL_LINK, prop_help_get, prop_help_set},
    {PR_AUTO_ITEM, 0, MASK_TEXT_FIELDS, prop_help_get, prop_help_set},
    {PR_DEFAULT_CANCEL, 0, T(WT_PUSH), prop_default_cancel_get, prop_default_cancel_set},
    {PR_MNEMONIC_POSITION, 0, MASK_CAPTIONS, prop_mnemonic_get, prop_mnemonic_set},
    {PR_MNEMONIC_CHARACTER, 0, MASK_CAPTIONS & ~MASK_CARD, prop_mnemonic_get, prop_mnemonic_set},
    {PR_BORDER, 0, MASK_BORDERS | T(WT_ACTIVEX), prop_border_get, prop_border_set},
    {PR_STYLE, 0, MASK_BORDERS, prop_border_get, prop_border_set},
    {PR_BORDER_STYLE, 0, MASK_BORDERS, prop_border_get, prop_border_set},
    {PR_TITLE, 0, MASK_BORDERS, prop_border_get, prop_border_set},
    {PR_LABEL, 0, MASK_CAPTIONS, prop_caption_get, prop_caption_set},
    {PR_FONT_NAME, 0, MASK_ALL, prop_font_get, prop_font_set},
    {PR_POINT_SIZE, 0, MASK_ALL, prop_font_get, prop_font_set},
    {PR_BOLD, 0, MASK_ALL, prop_font_get, prop_font_set},
    {PR_ITALIC, 0, MASK_ALL, prop_font_get, prop_font_set},
    {PR_UNDERLINED, 0, MASK_ALL, prop_font_get, prop_font_set},
    {PR_ACTIVE, N_TPROTECT, MASK_ACTIVE, prop_active_get, prop_active_set},
    {PR_HIDDEN, 0, MASK_NO_LINK, prop_hidden_get, prop_hidden_set},
    {PR_JUSTIFICATION, 0, MASK_JUSTIFY, prop_justification_get, prop_justification_set},
    {PR_KEYSTROKE_FILTER, 0, MASK_LIMITS, prop_filter_get, prop_filter_set},
    {PR_DATA_MASK, 0, MASK_DATA_MASK, prop_data_mask_get, prop_data_mask_set},
    {PR_REG_EXP_FILTER, ED_FILTER_EXPRESSION, MASK_LIMITS, prop_expression_get, prop_expression_set},
    {PR_REGULAR_EXP, ED_FIELD_EXPRESSION, MASK_LIMITS, prop_expression_get, prop_expression_set},
    {PR_MINIMUM_VALUE, ED_MINIMUM, MASK_LIMITS, prop_ext_string_get, prop_limit_set},
    {PR_MAXIMUM_VALUE, ED_MAXIMUM, MASK_LIMITS, prop_ext_string_get, prop_limit_set},
    {PR_NULL_FIELD, 0, MASK_NULL, prop_null_get, prop_null_set},
    {PR_NULL_TEXT, 0, MASK_NULL, prop_null_get, prop_null_set},
    {PR_REPEATING, 0, MASK_NULL, prop_null_get, prop_null_set},
    {PR_DATA_FORMATTING, 0, MASK_FORMATS, prop_data_format_get, prop_data_format_set},
    {PR_SELECTED, 0, MASK_SELECTED, prop_selected_get, prop_selected_set},
    {PR_CONVERT_CASE, 0, MASK_LIMITS, prop_convert_case_get, prop_convert_case_set},
    {PR_STATUS_LINE_TEXT, ED_STATUS, MASK_NO_LINK, prop_widget_ext_get, prop_widget_status_set},
    {PR_SORT_ORDER, ED_SORT_ORDER, MASK_SORTING, prop_sort_order_get, prop_sort_order_set},
    {PR_SORT_ORDER_FUNC, ED_SORT_FUNC, MASK_SORTING, prop_column_text_get, prop_ext_string_set},
    {PR_COLUMN_ARROW_DIRECTION, ED_ARROW_UP, MASK_COLUMNS, prop_column_get, prop_column_set},
    {PR_COLUMN_ARROW_HIDDEN, ED_ARROW_SHOWN, MASK_COLUMNS, prop_column_get, prop_column_set},
    {PR_COLUMN_CLICK_ACTION, ED_CLICK_ACTION, MASK_COLUMNS, prop_column_get, prop_column_set},
    {PR_COLUMN_CLICK_FUNC, ED_CLICK_FUNC, MASK_COLUMNS, prop_column_text_get, prop_ext_string_set},
    {PR_COLUMN_TITLE, ED_COLUMN_TITLE, MASK_COLUMNS, prop_column_text_get, prop_column_title_set},
    {PR_GRID_COLUMN, 0, MASK_COLUMNS, prop_grid_column_get, prop_grid_column_set},
    {PR_GRID_OF_WIDGET, 0, MASK_NO_LINK, prop_widget_grid_get, prop_widget_grid_set},
    {PR_DROP_DOWN_DATA, 0, T(WT_PLAIN) | MASK_DROP_DOWN, prop_drop_down_data_get, prop_drop_down_data_set},
    {PR_DROP_DOWN_DATA_INDEX, 0, MASK_DROP_DOWN, prop_drop_down_index_get, prop_drop_down_index_set},
    {PR_DROP_DOWN_SIZE, 0, MASK_DROP_DOWN, prop_drop_down_get, prop_drop_down_set},
    {PR_DROP_DOWN_SOURCE, 0, T(WT_PLAIN) | MASK_DROP_DOWN, prop_drop_down_get, prop_drop_down_set},
    {PR_DROP_DOWN_INIT, 0, MASK_DROP_DOWN, prop_drop_down_get, prop_drop_down_set},
    {PR_DROP_DOWN_SCREEN, 0, MASK_DROP_DOWN, prop_drop_down_get, prop_drop_down_set},
    {PR_WORD_WRAP, 0, MASK_WRAP, prop_word_wrap_get, prop_word_wrap_set},
    {PR_DECK, 0, MASK_CARD, prop_tab_card_get, nullptr},
    {PR_CARD, 0, MASK_ALL, prop_card_get, prop_card_set},
    {PR_MEMBER, 0, MASK_CARD, prop_tab_card_get, nullptr},
    {PR_CARD_NUMBER, 0, MASK_CARD, prop_card_number_get, prop_card_number_set},
    {PR_LISTBOX_TYPE, 0, T(WT_LIST_BOX), prop_listbox_type_get, prop_listbox_type_set},
    {0, 0, 0, nullptr, nullptr},
};

// The same bits as MASK_TEXT_FIELDS, under a name of its own so that the password rows can change
// without touching the selection-screen and auto-item rows.
constexpr uint32_t MASK_PASSWORD = T(WT_PLAIN) | T(WT_SINGLE_LINE) | T(WT_MULTILINE);
// COLOUR_ROWS has no mask column, so its rows are repeated here with one. PR_ATTRIB takes the
// wider mask that includes the blank bit, and PR_PASSWORD_FIELD passes that bit alone; setting the
// whole attribute therefore covers the password bit too. The popup script sits here rather than in
// widget_edits because it has its own setter.
const PROP_ROW_MASK_FUNCS widget_colours[] = {
    {PR_FG_COLOR_TYPE, ED_FG_COLOR, MASK_NO_LINK, prop_colour_type_get, prop_colour_type_set},
    {PR_FG_COLOR_NAME, ED_FG_COLOR, MASK_NO_LINK, prop_colour_name_get, prop_colour_name_set},
    {PR_FG_COLOR_NUM, M_FG, MASK_NO_LINK, prop_attr_get, prop_attr_set},
    {PR_BG_COLOR_TYPE, ED_BG_COLOR, MASK_NO_LINK, prop_colour_type_get, prop_colour_type_set},
    {PR_BG_COLOR_NAME, ED_BG_COLOR, MASK_NO_LINK, prop_colour_name_get, prop_colour_name_set},
    {PR_BG_COLOR_NUM, M_BG, MASK_NO_LINK, prop_attr_get, prop_attr_set},
    {PR_UNDERLINE, M_UNDERLINE, MASK_NO_LINK, prop_attr_get, prop_attr_set},
    {PR_BLINK, M_BLINK, MASK_NO_LINK, prop_attr_get, prop_attr_set},
    {PR_DIM, M_DIM, MASK_NO_LINK, prop_attr_get, prop_attr_set},
    {PR_REVERSE, M_REVERSE, MASK_NO_LINK, prop_attr_get, prop_attr_set},
    {PR_ATTRIB, M_ATTRIB_WIDGET, MASK_NO_LINK, prop_attr_get, prop_attr_set},
    {PR_PASSWORD_FIELD, M_BLANK, MASK_PASSWORD, prop_attr_get, prop_attr_set},
    {PR_PASSWORD_CHAR, ED_PASSWORD_CHAR, MASK_PASSWORD, prop_password_char_get, prop_password_char_set},
    {PR_POPUP_SCRIPT_FILE, ED_POPUP_SCRIPT, MASK_FUNCTIONS, prop_widget_ext_get, prop_popup_script_set},
    {0, 0, 0, nullptr, nullptr},
};

/* Flag-bit rows of widgets: the arg is the bit number. */
constexpr uint32_t MASK_TEXT_INPUT = T(WT_PLAIN) | T(WT_SINGLE_LINE) | T(WT_MULTILINE) | T(WT_COMBO_BOX);
// Scales can be protected from focus and from clearing, but they are not in the masks for input
// protection, required or must-fill.
constexpr uint32_t MASK_SCALES = T(WT_VSCALE) | T(WT_HSCALE);
// The argument is a bit number, not a mask as in group_funcs. PR_VALIDED and PR_MDT occur in both
// tables, so a GF_ value copied here, or an N_ value copied there, would compile and address the
// wrong bit.
const PROP_ROW_ARG_MASK widget_flags[] = {
    {PR_REQUIRED, N_REQD, MASK_TEXT_INPUT},
    {PR_VALIDED, N_VALIDED, MASK_NO_LINK},
    {PR_MDT, N_MDT, MASK_NO_LINK},
    {PR_SELECT_ON_ENTRY, N_CLRINP, MASK_TEXT_INPUT},
    {PR_QOR_5_MENU, N_MENU, T(WT_PLAIN)},
    {PR_QOR_5_RET_ENTRY, 15, T(WT_PLAIN)},
    {PR_MUST_FILL, N_FILLED, MASK_TEXT_INPUT},
    {PR_INPUT_PROTECTION, N_EPROTECT, MASK_TEXT_INPUT | T(WT_BLOB) | T(WT_ACTIVEX)},
    {PR_FOCUS_PROTECTION, N_TPROTECT,
     MASK_TEXT_INPUT | T(WT_OPTION_MENU) | T(WT_LIST_BOX) | MASK_SCALES | T(WT_BLOB) | T(WT_ACTIVEX)},
    {PR_CLEARING_PROTECT, N_CPROTECT, MASK_TEXT_INPUT | T(WT_LIST_BOX) | MASK_SCALES | T(WT_BLOB) | T(WT_ACTIVEX)},
    {PR_NO_VALIDATION, N_VPROTECT, MASK_ALL & ~(T(WT_TAB_CARD) | T(WT_LINK))},
    {PR_ALL_PROTECT, N_ALLPROTECT, MASK_NO_LINK},
    {0, 0, 0},
};
// Autotab is stored on a widget as its opposite, N_NOTAB: the property is on when the flag is
// clear. A row has no place to record that, so such flags stand in a table of their own, which the
// kind table pairs with the inverted handlers. Groups store the flag directly, as GF_AUTOTAB.
const PROP_ROW_ARG_MASK widget_inverted_flags[] = {
    {PR_AUTOTAB, N_NOTAB, T(WT_PLAIN) | T(WT_SINGLE_LINE) | T(WT_MULTILINE) | T(WT_OPTION_MENU) | T(WT_COMBO_BOX)},
    {0, 0, 0},
};

/* Numeric-format rows (the arg is the offset into the amount edit) and
   check-digit rows (the offset into the check-digit edit); the handlers
   decide which widgets have them. */
const PROP_ROW_ARG widget_amounts[] = {
    {PR_NUMERIC_TYPE, 0},   {PR_FILL_CHARACTER, 1}, {PR_ZERO_FORMAT, 3},  {PR_EMPTY_FORMAT, 4},
    {PR_ROUNDING, 5},       {PR_DECIMAL_SYMBOL, 6}, {PR_MIN_DECIMALS, 7}, {PR_MAX_DECIMALS, 8},
    {PR_THOUSAND_SEP, 9},   {PR_PLACEMENT, 10},     {PR_CURRENCY_SYMBOL, 11}, {0, 0},
};
// Offset 0 also occurs in widget_amounts, but for another edit. The kind-row functions decide
// which edit an offset refers to, so the two tables cannot be merged.
const PROP_ROW_ARG widget_check_digits[] = {{PR_CHECK_DIGIT, 0}, {PR_MINIMUM_DIGITS, 3}, {0, 0}};

// With ids alone, a row can neither carry an argument nor mark a property as read-only.
// prop_splitter_get and prop_splitter_set must decide both from the property id and the object.
const PROP_ROW_ID frameset_ids[] = {
    {PR_NAME}, {PR_ID}, {PR_WIDGET_TYPE}, {PR_MEMBER}, {PR_SPLITTER_ROWS}, {PR_SPLITTER_COLS},
    {PR_SPLITTER_ROW_HEIGHT}, {PR_SPLITTER_COL_WIDTH}, {PR_FRAMESET}, {PR_SPLITTER}, {PR_PANE}, {0},
};

// Panes use the same handler pair as framesets but accept a different list of ids, so a property
// missing here is not offered for a pane even if the handlers know it.
const PROP_ROW_ID pane_ids[] = {
    {PR_NAME}, {PR_ID}, {PR_WIDGET_TYPE}, {454}, {PR_FRAMESET}, {PR_SPLITTER}, {458}, {459}, {460}, {PR_PANE}, {0},
};

// Expands to two initialisers, the table's address and the size of one row. The tables have
// different row types, so the address is passed without a type and the size gives the step from
// row to row. No row count is passed, which is why every table needs its closing zero row; without
// it a search would run past the end.
#define ROWS(table) static_cast<const void *>(table), static_cast<int32_t>(sizeof(table[0]))

} // namespace

// A kind may have several rows, one for each handler sub-table; widgets have nine. The last two
// columns are the functions for the whole sub-table and must suit its row type: prop_kind_get goes
// with rows that carry functions, prop_widget_get with those that also carry a mask, while tables
// of plain arguments name the working handler directly. Pairing a table with the wrong function
// still compiles, since ROWS drops the type. The row of kind 0 ends the list.
const PROP_KIND_ROW builtin_kinds[] = {
    {OBJ_APPLICATION, ROWS(app_mouse), prop_mouse_get, nullptr},
    {OBJ_APPLICATION, ROWS(app_funcs), prop_kind_get, prop_kind_set},
    {OBJ_APPLICATION, ROWS(app_compat1), prop_compat1_get, prop_compat1_set},
    {OBJ_APPLICATION, ROWS(app_compat2), prop_compat2_get, prop_compat2_set},
    {OBJ_SCREEN, ROWS(screen_edits), prop_ext_string_get, prop_ext_string_set},
    {OBJ_SCREEN, ROWS(screen_funcs), prop_kind_get, prop_kind_set},
    {OBJ_GROUP, ROWS(group_edits), prop_ext_string_get, prop_ext_string_set},
    {OBJ_GROUP, ROWS(group_funcs), prop_kind_get, prop_kind_set},
    {OBJ_TVIEW, ROWS(tview_edits), prop_ext_string_get, prop_ext_string_set},
    {OBJ_TVIEW, ROWS(tview_funcs), prop_kind_get, prop_kind_set},
    {OBJ_WIDGET, ROWS(widget_edits), prop_widget_ext_get, prop_ext_string_set},
    {OBJ_WIDGET, ROWS(widget_colours), prop_widget_get, prop_widget_set},
    {OBJ_WIDGET, ROWS(widget_funcs), prop_widget_get, prop_widget_set},
    {OBJ_WIDGET, ROWS(widget_amounts), prop_amount_get, prop_amount_set},
    {OBJ_WIDGET, ROWS(widget_check_digits), prop_check_digit_get, prop_check_digit_set},
    {OBJ_WIDGET, ROWS(widget_flags), prop_flag_get, prop_flag_set},
    {OBJ_WIDGET, ROWS(widget_inverted_flags), prop_flag_inverted_get, prop_flag_inverted_set},
    {OBJ_WIDGET, ROWS(widget_geometry), prop_widget_get, prop_widget_set},
    {OBJ_WIDGET, ROWS(widget_scale_values), prop_widget_get, prop_widget_set},
    {OBJ_REGION, ROWS(label_edits), prop_ext_string_get, prop_ext_string_set},
    {OBJ_REGION, ROWS(label_funcs), prop_kind_get, prop_kind_set},
    {OBJ_BOX, ROWS(box_edits), prop_box_ext_get, prop_ext_string_set},
    {OBJ_BOX, ROWS(box_funcs), prop_box_get, prop_box_set},
    {OBJ_BOX, ROWS(grid_settings), prop_grid_get, prop_grid_set},
    {OBJ_BOX, ROWS(chart_rows), chart_prop_get, chart_prop_set},
    {OBJ_SYNC, ROWS(plain_edits), prop_ext_string_get, prop_ext_string_set},
    {OBJ_SYNC, ROWS(sync_funcs), prop_kind_get, prop_kind_set},
    {OBJ_FRAMESET, ROWS(plain_edits), prop_ext_string_get, prop_ext_string_set},
    {OBJ_FRAMESET, ROWS(frameset_ids), prop_splitter_get, prop_splitter_set},
    {OBJ_PANE, ROWS(plain_edits), prop_ext_string_get, prop_ext_string_set},
    {OBJ_PANE, ROWS(pane_ids), prop_splitter_get, prop_splitter_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// Registers the names and the kind table as family 0 and hands the result of the registration back
// to the caller. The tables have static storage, so their addresses stay valid after the call.
int builtin_props_register() { return sm_prop_family_register(0, builtin_names, builtin_kinds); }
