/*
 * shrink.cpp - shrinking the current screen to its contents: arrays keep
 * the occurrences that hold data, empty grids go, and the screen rows and
 * columns freed by that are removed.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "dispstate.h"
#include "korv/wsrequests.h"
#include "korv/display.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/paint.h"
#include "korv/foundation/smmem.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/display/window.h"
#include "korv/model/arrays.h"
#include "korv/model/groups.h"
#include "wininternal.h"
#include "winstack.h"

namespace {
// Bits that are combined per row and column. Only an entry of exactly FREED is removed; FREED with
// IN_USE makes 3 and stays, as does an untouched one.
enum : uint8_t { UNTOUCHED = 0, FREED = 1, IN_USE = 2 };
// Covers every index a uint8_t can hold, the width in which rows, columns and the screen's size
// are stored.
enum { MAP = 256 };

/* Record of the size-change request to a window system. */
struct SIZE_CHANGE {
    SCREEN_REC *screen;
    int32_t old_lines, old_columns, new_lines, new_columns;
};

// Working state of one shrink. widgets and keep are parallel: keep[i] belongs to widgets[i], so
// neither may be reordered alone. rows and cols collect the verdicts that decide which lines go at
// the end.
struct Shrink {
    SCREEN_REC *s = nullptr;
    uint8_t rows[MAP] = {};
    uint8_t cols[MAP] = {};
    std::vector<std::vector<bool>> used; /* cells that stay covered */
    std::vector<WIDGET_REC *> widgets;   /* at their first element, in field order */
    std::vector<int> keep;               /* elements each widget keeps */
    WIDGET_REC *default_widget = nullptr; /* the default button's widget, null when it goes */
    WIDGET_REC *cancel_widget = nullptr;  /* the cancel button's widget, likewise */
};

// Button numbers are field numbers counted from 1, so number 3 is fields[2]. Zero, a number past
// the table and an empty slot all give null.
WIDGET_REC *button_widget(SCREEN_REC *s, int number)
{
    return number >= 1 && number <= s->field_count && s->fields[number - 1] ? s->fields[number - 1]->widget
                                                                            : nullptr;
}

/* Occurrences holding data. Widgets that are no arrays keep what they
 * have. */
SYNC_REC *sync_of(WIDGET_REC *w)
{
    ARRAY_INFO *info = widget_array(w);
    return info ? info->sync_group : nullptr;
}

int occurrences_own(WIDGET_REC *w)
{
    if (widget_max_occurrences(w) <= 1 && w->elem_count <= 1)
        return w->elem_count;
    /* Counted in the array's data, which may lie past its onscreen rows. */
    return std::clamp(widget_num_occurs(w), 0, static_cast<int>(w->elem_count));
}

/* The maximum over the widget's synchronised-scrolling group. */
int occurrences_used(Shrink &k, WIDGET_REC *w)
{
    int n = occurrences_own(w);
    if (SYNC_REC *g = sync_of(w))
        for (WIDGET_REC *o : k.widgets)
            if (o != w && sync_of(o) == g)
                n = std::max(n, std::min(occurrences_own(o), static_cast<int>(w->elem_count)));
    return n;
}

/* The widgets of a synchronised-scrolling group keep the smallest non-zero
 * count of the group. */
void sync_groups_equalise(Shrink &k)
{
    for (size_t i = 0; i < k.widgets.size(); ++i) {
        SYNC_REC *g = sync_of(k.widgets[i]);
        if (!g)
            continue;
        // Zero stands for no count found yet. Members at 0 are passed over both here and when
        // writing, so counts 3, 0, 2 become 2, 0, 2 and a widget that goes does not pull the
        // others down.
        int least = 0;
        for (size_t j = 0; j < k.widgets.size(); ++j)
            if (sync_of(k.widgets[j]) == g && k.keep[j] > 0 && (least == 0 || k.keep[j] < least))
                least = k.keep[j];
        for (size_t j = 0; j < k.widgets.size(); ++j)
            if (sync_of(k.widgets[j]) == g && k.keep[j] > 0)
                k.keep[j] = least;
    }
}

// Marks a rectangle with both corners included, cut to the screen; a rectangle with its ends
// reversed marks nothing.
void cover(Shrink &k, int r0, int c0, int r1, int c1)
{
    for (int r = std::max(r0, 0); r <= r1 && r < k.s->lines; ++r)
        for (int c = std::max(c0, 0); c <= c1 && c < k.s->columns; ++c)
            k.used[r][c] = true;
}

// Records every cell that will still show something. It relies on dropped grids being unlinked and
// their members' counts set to 0 beforehand, or they would hold on to their own area.
void occupancy(Shrink &k)
{
    SCREEN_REC *s = k.s;
    k.used.assign(s->lines, std::vector<bool>(s->columns, false));
    for (size_t i = 0; i < k.widgets.size(); ++i) {
        WIDGET_REC *w = k.widgets[i];
        for (int j = 0; j < k.keep[i]; ++j)
            cover(k, w->elements[j].row, w->elements[j].column, w->elements[j].row,
                  w->elements[j].column + w->elem_length - 1);
    }
    for (REGION_REC *r = s->regions; r; r = r->next)
        cover(k, r->row, r->column, r->row, r->column + r->length - 1);
    // Only a box's four edges are covered, so empty rows and columns inside it can still be
    // removed.
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        cover(k, b->top, b->left, b->top, b->right);
        cover(k, b->bottom, b->left, b->bottom, b->right);
        cover(k, b->top, b->left, b->bottom, b->left);
        cover(k, b->top, b->right, b->bottom, b->right);
    }
}

// Answers false outside the screen, which lets mark_freed look at the columns on both sides of an
// edge column.
bool cell_used(Shrink &k, int r, int c)
{
    return r >= 0 && c >= 0 && r < k.s->lines && c < k.s->columns && k.used[r][c];
}

// Rows and columns are marked independently, so a range that is empty in one direction still frees
// the other. Each freed line is then checked over the whole screen and kept if anything else needs
// it.
void mark_freed(Shrink &k, int r0, int c0, int r1, int c1)
{
    SCREEN_REC *s = k.s;
    for (int r = std::max(r0, 0); r <= r1 && r < s->lines; ++r) {
        k.rows[r] |= FREED;
        if (k.rows[r] & IN_USE)
            continue;
        for (int c = 0; c < s->columns; ++c)
            if (cell_used(k, r, c)) {
                // The column of the cell found is kept along with the row, so the cell that saved
                // the row cannot lose its column.
                k.rows[r] |= IN_USE;
                k.cols[c] |= IN_USE;
                break;
            }
    }
    for (int c = std::max(c0, 0); c <= c1 && c < s->columns; ++c) {
        k.cols[c] |= FREED;
        if (k.cols[c] & IN_USE)
            continue;
        for (int r = 0; r < s->lines; ++r)
            if (cell_used(k, r, c) || (cell_used(k, r, c - 1) && cell_used(k, r, c + 1))) {
                k.cols[c] |= IN_USE;
                k.rows[r] |= IN_USE;
                break;
            }
    }
}

// Marks the rows and the columns of a rectangle, cut to the map and not to the screen. IN_USE is
// never cleared again, so the order of later frees does not matter.
void mark_used(Shrink &k, int r0, int c0, int r1, int c1)
{
    for (int r = std::max(r0, 0); r <= r1 && r < MAP; ++r)
        k.rows[r] |= IN_USE;
    for (int c = std::max(c0, 0); c <= c1 && c < MAP; ++c)
        k.cols[c] |= IN_USE;
}

/* Drops an empty grid box and its member widgets; answers its rectangle. */
void grid_drop(Shrink &k, BOX_REC *grid, const GRID_VIEW &v)
{
    SCREEN_REC *s = k.s;
    // The members' counts go to 0, which makes fields_rebuild delete them later. A grid whose view
    // is unknown has no columns here, and its widgets are left alone.
    for (int i = 0; i < v.columns; ++i)
        for (size_t j = 0; j < k.widgets.size(); ++j)
            if (k.widgets[j] == v.member[i])
                k.keep[j] = 0;
    for (BOX_REC **link = &s->boxes; *link; link = &(*link)->next)
        if (*link == grid) {
            *link = grid->next;
            break;
        }
}

// Removes elements from the end only where their row or column really goes, never below n. With n
// = 2, elements on rows 4 to 8 and only rows 7 and 8 freed, three remain: the one on row 6 is
// empty but its row stays.
int kept_elements(Shrink &k, WIDGET_REC *w, int n)
{
    int by_rows = w->elem_count, by_cols = w->elem_count;
    for (int r = k.s->lines - 1; r >= 0; --r)
        if (k.rows[r] == FREED)
            while (by_rows > n && w->elements[by_rows - 1].row >= r)
                --by_rows;
    for (int c = k.s->columns - 1; c >= 0; --c)
        if (k.cols[c] == FREED)
            while (by_cols > n && w->elements[by_cols - 1].column + w->elem_length - 1 >= c)
                --by_cols;
    return std::min(by_rows, by_cols);
}

/* The field table rebuilt from what stays, numbered 1..n. */
void fields_rebuild(Shrink &k)
{
    SCREEN_REC *s = k.s;
    std::vector<FIELD_REC *> kept;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        if (!e)
            continue;
        WIDGET_REC *w = e->widget;
        // A widget missing from the list gives j equal to the size, and its fields are then all
        // kept.
        size_t j = std::find(k.widgets.begin(), k.widgets.end(), w) - k.widgets.begin();
        // The pointer difference is the element's index in its widget; elements from keep[j] on
        // are dropped.
        if (j < k.widgets.size() && e - w->elements >= k.keep[j])
            continue;
        kept.push_back(e);
    }
    for (size_t j = 0; j < k.widgets.size(); ++j) {
        WIDGET_REC *w = k.widgets[j];
        if (k.keep[j] >= w->elem_count)
            continue;
        for (int i = k.keep[j]; i < w->elem_count; ++i) {
            sm_ffree(w->elements[i].text);
            w->elements[i].text = nullptr;
        }
        // A widget that keeps nothing is deleted. The button pointers are cleared first, since
        // they are used again below to find the new numbers.
        if (k.keep[j] == 0) {
            if (k.default_widget == w)
                k.default_widget = nullptr;
            if (k.cancel_widget == w)
                k.cancel_widget = nullptr;
            w->elem_count = 0;
            widget_free_core(w);
        } else {
            // The count is lowered before the window system is asked to rebuild the widget, so it
            // sees the new size.
            w->elem_count = static_cast<uint8_t>(k.keep[j]);
            if (ws_hook_on())
                ws_request(WSR_WIDGET_REBUILD, 0, w);
            if (SYNC_REC *g = sync_of(w))
                g->rows = k.keep[j];
        }
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        s->fields[i] = kept[i];
        // Field numbers start at 1, one above the table index.
        kept[i]->field_no = static_cast<int32_t>(i + 1);
    }
    s->field_count = static_cast<int32_t>(kept.size());
    if (s->field_count == 0) {
        sm_ffree(s->fields);
        s->fields = nullptr;
    }
    /* The buttons keep their widgets under their new numbers. */
    s->default_button = k.default_widget ? widget_fldno(k.default_widget) : 0;
    // Looked up only after the renumbering above. The name index and the groups come last, as they
    // are built from the finished table.
    s->cancel_button = k.cancel_widget ? widget_fldno(k.cancel_widget) : 0;
    screen_name_index_build(s);
    screen_groups_rebuild(s);
}

/* The window system forgets the objects of rows that go below kept rows. */
void removed_rows_tell(Shrink &k)
{
    // Compares old coordinates with the row map, so it must run before rows_and_columns_remove,
    // and after fields_rebuild, which leaves no empty slots in the table.
    SCREEN_REC *s = k.s;
    bool kept_above = false;
    for (int r = 0; r < s->lines; ++r) {
        if (k.rows[r] != FREED) {
            kept_above = true;
            continue;
        }
        if (!kept_above)
            continue;
        for (BOX_REC *b = s->boxes; b; b = b->next)
            if (b->top == r || b->bottom == r)
                ws_request(WSR_GROUP_MOVE, 0, b);
        for (REGION_REC *g = s->regions; g; g = g->next)
            if (g->row == r)
                ws_request(WSR_LABEL_MOVE, 0, g);
        for (int i = 0; i < s->field_count; ++i)
            if (s->fields[i]->row == r)
                ws_request(WSR_GROUP_MOVE, 0, s->fields[i]);
    }
}

/* New index of every old row or column; -1 for a dropped one. */
int remap(const uint8_t *map, int count, int *to)
{
    // Kept lines are numbered without gaps: the map 2, 1, 3, 1, 0 gives 0, -1, 1, -1, 2 and the
    // count 3.
    int n = 0;
    for (int i = 0; i < count; ++i)
        to[i] = map[i] == FREED ? -1 : n++;
    return n;
}

// Moves everything that stays to its new coordinates, then sets the new size.
void rows_and_columns_remove(Shrink &k)
{
    SCREEN_REC *s = k.s;
    int row_to[MAP], col_to[MAP];
    int lines = remap(k.rows, s->lines, row_to);
    int columns = remap(k.cols, s->columns, col_to);
    // An index outside the screen, or one whose line was dropped, comes back unchanged.
    auto row = [&](int r) { return r >= 0 && r < s->lines && row_to[r] >= 0 ? row_to[r] : r; };
    auto col = [&](int c) { return c >= 0 && c < s->columns && col_to[c] >= 0 ? col_to[c] : c; };
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        e->row = static_cast<uint8_t>(row(e->row));
        e->column = static_cast<uint8_t>(col(e->column));
    }
    for (REGION_REC *r = s->regions; r; r = r->next) {
        r->row = static_cast<uint8_t>(row(r->row));
        r->column = static_cast<uint8_t>(col(r->column));
    }
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        b->top = static_cast<uint8_t>(row(b->top));
        b->bottom = static_cast<uint8_t>(row(b->bottom));
        b->left = static_cast<uint8_t>(col(b->left));
        b->right = static_cast<uint8_t>(col(b->right));
    }
    if (s->cursor_line != 255) {
        int dropped = 0;
        for (int r = 0; r < s->cursor_line && r < s->lines; ++r)
            dropped += row_to[r] < 0;
        s->cursor_line = static_cast<uint8_t>(s->cursor_line - dropped);
    }
    // The size is set last because the lambdas and the cursor loop above still test against the
    // old one. It does not go below one row and one column.
    s->lines = static_cast<uint8_t>(std::max(lines, 1));
    s->columns = static_cast<uint8_t>(std::max(columns, 1));
}
} // namespace

// Works in fixed phases: count the data, fit or drop the grids, record the covered cells, mark
// rows and columns as freed or used, settle each widget's count, rebuild the field table, and only
// then move the coordinates. All marking uses the old coordinates. Answers -1 when there is no
// window.
extern "C" int sm_shrink_to_fit(void)
{
    SCREEN_REC *s = stack_top();
    if (!s)
        return -1;
    int old_lines = s->lines, old_columns = s->columns;
    Shrink k;
    k.s = s;
    // The buttons are remembered as widgets because their field numbers change when the table is
    // rebuilt.
    k.default_widget = button_widget(s, s->default_button);
    k.cancel_widget = button_widget(s, s->cancel_button);
    if (auto exit = display_cells().field_exit_to_container)
        exit();
    sm_inval_window(s);
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        if (e && e == &e->widget->elements[0]) {
            k.widgets.push_back(e->widget);
            k.keep.push_back(0);
        }
    }
    // A second pass, since occurrences_used looks through the complete widget list for partners in
    // the same scrolling group.
    for (size_t i = 0; i < k.widgets.size(); ++i)
        k.keep[i] = occurrences_used(k, k.widgets[i]);
    /* Grids: one with data fits its data, an empty one goes with its area. */
    std::vector<std::pair<BOX_REC *, GRID_VIEW>> dropped;
    struct Resized {
        BOX_REC *grid;
        int old_bottom, old_right;
    };
    std::vector<Resized> resized;
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        if (!(b->box_flags & BOX_GRID))
            continue;
        GRID_VIEW v{};
        auto view = grid_view_cell();
        bool known = view && view(b, &v);
        WIDGET_REC *first = known && v.columns > 0 ? v.member[0] : nullptr;
        int n = first ? occurrences_used(k, first) : 0;
        // A grid without a view or a first member is handled like an empty one.
        if (!first || n == 0) {
            dropped.push_back({b, v});
            continue;
        }
        // Starts at -1 because there is one separator fewer than columns: widths 5 and 8 give -1 +
        // 6 + 9 = 14.
        int width = -1;
        for (int i = 0; i < v.columns; ++i)
            width += v.width[i] + 1;
        // The old edges are saved before the fit, which may move them; the difference is the area
        // freed later.
        Resized r{b, b->bottom, b->right};
        if (auto fit = display_cells().grid_fit; fit && fit(b, n, width))
            resized.push_back(r);
    }
    display_stack_changed();
    SCREEN_REC *saved_field_screen = s;
    FIELD_REC *current = s->cur_field;
    // No field is current while elements are being deleted. It is restored near the end if its
    // element survives.
    s->cur_field = nullptr;
    for (auto &[grid, v] : dropped)
        grid_drop(k, grid, v);
    occupancy(k);
    for (auto &[grid, v] : dropped) {
        // The rectangle is read here, so the box can be freed only after this call.
        mark_freed(k, grid->top, grid->left, grid->bottom, grid->right);
        box_free_core(grid);
    }
    for (const Resized &r : resized) {
        mark_used(k, r.grid->top, r.grid->left, r.grid->bottom, r.grid->right);
        if (r.grid->bottom < r.old_bottom)
            mark_freed(k, r.grid->bottom + 1, r.grid->left, r.old_bottom, r.grid->left - 1);
        if (r.grid->right < r.old_right)
            mark_freed(k, r.grid->top, r.grid->right + 1, r.grid->top - 1, r.old_right);
    }
    // These two calls keep the first and last row and column, whatever was freed there.
    mark_used(k, 0, 0, 0, 0);
    mark_used(k, s->lines - 1, s->columns - 1, s->lines - 1, s->columns - 1);
    for (size_t i = 0; i < k.widgets.size(); ++i) {
        WIDGET_REC *w = k.widgets[i];
        int n = std::min(k.keep[i], static_cast<int>(w->elem_count));
        FIELD_REC *f = &w->elements[0], *l = &w->elements[w->elem_count - 1];
        int len = w->elem_length;
        if (n > 0) {
            FIELD_REC *en = &w->elements[n - 1];
            mark_used(k, f->row, f->column, en->row, en->column + len - 1);
            if (n < w->elem_count)
                mark_freed(k, en->row + 1, en->column + len, l->row, l->column + len - 1);
        } else {
            mark_freed(k, f->row, f->column, l->row, l->column + len - 1);
        }
    }
    // Must wait until every widget and grid has made its marks, because a row freed by one may
    // still be held by another.
    for (size_t i = 0; i < k.widgets.size(); ++i)
        if (k.keep[i] < k.widgets[i]->elem_count)
            k.keep[i] = kept_elements(k, k.widgets[i], k.keep[i]);
    // The step above can leave different counts within one scrolling group.
    sync_groups_equalise(k);
    // Decided before fields_rebuild, while the current field and its widget can still be compared.
    bool current_stays = false;
    for (size_t i = 0; i < k.widgets.size(); ++i)
        if (current && current->widget == k.widgets[i] && current - k.widgets[i]->elements < k.keep[i])
            current_stays = true;
    fields_rebuild(k);
    if (ws_hook_on())
        removed_rows_tell(k);
    rows_and_columns_remove(k);
    viewport_reapply(s);
    saved_field_screen->cur_field = current_stays ? current : nullptr;
    s->flags |= uint32_t{SF_FULL_REFRESH} | uint32_t{SF_CURSOR_MOVED};
    int answer = 0;
    if (auto marks = display_cells().group_marks_refresh)
        answer = marks(s);
    // With a window system its reply replaces the answer of the group marks. The record is a local
    // variable holding the old and new size, so it is valid only during the request.
    if (ws_hook_on()) {
        platform_props_clear(s);
        SIZE_CHANGE record{s, old_lines, old_columns, s->lines, s->columns};
        answer = ws_request(WSR_SCREEN_REPAINT, 0, &record);
    }
    return answer;
}
