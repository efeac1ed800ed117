/*
 * gridprops.cpp - the settings rows of grids in the group-widget entry:
 * range checks, the change kept whole or undone when the frame no longer
 * fits, and the resize, layout or synchronised-group step each one needs.
 */
#include <cstring>

#include "answers.h"
#include "builtin.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/props/grid.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "deckprops.h"
#include "gridprops.h"
#include "screenswitch.h"

namespace {

// Each id has a row in grid_settings and a case in prop_grid_get. An id that needs checking or
// storing also has a case in range_check or store.
enum {
    P_FOCUS_PROTECTION = 53, P_NO_VALIDATION = 92, P_LENGTH = 104, P_HOR_SCROLL_BAR = 107, P_ONSCREEN_ROWS = 112,
    P_MAX_OCCURRENCES = 114, P_NUM_OCCURRENCES = 115, P_SCROLL_INCREMENT = 116, P_VERT_SCROLL_BAR = 117,
    P_CIRCULAR = 118, P_ONSCREEN_COLUMNS = 121, P_ROW_SEPARATORS = 135, P_COLUMN_SEPARATORS = 136,
    P_ROW_TITLES = 137, P_COLUMN_TITLES = 138, P_FROZEN_COLUMNS = 139, P_STRIPE_CURRENT_ROW = 140,
    P_COLUMN_MOVE_RESIZE = 141, P_GRID_CURRENT_OCC = 142,
};

/* Limits of the frame: with a window system, and the widest layout. */
constexpr int PLATFORM_LIMIT = 252;
constexpr int PLATFORM_ROWS = 252;
constexpr int PLATFORM_COLUMNS = 250;

/* Window-system request 3081 {4, grid} with code 4: the grid changed. */
enum { PROPERTY_GRID = 4, OBJ_KIND_BOX = 4 };

// Handed to the window-system hook by address from a local variable, so it lasts only for the
// call.
struct PROPERTY_NOTICE {
    int32_t kind;
    void *object;
};

BOX_REC *grid_of(const PROP_REQUEST *r) { return static_cast<BOX_REC *>(r->object); }
bool ws_present() { return foundation_cells().ws_hook != nullptr; }

// Finds the largest occurrence count among the columns, hidden or not. The walk ends at the first
// position without a widget, so columns of 5, 8 and 3 occurrences give 8 and an empty grid gives
// 0.
int32_t most_occurrences(BOX_REC *grid)
{
    ScreenSwitch on(grid->h.owner);
    int most = 0;
    for (int n = 1; WIDGET_REC *w = grid_column_at(grid, n); ++n) {
        int k = widget_num_occurs(w);
        if (k > most)
            most = k;
    }
    return most;
}

// Returns 0 when the new value may be stored. It must run before store, which writes without
// checking. An upper limit of -1 stands for no limit, and properties without a case here pass
// unchecked.
int32_t range_check(PROP_REQUEST *r, BOX_REC *b, const GRID_EXT *g)
{
    const SCREEN_REC *s = b->h.owner;
    // A grid that is on no screen counts as 0 lines and 0 columns, so the null owner is not read.
    int lines = s ? s->lines : 0, columns = s ? s->columns : 0;
    switch (r->prop_id) {
    // On an 80-column screen without a window system, a grid at left 10 may be at most 80 - 2 - 10
    // = 68 wide; with a window system the limit is 250 - 10 = 240.
    case P_LENGTH: return sm_prop_range_check(r, 1, (ws_present() ? PLATFORM_COLUMNS : columns - 2) - b->left);
    case P_ONSCREEN_ROWS: {
        int most;
        // The group's limit comes first, because the row count of a grouped grid is set through
        // the group in sync_step. Otherwise, without a window system, the frame and the titles are
        // taken off: 24 lines and top 2 leave 20 rows, or 18 with column titles and row
        // separators.
        if (SYNC_REC *group = grid_sync_group(b))
            most = sync_group_min_capacity(group);
        else if (ws_present())
            most = PLATFORM_ROWS;
        else
            most = lines - b->top - 2 - (g->column_titles ? 1 + g->row_separators : 0);
        return sm_prop_range_check(r, 1, most);
    }
    // A 0 skips the check because store turns it into GRID_UNBOUNDED. Any other maximum must cover
    // at least the rows on screen.
    case P_MAX_OCCURRENCES: return r->int_value ? sm_prop_range_check(r, g->rows, -1) : 0;
    case P_SCROLL_INCREMENT:
        // The step must stay below the maximum: with 10 occurrences it may be 1 to 9, and an
        // unbounded grid has no upper limit.
        return sm_prop_range_check(r, 1, g->max_occ == GRID_UNBOUNDED ? -1 : g->max_occ - 1);
    case P_ONSCREEN_COLUMNS: return sm_prop_range_check(r, 0, grid_column_count(b));
    case P_ROW_TITLES: return sm_prop_range_check(r, 0, 2);
    case P_COLUMN_TITLES: return sm_prop_range_check(r, 0, 3);
    case P_FROZEN_COLUMNS: return sm_prop_range_check(r, 0, grid_data_column_count(b));
    default: return 0;
    }
}

/* Width of the first n visible data columns with the row-title area. */
int columns_width(const GRID_EXT *g, int n)
{
    // The title area and each column add one cell for the separator after them, and the return
    // takes the last one off. Columns of 10 and 5 give 11 + 6 - 1 = 16, and a title area of 3
    // makes that 20.
    int width = g->row_titles ? g->title_width + 1 : 0;
    bool first = true;
    for (GRID_COLUMN *c = g->columns; c && n > 0; c = c->next, first = false) {
        // Skipped columns use up none of n. With row_titles at 2 the first column in the list is
        // left out too, and "first" is cleared after that column even if it was hidden.
        if (grid_column_hidden(c->widget) || (first && g->row_titles == 2))
            continue;
        width += c->widget->elem_length + 1;
        --n;
    }
    // Without titles and without a counted column this gives -1, which store must not take as a
    // width.
    return width - 1;
}

/* What a set does once the value is stored. */
enum Effect { REPAINT, LAYOUT, RESIZE, SYNC };

// The plan that store hands to prop_grid_set. The height and width marks ask for the frame check,
// place for moving the columns, and a hook_code other than 0 for a window-system notice. The sync
// pair matters only for SYNC, the new sizes only for RESIZE.
struct Change {
    bool height = false, width = false, place = false;
    int hook_code = 0;
    Effect effect = REPAINT;
    int sync_code = 0, sync_value = 0;
    int new_rows = 0, new_width = 0;
};

// Puts the first element of each column just inside the frame, below the titles. With top 4 the
// data starts at row 5, at 6 with column titles, and at 7 when row separators are on as well. All
// columns get the same row and the same left column.
void grid_place_columns(BOX_REC *b, const GRID_EXT *g)
{
    int row = !g->column_titles ? b->top + 1 : b->top + (g->row_separators ? 3 : 2);
    int column = b->left + 1;
    for (GRID_COLUMN *c = g->columns; c; c = c->next) {
        const FIELD_REC &first = c->widget->elements[0];
        if (first.row != row)
            widget_field_modify(c->widget, FD_LINE, row);
        if (first.column != column)
            widget_field_modify(c->widget, FD_COLM, column);
    }
    // One rebuild after the loop covers all the moved columns. A grid without columns or without a
    // screen has no fields to put in order.
    if (g->columns && b->h.owner)
        screen_fields_rebuild(b->h.owner);
}

/* Stores the value and says what follows. */
Change store(PROP_REQUEST *r, GRID_EXT *g)
{
    Change c;
    // Starting from the present sizes lets a change that only moves the titles go through RESIZE
    // with rows and width as they were.
    c.new_rows = g->rows;
    c.new_width = g->width;
    int v = r->int_value;
    uint8_t yes = v ? 1 : 0;
    switch (r->prop_id) {
    case P_FOCUS_PROTECTION: g->focus_protection = yes; break;
    case P_NO_VALIDATION: g->no_validation = yes; break;
    case P_LENGTH:
        // The width goes into the record now so that frame_fits measures the new frame;
        // prop_grid_set puts the old one back before the resize.
        g->width = v;
        c.width = true, c.effect = RESIZE, c.new_width = v;
        break;
    case P_HOR_SCROLL_BAR: g->hor_scroll_bar = yes, c.height = true; break;
    case P_VERT_SCROLL_BAR: g->vert_scroll_bar = yes, c.width = true; break;
    // The four SYNC settings are not written to g here. sync_step brings them to the group or to
    // the grid, so the group's other members are not passed by.
    case P_ONSCREEN_ROWS: c.effect = SYNC, c.sync_code = SYNC_SET_ROWS, c.sync_value = v; break;
    case P_MAX_OCCURRENCES:
        c.effect = SYNC, c.sync_code = SYNC_SET_MAXIMUM, c.sync_value = v ? v : GRID_UNBOUNDED;
        break;
    case P_SCROLL_INCREMENT: c.effect = SYNC, c.sync_code = SYNC_SET_INCREMENT, c.sync_value = v; break;
    case P_CIRCULAR: c.effect = SYNC, c.sync_code = SYNC_SET_CIRCULAR, c.sync_value = yes; break;
    case P_ONSCREEN_COLUMNS:
        g->onscreen_columns = v;
        if (v > 0) {
            int width = columns_width(g, v);
            // A result that is not positive, as for a grid without columns, leaves the width
            // alone; then only the count is stored and the box repainted. A count of 0 does the
            // same.
            if (width > 0) {
                g->width = width;
                c.width = true, c.effect = RESIZE, c.new_width = width;
            }
        }
        break;
    case P_ROW_SEPARATORS:
    case P_COLUMN_TITLES:
        if (r->prop_id == P_ROW_SEPARATORS)
            g->row_separators = yes;
        else
            g->column_titles = v;
        // Titles and row separators shift the first data row, so the columns are placed anew
        // before the resize.
        c.height = true, c.place = true, c.effect = RESIZE;
        break;
    case P_COLUMN_SEPARATORS: g->column_separators = yes, c.width = true; break;
    case P_ROW_TITLES: g->row_titles = v, c.width = true, c.effect = LAYOUT; break;
    // The frame keeps its size here, so there is no fit check, but the window system still has to
    // be told.
    case P_FROZEN_COLUMNS: g->frozen = v, c.effect = LAYOUT, c.hook_code = PROPERTY_GRID; break;
    case P_STRIPE_CURRENT_ROW: g->stripe_current_row = yes, c.hook_code = PROPERTY_GRID; break;
    case P_COLUMN_MOVE_RESIZE: g->column_move_resize = yes, c.hook_code = PROPERTY_GRID; break;
    default: break; /* num_occurrences and grid_current_occ only repaint */
    }
    // A change of either size is news for the window system, so the single cases above need not
    // set the code themselves.
    if (c.height || c.width)
        c.hook_code = PROPERTY_GRID;
    return c;
}

// Measures the grid from the settings already stored, so it must run after store. The limits are
// exclusive: on a 24-line screen without a window system the last row may be 23 at most. With
// neither a screen nor a window system the limit is 0.
bool frame_fits(BOX_REC *b)
{
    int last_row = 0, last_column = 0;
    grid_extent(b, &last_row, &last_column);
    const SCREEN_REC *s = b->h.owner;
    int row_limit = ws_present() ? PLATFORM_LIMIT : (s ? int(s->lines) : 0);
    int column_limit = ws_present() ? PLATFORM_LIMIT : (s ? int(s->columns) : 0);
    return last_row < row_limit && last_column < column_limit;
}

int32_t sync_step(BOX_REC *b, GRID_EXT *g, const Change &c)
{
    // A grouped grid changes through its group, and the group's refusal is reported as a bad
    // value.
    if (SYNC_REC *group = grid_sync_group(b))
        return sync_group_set(group, c.sync_code, c.sync_value) ? PR_E_PROP_VAL : 0;
    // A grid on its own borrows a temporary group record. It is filled with all the present
    // settings first, because grid_apply_sync_settings takes a whole record and the settings not
    // being changed would otherwise arrive as zeros.
    SYNC_REC scratch{};
    scratch.rows = g->rows;
    scratch.maximum = g->max_occ;
    scratch.increment = g->scroll_inc;
    scratch.flags = g->circular ? SYNC_FLAG_CIRCULAR : 0u;
    switch (c.sync_code) {
    case SYNC_SET_ROWS: scratch.rows = c.sync_value; break;
    case SYNC_SET_MAXIMUM: scratch.maximum = c.sync_value; break;
    case SYNC_SET_INCREMENT: scratch.increment = c.sync_value; break;
    // SYNC_SET_CIRCULAR is the one code left that store pairs with SYNC.
    default: scratch.flags = c.sync_value ? SYNC_FLAG_CIRCULAR : 0u; break;
    }
    grid_apply_sync_settings(b, &scratch);
    return 0;
}

} // namespace

int32_t prop_grid_get(PROP_REQUEST *r)
{
    BOX_REC *b = grid_of(r);
    // The grid flag alone is not enough: a box that also has one of the other form flags is no
    // grid here.
    if (!(b->box_flags & BX_GRID) || (b->box_flags & (BX_VERTICAL | BX_BOX | BX_LAYOUT)))
        return PR_E_PROP;
    GRID_EXT *g = grid_ext_of(b);
    if (!g)
        return PR_E_OBJ_TYPE;
    const int32_t B = PROP_T_BOOL, I = PROP_T_INT;
    switch (r->prop_id) {
    case P_ONSCREEN_ROWS: return prop_answer(r, g->rows, I);
    case P_ONSCREEN_COLUMNS:
        /* an odd answer: the set is always made */
        prop_answer(r, g->onscreen_columns, I);
        return 1;
    case P_LENGTH: return prop_answer(r, g->width, I);
    case P_HOR_SCROLL_BAR: return prop_answer(r, g->hor_scroll_bar, B);
    case P_MAX_OCCURRENCES: return prop_answer(r, g->max_occ, I);
    case P_SCROLL_INCREMENT: return prop_answer(r, g->scroll_inc, I);
    case P_VERT_SCROLL_BAR: return prop_answer(r, g->vert_scroll_bar, B);
    case P_CIRCULAR: return prop_answer(r, g->circular, B);
    case P_FOCUS_PROTECTION: return prop_answer(r, g->focus_protection, B);
    case P_NO_VALIDATION: return prop_answer(r, g->no_validation, B);
    case P_ROW_SEPARATORS: return prop_answer(r, g->row_separators, B);
    case P_COLUMN_SEPARATORS: return prop_answer(r, g->column_separators, B);
    case P_ROW_TITLES: return prop_answer(r, g->row_titles, I);
    case P_COLUMN_TITLES: return prop_answer(r, g->column_titles, I);
    case P_FROZEN_COLUMNS: return prop_answer(r, g->frozen, I);
    case P_STRIPE_CURRENT_ROW: return prop_answer(r, g->stripe_current_row, B);
    case P_COLUMN_MOVE_RESIZE: return prop_answer(r, g->column_move_resize, B);
    case P_GRID_CURRENT_OCC: return prop_answer(r, g->current_occ, I);
    case P_NUM_OCCURRENCES:
        // Ahead of a set the columns are not counted. The return of 1 lets the set run, as for
        // P_ONSCREEN_COLUMNS.
        if (r->flags & PROP_F_SETTING) {
            prop_answer(r, 1, PROP_T_OBJID);
            return 1;
        }
        return prop_answer(r, most_occurrences(b), I);
    default: return PR_E_PROP;
    }
}

int32_t prop_grid_set(PROP_REQUEST *r)
{
    BOX_REC *b = grid_of(r);
    GRID_EXT *g = grid_ext_of(b);
    if (!g)
        return PR_E_OBJ_TYPE;
    if (int32_t rc = range_check(r, b, g))
        return rc;
    GRID_EXT saved;
    // The whole record is copied because store may write to any of several members; one copy back
    // then undoes whichever it was. The column list is shared with the copy, which is fine as
    // store does not alter the list.
    std::memcpy(&saved, g, sizeof saved);
    Change c = store(r, g);
    // The fit can be measured only with the new value in place. When it fails, the old record goes
    // back before the window system, the columns or the screen have seen the change.
    if ((c.width || (c.height && r->prop_id != P_ONSCREEN_ROWS)) && !frame_fits(b)) {
        std::memcpy(g, &saved, sizeof saved);
        return PR_E_BEYOND_SCREEN;
    }
    if (c.hook_code && ws_present()) {
        PROPERTY_NOTICE notice{OBJ_KIND_BOX, b};
        foundation_cells().ws_hook(WSR_PROPERTY_CHANGED, c.hook_code, &notice);
    }
    // The columns move before the resize below, so that it works with their new rows.
    if (c.place)
        grid_place_columns(b, g);
    switch (c.effect) {
    case REPAINT: box_repaint(b); return 0;
    case LAYOUT: grid_layout_columns(b); return 0;
    case RESIZE:
        /* the resize sees the change only from the old sizes */
        g->rows = saved.rows;
        g->width = saved.width;
        // For a width going from 20 to 30, g->width is back at 20 here and the call asks for 30.
        return grid_resize(b, c.new_rows, c.new_width) ? PR_E_ERROR : 0;
    default: return sync_step(b, g, c);
    }
}

/* member of a grid (columns from 1, hidden ones counted) or of a deck. */
int32_t prop_box_member_get(PROP_REQUEST *r)
{
    BOX_REC *b = grid_of(r);
    // Every box that is not a plain grid is left to the tab-deck answer.
    if (!(b->box_flags & BX_GRID) || (b->box_flags & (BX_VERTICAL | BX_BOX | BX_LAYOUT)))
        return prop_deck_get(r);
    WIDGET_REC *w = grid_column_at(b, r->element);
    return w ? sm_prop_return_objid(r, OBJ_WIDGET, w) : PR_E_PROP_ITEM;
}

/* The group of the first column, as that column's own row answers it. */
int32_t prop_grid_sync_get(PROP_REQUEST *r)
{
    if (r->flags & PROP_F_SETTING) {
        prop_answer(r, 1, PROP_T_OBJID);
        return 1;
    }
    WIDGET_REC *first = grid_column_at(grid_of(r), 1);
    if (!first)
        return PR_E_PROP;
    // prop_link_get takes its widget from the request, so the request points at the first column
    // for the call and back at the grid afterwards. One column can speak for the grid because
    // prop_grid_sync_set adds them all to the same group.
    void *grid = r->object;
    r->object = first;
    int32_t rc = prop_link_get(r);
    r->object = grid;
    return rc;
}

int32_t prop_grid_sync_set(PROP_REQUEST *r)
{
    BOX_REC *b = grid_of(r);
    // An id of 0 is not looked up and ends in PR_E_OBJID, so this property cannot take a grid out
    // of its group.
    OBJID_NODE *node = r->int_value ? sm_prop_objid_lookup(static_cast<int>(r->flags & PROP_F_SPACE), r->int_value)
                                    : nullptr;
    if (!node || node->kind != OBJ_SYNC)
        return PR_E_OBJID;
    auto *group = static_cast<SYNC_REC *>(node->object);
    if (group->h.owner != b->h.owner)
        return PR_E_BEYOND_SCREEN;
    // Tested before the first column is added, so an unsuitable grid is refused with its columns
    // untouched.
    if (!grid_sync_compatible(b, group))
        return PR_E_PROP_VAL;
    for (int n = 1; WIDGET_REC *w = grid_column_at(b, n); ++n)
        if (sync_group_add_array(group, w) != 0)
            return PR_E_PROP_VAL;
    return 0;
}

// The row with id 0 ends the list; new rows go before it.
const PROP_ROW_ID grid_settings[] = {
    {P_ONSCREEN_ROWS},       {P_ONSCREEN_COLUMNS},    {P_LENGTH},          {P_HOR_SCROLL_BAR},
    {P_MAX_OCCURRENCES},     {P_SCROLL_INCREMENT},    {P_VERT_SCROLL_BAR}, {P_CIRCULAR},
    {P_FOCUS_PROTECTION},    {P_NO_VALIDATION},       {P_ROW_SEPARATORS},  {P_COLUMN_SEPARATORS},
    {P_ROW_TITLES},          {P_COLUMN_TITLES},       {P_FROZEN_COLUMNS},  {P_STRIPE_CURRENT_ROW},
    {P_COLUMN_MOVE_RESIZE},  {P_GRID_CURRENT_OCC},    {P_NUM_OCCURRENCES}, {0},
};
