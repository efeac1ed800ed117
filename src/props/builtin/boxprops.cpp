/*
 * boxprops.cpp - the group-widget entry of the built-in family: the form
 * masks, the row walkers and the rows all group widgets share.
 */
#include "builtin.h"
#include "deckprops.h"
#include "gridprops.h"
#include "korv/wsrequests.h"
#include "korv/display/status.h"
#include "korv/foundation/fcells.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/request.h"
#include "propids.h"
#include "webprops.h"

namespace {

// All seven form bits, 127 in value. The tables below subtract forms from it, so F_ALL & ~F_DECK
// is 63.
constexpr uint32_t F_ALL = F_BOX | F_HLINE | F_VLINE | F_GRID | F_CHART | F_LAYOUT | F_DECK;

/* Flag bits of the record: justification. */
enum : uint32_t { BXJ_LEFT = 0x02, BXJ_RIGHT = 0x04 };
enum : uint32_t { SCR_CHANGED = 0x200000 };
enum { PV_LEFT = 0, PV_CENTER = 1, PV_RIGHT = 2 };

// Edit types carried as the argument of the table rows. ED_MEMO1 opens a run of nine, 27 to 35,
// which box_edits gives to properties 1 to 9.
enum {
    ED_STATUS = 6, ED_VALIDATION = 7, ED_HELP = 9, ED_CALCULATION = 10, ED_MEMO1 = 27, ED_ENTRY = 37,
    ED_EXIT = 50, ED_COMMENTS = 58, ED_LABEL = 70, ED_HELP_TAG = 71, ED_ROW_ENTRY = 94, ED_ROW_EXIT = 95,
    ED_JAVA_TAG = 109, ED_TOOLTIP = 119, ED_NAME = 1,
};
enum { ED_FG_COLOR = 83, ED_BG_COLOR = 84 };
// Attribute masks for the prop_attr_get and prop_attr_set rows. M_ATTRIB, 0xD7F7, is exactly the
// union of the six before it, so a bit added to one of them belongs there too.
enum {
    M_FG = 135, M_BG = 50944, M_UNDERLINE = 32, M_BLINK = 64, M_DIM = 4096, M_REVERSE = 16, M_ATTRIB = 55287,
};
enum { PR_END_ROW = 102, PR_END_COLUMN = 103, PR_ROW_ENTRY_FUNC = 133, PR_ROW_EXIT_FUNC = 134 };

BOX_REC *box_of(const PROP_REQUEST *r) { return static_cast<BOX_REC *>(r->object); }

// Called once the record holds its new value. A widget without an owner, or a process without a
// hook, just skips that half.
void box_changed(PROP_REQUEST *r, int notice)
{
    if (SCREEN_REC *s = box_of(r)->h.owner)
        s->flags |= SCR_CHANGED;
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(notice, 0, r->object);
}

int32_t box_label_set(PROP_REQUEST *r)
{
    int32_t rc = prop_ext_string_set(r);
    // A failed store leaves the screen unflagged and the hook uncalled.
    if (rc == 0)
        box_changed(r, WSR_GROUP_ATTR_4);
    return rc;
}

int32_t box_status_set(PROP_REQUEST *r)
{
    int32_t rc = prop_ext_string_set(r);
    // The message line is refreshed whatever the store returned.
    msg_line_refresh();
    return rc;
}

int32_t box_justify_get(PROP_REQUEST *r)
{
    uint32_t flags = box_of(r)->box_flags;
    r->type = PROP_T_INT;
    // The left bit is tested first, so it wins if both are set; neither bit means centred.
    r->int_value = (flags & BXJ_LEFT) ? PV_LEFT : (flags & BXJ_RIGHT) ? PV_RIGHT : PV_CENTER;
    return 0;
}

int32_t box_justify_set(PROP_REQUEST *r)
{
    BOX_REC *b = box_of(r);
    // Both bits are cleared in a copy, so at most one is set afterwards and a rejected value
    // leaves the record untouched.
    uint32_t rest = b->box_flags & ~(BXJ_LEFT | BXJ_RIGHT);
    switch (r->int_value) {
    case PV_LEFT: b->box_flags = rest | BXJ_LEFT; break;
    case PV_CENTER: b->box_flags = rest; break;
    case PV_RIGHT: b->box_flags = rest | BXJ_RIGHT; break;
    default: return PR_E_PROP_VAL;
    }
    box_changed(r, WSR_GROUP_ATTR_32);
    return 0;
}

/* Position and size rows: the corners are 0-based in the record. Forms with
   flags 0x98 resize along rows, the others move; along columns grids and
   vertical lines move, the others resize. */
enum : uint32_t { RESIZE_ROWS = BX_VERTICAL | BX_BOX | BX_CHART, MOVE_COLUMNS = BX_VERTICAL | BX_GRID };

// True when setting one edge leaves the opposite edge in place, false when the whole widget
// shifts. It tests the raw flags, not box_form_bit; a plain line with none of them moves along
// rows and resizes along columns.
bool resizes(const BOX_REC *b, bool rows)
{
    return rows ? (b->box_flags & RESIZE_ROWS) != 0 : (b->box_flags & MOVE_COLUMNS) == 0;
}

int32_t box_geometry_get(PROP_REQUEST *r)
{
    const BOX_REC *b = box_of(r);
    // Any id other than the first three reads the right edge, so this handler suits only the four
    // geometry rows.
    int corner = r->prop_id == PR_START_ROW ? b->top
                 : r->prop_id == PR_START_COLUMN ? b->left
                 : r->prop_id == PR_END_ROW ? b->bottom
                                              : b->right;
    r->type = PROP_T_INT;
    r->int_value = corner + 1;
    return 0;
}

int32_t box_geometry_check(PROP_REQUEST *r)
{
    const BOX_REC *b = box_of(r);
    const SCREEN_REC *s = b->h.owner;
    // Without an owner there is no extent to measure against. Interactive requests under an
    // installed hook skip the check too.
    if (!s || (foundation_cells().ws_hook && (r->flags & PROP_F_INTERACTIVE)))
        return 0;
    bool rows = r->prop_id == PR_START_ROW || r->prop_id == PR_END_ROW;
    bool resize = resizes(b, rows);
    int start = rows ? b->top : b->left;
    int end = rows ? b->bottom : b->right;
    int extent = rows ? s->lines : s->columns;
    // A start edge that resizes may go as far as the end edge, leaving one row or column. One that
    // moves must keep the whole widget on the screen: with 24 lines, top 4 and bottom 8, the limit
    // is 24 + 4 - 8 = 20, which puts the end at row 24.
    if (r->prop_id == PR_START_ROW || r->prop_id == PR_START_COLUMN)
        return sm_prop_range_check(r, 1, resize ? end + 1 : extent + start - end);
    // The mirror case: a moving end edge cannot go below the widget's size, 8 - 4 + 1 = 5 in the
    // same example, which puts the start at row 1.
    return sm_prop_range_check(r, resize ? start + 1 : end - start + 1, extent);
}

int32_t box_geometry_set(PROP_REQUEST *r)
{
    if (int32_t rc = box_geometry_check(r))
        return rc;
    // Runs after the check but before the record changes, so the old corners are still in place.
    web_hook(WEBHOOK_GEOMETRY, 0, r);
    BOX_REC *b = box_of(r);
    int top = b->top, left = b->left, bottom = b->bottom, right = b->right;
    // From here on the value is 0-based like the record. When the widget moves, the opposite edge
    // takes the same shift: with top 4 and bottom 8, a start row of 11 gives top 10 and bottom 14.
    int value = r->int_value - 1;
    switch (r->prop_id) {
    case PR_START_ROW:
        if (!resizes(b, true))
            bottom += value - top;
        top = value;
        break;
    case PR_END_ROW:
        if (!resizes(b, true))
            top += value - bottom;
        bottom = value;
        break;
    case PR_START_COLUMN:
        if (!resizes(b, false))
            right += value - left;
        left = value;
        break;
    default:
        if (!resizes(b, false))
            left += value - right;
        right = value;
        break;
    }
    // The move comes first. The test after it reads the record again, so box_resize is called only
    // if the lower right corner is not yet where it was computed to be.
    if (top != b->top || left != b->left)
        box_move(b, top, left);
    if (bottom != b->bottom || right != b->right)
        return box_resize(b, bottom - top + 1, right - left + 1) ? PR_E_ERROR : 0;
    return 0;
}

constexpr uint32_t F_GRID_ONLY = F_GRID;

} // namespace

uint32_t box_form_bit(const BOX_REC *b)
{
    // The order decides when several flags are set: a record with both BX_BOX and BX_GRID counts
    // as a box, and rows meant for grids alone do not apply to it.
    static const struct {
        uint32_t flag, bit;
    } order[] = {{BX_VERTICAL, F_VLINE}, {BX_BOX, F_BOX},     {BX_LAYOUT, F_LAYOUT},
                 {BX_GRID, F_GRID},      {BX_CHART, F_CHART}, {BX_CONTAINER, F_DECK}};
    for (const auto &o : order)
        if (b->box_flags & o.flag)
            return o.bit;
    return F_HLINE;
}

// Rows of one property must stay adjacent, because prop_box_ext_get stops at the first different
// id. The zero row ends the last run.
const PROP_ROW_ARG_MASK box_edits[] = {
    {1, ED_MEMO1, F_ALL},
    {2, ED_MEMO1 + 1, F_ALL},
    {3, ED_MEMO1 + 2, F_ALL},
    {4, ED_MEMO1 + 3, F_ALL},
    {5, ED_MEMO1 + 4, F_ALL},
    {6, ED_MEMO1 + 5, F_ALL},
    {7, ED_MEMO1 + 6, F_ALL},
    {8, ED_MEMO1 + 7, F_ALL},
    {9, ED_MEMO1 + 8, F_ALL},
    {PR_ENTRY_FUNCTION, ED_ENTRY, F_GRID_ONLY},
    {PR_EXIT_FUNCTION, ED_EXIT, F_GRID_ONLY},
    {PR_HELP_SCREEN, ED_HELP, F_GRID_ONLY},
    {PR_EXTERNAL_HELP_TAG, ED_HELP_TAG, F_GRID_ONLY},
    {PR_ROW_ENTRY_FUNC, ED_ROW_ENTRY, F_GRID_ONLY},
    {PR_ROW_EXIT_FUNC, ED_ROW_EXIT, F_GRID_ONLY},
    {PR_VALIDATION_FUNC, ED_VALIDATION, F_GRID_ONLY},
    {PR_CALCULATION, ED_CALCULATION, F_GRID_ONLY},
    {PR_JAVA_TAG, ED_JAVA_TAG, F_GRID_ONLY},
    {PR_COMMENTS, ED_COMMENTS, F_ALL},
    {PR_TOOLTIP, ED_TOOLTIP, F_CHART},
    {0, 0, 0},
};

/* Tab decks have no foreground. */
const PROP_ROW_MASK_FUNCS box_funcs[] = {
    {PR_BG_COLOR_TYPE, ED_BG_COLOR, F_ALL, prop_colour_type_get, prop_colour_type_set},
    {PR_BG_COLOR_NAME, ED_BG_COLOR, F_ALL, prop_colour_name_get, prop_colour_name_set},
    {PR_BG_COLOR_NUM, M_BG, F_ALL, prop_attr_get, prop_attr_set},
    {PR_FG_COLOR_TYPE, ED_FG_COLOR, F_ALL & ~F_DECK, prop_colour_type_get, prop_colour_type_set},
    {PR_FG_COLOR_NAME, ED_FG_COLOR, F_ALL & ~F_DECK, prop_colour_name_get, prop_colour_name_set},
    {PR_FG_COLOR_NUM, M_FG, F_ALL & ~F_DECK, prop_attr_get, prop_attr_set},
    {PR_UNDERLINE, M_UNDERLINE, F_ALL, prop_attr_get, prop_attr_set},
    {PR_BLINK, M_BLINK, F_ALL, prop_attr_get, prop_attr_set},
    {PR_DIM, M_DIM, F_ALL, prop_attr_get, prop_attr_set},
    {PR_REVERSE, M_REVERSE, F_ALL, prop_attr_get, prop_attr_set},
    {PR_ATTRIB, M_ATTRIB, F_ALL, prop_attr_get, prop_attr_set},
    {PR_STATUS_LINE_TEXT, ED_STATUS, F_GRID, prop_ext_string_get, box_status_set},
    {PR_START_ROW, 0, F_ALL, box_geometry_get, box_geometry_set},
    {PR_START_COLUMN, 0, F_ALL & ~F_LAYOUT, box_geometry_get, box_geometry_set},
    {PR_END_ROW, 0, F_ALL & ~(F_HLINE | F_LAYOUT), box_geometry_get, box_geometry_set},
    {PR_END_COLUMN, 0, F_ALL & ~(F_VLINE | F_LAYOUT), box_geometry_get, box_geometry_set},
    {PR_HIDDEN, 0, F_ALL & ~F_LAYOUT, prop_box_hidden_get, prop_box_hidden_set},
    {PR_NAME, ED_NAME, F_ALL, prop_edit_name_get, prop_name_set},
    {PR_FONT_NAME, 0, F_ALL, prop_font_get, prop_font_set},
    {PR_POINT_SIZE, 0, F_ALL, prop_font_get, prop_font_set},
    {PR_BOLD, 0, F_ALL, prop_font_get, prop_font_set},
    {PR_ITALIC, 0, F_ALL, prop_font_get, prop_font_set},
    {PR_UNDERLINED, 0, F_ALL, prop_font_get, prop_font_set},
    {PR_ID, 0, F_ALL, prop_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, F_ALL, prop_widget_type_get, nullptr},
    {PR_LABEL, ED_LABEL, F_BOX | F_GRID | F_CHART | F_LAYOUT, prop_ext_string_get, box_label_set},
    {PR_JUSTIFICATION, 0, F_BOX | F_CHART, box_justify_get, box_justify_set},
    {PR_MEMBER, 0, F_GRID | F_DECK, prop_box_member_get, nullptr},
    {PR_SYNC_GROUP, OBJ_SYNC, F_GRID, prop_grid_sync_get, prop_grid_sync_set},
    {PR_CARD, 0, F_ALL, prop_card_get, prop_card_set},
    {PR_CONCEAL_TABS, 1, F_DECK, prop_deck_get, prop_deck_set},
    {PR_NUMBER_OF_CARDS, 0, F_DECK, prop_deck_get, nullptr},
    {PR_TOPMOST_CARD, 0, F_DECK, prop_deck_get, prop_deck_set},
    {0, 0, 0, nullptr, nullptr},
};

// On entry sub_row must point at the first row of the requested property. PR_E_PROP means that no
// row covers the widget's form, as for a tooltip on anything but a chart.
int32_t prop_box_ext_get(PROP_REQUEST *r)
{
    uint32_t bit = box_form_bit(box_of(r));
    auto *row = static_cast<const PROP_ROW_ARG_MASK *>(r->sub_row);
    for (int32_t id = row->prop_id; row->prop_id == id; ++row) {
        if (row->type_mask & bit) {
            // Recorded in the request so that prop_row_arg yields this row's edit type and not the
            // first row's.
            r->sub_row = row;
            return prop_ext_string_get(r);
        }
    }
    return PR_E_PROP;
}

int32_t prop_box_get(PROP_REQUEST *r) { return prop_masked_get(r, box_form_bit(box_of(r))); }
// No form bit is passed, since the row was already chosen by the get; a get has to come first on
// the same request.
int32_t prop_box_set(PROP_REQUEST *r) { return prop_masked_set(r); }
