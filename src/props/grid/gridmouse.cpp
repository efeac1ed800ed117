/*
 * gridmouse.cpp - the mouse on a grid drawn on the character terminal:
 * the vertical and horizontal scroll bars, dragging a column border to
 * resize the column or a heading to move it, and a click on a heading,
 * which runs the column's click action. With a window system the window
 * system handles all of it.
 */
#include <cstdio>
#include <initializer_list>

#include "korv/display.h"
#include "korv/display/display.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/props.h"
#include "korv/props/grid.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"

namespace {

enum { ROW_TITLE_COLUMN = 2 };
enum { CLICK_SORT = 1, CLICK_CUSTOM = 10 };
enum { RESIZE = 0, MOVE = 1 };
enum { PR_COLUMN_CLICK_FUNC = 144, PR_COLUMN_CLICK_ACTION = 147 };
constexpr uint32_t SCR_DESIGN = 0x8000;
/* Screen flag: the screen is to be repainted. */
constexpr uint32_t SCR_REPAINT = 0x400000;
// Upper bound for a column's length when its border is dragged; grid_column_drag also keeps the
// length at 1 or more.
constexpr int MAX_LENGTH = 255;
/* Display columns a click call text may take: a name and an id. */
constexpr int CALL_TEXT = 160;

/* The second press of a double click: the mouse layer reports it with
   the button up and swallows its release, so it counts as a press and no
   drag waits for more. */
struct GridMouseState {
    // Set by grid_mouse_click only for the duration of one grid_mouse_press; event_now and
    // event_next read it.
    bool double_press = false;
};
GridMouseState &mouse_st()
{
    static GridMouseState s;
    return s;
}

/* The mouse as the real mouse layer reports it. */
int mouse_now(GRID_MOUSE *m)
{
    // Copies the published state into m. A press or release of either button counts, and the
    // "down" entry at index 2 is not read. Without a mouse state it returns -1 and leaves m
    // untouched.
    const MOUSE_STATE *p = mouse_state();
    if (!p)
        return -1;
    m->line = p->line;
    m->column = p->column;
    m->screen = p->screen;
    m->element = p->element;
    /* published: pressed 1, released 1, down 2, pressed 2, released 2 */
    m->pressed = p->buttons[0] || p->buttons[3];
    m->released = p->buttons[1] || p->buttons[4];
    return 0;
}

// Waits for the next mouse event. Other keys that arrive meanwhile are read and dropped, and a key
// value of 0 or less ends the wait with -1, which the drag loops take as the end of the drag.
int mouse_next(GRID_MOUSE *m)
{
    /* what the last event changed shows while the button is held */
    sm_flush();
    for (;;) {
        int key = sm_getkey();
        if (key <= 0)
            return -1;
        if (key == MOUS)
            return mouse_now(m);
    }
}

/* The event now and the next one, through the source, with the second
   press of a double click standing alone. */
int event_now(GRID_MOUSE *m)
{
    int rc = grid_mouse_source().now(m);
    if (rc == 0 && mouse_st().double_press) {
        m->pressed = true;
        m->released = false;
    }
    return rc;
}

// Returning -1 during a double press makes each drag loop stop before its first step, so the press
// acts as a plain click.
int event_next(GRID_MOUSE *m) { return mouse_st().double_press ? -1 : grid_mouse_source().next(m); }

SCREEN_REC *current() { return model().current_screen; }

int rel_line(const GRID_MOUSE &m, const SCREEN_REC *s) { return m.line - s->origin_line; }
int rel_column(const GRID_MOUSE &m, const SCREEN_REC *s) { return m.column - s->origin_column; }

bool designing(const SCREEN_REC *s) { return s && (s->flags & SCR_DESIGN); }

// Finds the n-th column, counted from 1, among those laid out with a width. Unlike
// grid_column_visible_at it counts the title column too, which is why grid_mouse_press uses it
// with numbers from col_map. An n below 1 gives nullptr.
GRID_COLUMN *shown_column(GRID_EXT *g, int n)
{
    for (GRID_COLUMN *c = g->columns; c; c = c->next)
        if (c->col_width && --n == 0)
            return c;
    return nullptr;
}

GRID_COLUMN *node_of(GRID_EXT *g, const WIDGET_REC *w)
{
    for (GRID_COLUMN *c = g->columns; c; c = c->next)
        if (c->widget == w)
            return c;
    return nullptr;
}

// With top at 4, data starts at row 5 without headings, at 6 below a heading, and at 7 when a
// separator row follows the heading.
int first_data_row(const BOX_REC *b, const GRID_EXT *g)
{
    if (!g->column_titles)
        return b->top + 1;
    return b->top + (g->row_separators ? 3 : 2);
}

/* The "*" marks that follow a dragged border or heading on the drag
   rows' first and last row; gone with the drag. */
constexpr int MARK_ATTRIBUTE = 135;
// Owns its regions and frees them in the destructor, so every way out of grid_column_drag removes
// the marks. Copying is deleted because two owners would free the same regions twice.
class DragMarks {
  public:
    explicit DragMarks(SCREEN_REC *s) : screen_(s) {}
    DragMarks(const DragMarks &) = delete;
    DragMarks &operator=(const DragMarks &) = delete;
    ~DragMarks()
    {
        for (int i = 0; i < count_; ++i)
            region_free(marks_[i]);
    }
    /* Two marks in one column, at the top and bottom drag rows. */
    void add(int top, int bottom, int column)
    {
        for (int line : {top, bottom}) {
            // Stops when the array is full, or when the column lies off the screen. A resize uses
            // one pair of marks and a move two pairs, which fills MAX.
            if (count_ == MAX || column < 0 || column >= screen_->columns)
                return;
            if (REGION_REC *r = region_new(screen_, line, column, 1, MARK_ATTRIBUTE, "*")) {
                r->generated = REGION_TEXT_AFTER; /* over the grid's cells */
                marks_[count_] = r;
                base_[count_++] = column;
            }
        }
    }
    bool made() const { return count_ > 0; }
    /* Every mark shifted from where it was made. */
    void follow(int delta)
    {
        for (int i = 0; i < count_; ++i) {
            // The shift is applied to the column where the mark was made, not to its last
            // position, so repeated calls do not add up. The result is held within the screen's
            // columns.
            int c = base_[i] + delta;
            c = c < 0 ? 0 : c >= screen_->columns ? screen_->columns - 1 : c;
            region_move(marks_[i], marks_[i]->row, c);
        }
    }

  private:
    static constexpr int MAX = 4;
    SCREEN_REC *screen_;
    REGION_REC *marks_[MAX] = {};
    int base_[MAX] = {};
    int count_ = 0;
};

// Walks the ring from a's array until it meets b's array, comes back to the start or finds a null
// link. A widget without an array shares a ring with nothing.
bool same_ring(WIDGET_REC *a, WIDGET_REC *b)
{
    ARRAY_INFO *x = a ? widget_array(a) : nullptr, *y = b ? widget_array(b) : nullptr;
    if (!x || !y)
        return false;
    for (ARRAY_INFO *i = x;; i = i->ring_next) {
        if (i == y)
            return true;
        if (i->ring_next == x || !i->ring_next)
            return false;
    }
}

} // namespace

// The pair of functions all grid mouse events come through. It is returned by reference, so a
// caller can assign another source, and event_now and event_next look it up at every call.
GridMouseSource &grid_mouse_source()
{
    static GridMouseSource source{mouse_now, mouse_next};
    return source;
}

void grid_mouse_source_reset() { grid_mouse_source() = GridMouseSource{mouse_now, mouse_next}; }

// Handles an event on the vertical bar: the end rows scroll by one, the rows between them by a
// page, and the thumb can be dragged. The first column stands for the whole grid. The result is
// nonzero when scrolling took place, and grid_mouse_press then updates the current row.
int grid_vscroll_click(BOX_REC *grid, int row, int column)
{
    (void)column;
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || !g->columns)
        return 0;
    WIDGET_REC *w = g->columns->widget;
    ARRAY_INFO *info = widget_array(w);
    int p = w->elements[0].field_no;
    int r0 = first_data_row(grid, g);
    int last = r0 + g->rows - 1;
    // The bar's rows without the two arrows are numbered 0 to span. With 10 rows there are 8 of
    // them, so span is 7. Three rows or fewer leave no room for a thumb, and only the arrows work.
    int span = g->rows - 3;
    GRID_MOUSE m{};
    event_now(&m);
    if (row == r0 || row == last)
        return m.pressed ? sm_rscroll(p, row == r0 ? -1 : 1) : 0;
    if (!info || span <= 0)
        return 0;
    int t = row - r0 - 1;
    int thumb = array_thumb(info);
    if (t != thumb || thumb == 255) {
        if (!m.pressed)
            return 0;
        return sm_rscroll(p, t > thumb && thumb != 255 ? span : -span);
    }
    SCREEN_REC *s = grid->h.owner;
    int before = info->first_shown;
    /* each step through sm_rscroll, which validates the cursor's field */
    while (!m.released) {
        if (event_next(&m) != 0)
            break;
        if (m.released)
            break;
        // Events off the bar's column are passed over without ending the drag, so the pointer may
        // leave the bar and come back.
        if (m.screen != s || m.element || rel_column(m, s) != grid->right)
            continue;
        int tt = rel_line(m, s) - r0 - 1;
        if (tt < 0 || tt > span)
            continue;
        int count = widget_num_occurs(w);
        int spare = count - w->elem_count > 0 ? count - w->elem_count : 0;
        // Maps the thumb row to the first occurrence shown, rounding to the nearest. With span 7,
        // 31 occurrences and 10 on screen, spare is 21: row 0 gives 1, row 3 gives 66 / 7 + 1 =
        // 10, and row 7 gives 22, the last full page.
        int first = (span / 2 + tt * spare) / span + 1;
        sm_rscroll(p, first - info->first_shown);
    }
    return info->first_shown != before ? 1 : 0;
}

int grid_hscroll_click(BOX_REC *grid, int row, int column)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return 0;
    int bar_row = 0, s = 0, n = 0, k = 0;
    grid_hscroll_geometry(grid, &bar_row, &s, &n, &k);
    // The bar runs from column s to column e with an arrow at each end; k is the thumb's offset
    // from s, and 0 means there is none.
    int e = s + n - 1;
    if (n < 2 || ((n < 4 || k == 0) && g->scroll == 0))
        return 0;
    GRID_MOUSE m{};
    event_now(&m);
    if (column > s && column < e) {
        // Without a thumb, k is moved past the last inner column, so a press anywhere between the
        // arrows steps back, and the drag below is not reached.
        if (k == 0)
            k = n;
        if (column - s != k) {
            if (m.pressed)
                grid_hscroll_step(grid, column - s < k ? 0 : 1);
            return 1;
        }
        SCREEN_REC *screen = grid->h.owner;
        g->thumb = k;
        while (!m.released) {
            if (event_next(&m) != 0 || m.released)
                break;
            if (m.screen != screen || m.element || rel_line(m, screen) != bar_row)
                continue;
            // g->thumb keeps the offset last drawn, so an event in the same column causes no
            // second repaint.
            int c = rel_column(m, screen);
            if (c - s <= 0 || c >= e || c - s == g->thumb)
                continue;
            // The last inner column is set to max_scroll directly because the division stops short
            // of it. With n 12 and max_scroll 20, offset 6 gives 5 * 20 / 10 = 10, but offset 10
            // would give only 18. The product is taken in 64 bits so it cannot overflow.
            g->scroll = c == e - 1 ? g->max_scroll
                                   : static_cast<int>(static_cast<int64_t>(c - s - 1) * g->max_scroll / (n - 2));
            g->thumb = c - s;
            grid_scroll_area_repaint(grid);
            grid_build_maps(grid);
        }
        if (screen)
            sm_cursor_recompute(screen);
        g->thumb = -g->thumb;
        return 1;
    }
    if (column == s || column == e) {
        if (m.pressed)
            grid_hscroll_step(grid, column == s ? 0 : 1);
        return 1;
    }
    (void)row;
    return 0;
}

// Runs the click action of the column that holds the field. An id that is not positive doubles as
// the error code: a negative one may raise a message, and 0 does nothing. The return value is 0 in
// every case.
int grid_column_click(int field_number)
{
    SCREEN_REC *s = current();
    if (!s)
        return 0;
    int id = sm_prop_field_widget_id(PROP_SPACE_API, s, field_number);
    int action = id > 0 ? sm_prop_get_int(id, PR_COLUMN_CLICK_ACTION) : id;
    const char *name = nullptr;
    int error = id > 0 ? sm_prop_error() : id;
    if (error == 0 && action == CLICK_SORT) {
        name = "sm_obj_sort_auto";
    } else if (error == 0 && action == CLICK_CUSTOM) {
        name = sm_prop_get_str(id, PR_COLUMN_CLICK_FUNC);
        error = sm_prop_error();
    }
    if (error < 0) {
        if (int msgno = sm_prop_error_msgno(error); msgno > 0)
            sm_fquiet_err(msgno, nullptr);
        return 0;
    }
    if (name && *name) {
        char text[CALL_TEXT];
        // The name is cut to 144 characters, which leaves 16 for the parentheses, an id of up to
        // 10 digits and the terminating null.
        std::snprintf(text, sizeof text, "%.*s(%d)", CALL_TEXT - 16, name, id);
        ctrl_func_call(text);
        /* the rows and the heading's arrow may have changed */
        if (BOX_REC *grid = grid_of_widget(screen_widget_of(s, field_number)))
            box_repaint(grid);
    }
    return 0;
}

// Follows the pointer until the button is released, then applies the total shift once: a resize
// sets the column's length, a move relinks the column in the grid. The callback runs before the
// change is made. Returns 1 when the change was carried out, and 0 for a plain click, a refused
// move or a widget that is not in this grid.
int grid_column_drag(BOX_REC *grid, WIDGET_REC *widget, int mode, void (*callback)(int mode, SCREEN_REC *screen))
{
    GRID_EXT *g = grid_ext_of(grid);
    GRID_COLUMN *node = g ? node_of(g, widget) : nullptr;
    SCREEN_REC *s = grid->h.owner;
    if (!node || !s)
        return 0;
    GRID_MOUSE m{};
    event_now(&m);
    int c0 = rel_column(m, s);
    int w = widget->elem_length;
    FIELD_REC *e = &widget->elements[0];
    int left = grid_cell_column(e, 0), right = grid_cell_column(e, node->col_width - 1);
    int start = grid->left, end = grid->right;
    int lo, hi, count = 0, base = 0;
    if (mode == RESIZE) {
        // Limits for the pointer, not for the border. With left 10, right 19 and the border
        // grabbed at 20, lo is 11, so the shift is at most -9 and a column of length 10 keeps 1.
        lo = left + 1;
        hi = s->columns - 1;
    } else {
        int place = 0;
        for (int n = 1; WIDGET_REC *v = grid_column_visible_at(grid, n); ++n) {
            ++count;
            if (v == widget)
                place = n;
        }
        base = g->frozen_end;
        // The marks are moved one column in where they would otherwise fall on the frozen edge or
        // the grid's right border.
        if (left == start + base)
            left += 1;
        if (right == end)
            right -= 1;
        // Keeps both marks between the frozen part and the right border. With start 0, base 0,
        // left 11 and c0 14, lo is 4, which puts the left mark at column 1. The first visible
        // column cannot go left, nor the last one right.
        lo = place == 1 ? c0 : base + start + 1 + c0 - left;
        hi = place == count ? c0 : end - 1 + c0 - right;
    }
    int mark_top = grid->top + 1, mark_bottom = grid->bottom - 1;
    DragMarks marks(s);
    if (mode == RESIZE)
        marks.add(mark_top, mark_bottom, right + 1);
    int at = c0;
    bool refused = false, moved = false;
    while (!m.released) {
        if (event_next(&m) != 0 || m.released)
            break;
        int line = rel_line(m, s);
        if (m.screen != s || line <= grid->top || line >= grid->bottom)
            continue;
        int c = rel_column(m, s);
        c = c < lo ? lo : c > hi ? hi : c;
        if (c == at)
            continue;
        // Checked only once the pointer has moved, so a press on a heading that may not be moved
        // still counts as a click. A refusal leaves before the click action below.
        if (mode == MOVE && (c0 - start - 1 < g->frozen_end || count < 2 || g->width < base || lo == hi)) {
            refused = true;
            break;
        }
        at = c;
        // Stays set when the pointer returns to its starting column, so a heading dragged away and
        // back does not run the click action.
        moved = true;
        if (!marks.made()) {
            marks.add(mark_top, mark_bottom, left);
            marks.add(mark_top, mark_bottom, right);
        }
        marks.follow(at - c0);
    }
    if (refused)
        return 0;
    int delta = at - c0;
    // On a screen with SCR_DESIGN set, a shift of zero does not stop here but goes on to the
    // callback and the change.
    if (delta == 0 && !designing(s)) {
        /* a heading clicked, not dragged, runs the column's click action */
        if (mode == MOVE && !moved)
            grid_column_click(e->field_no);
        return 0;
    }
    if (callback)
        callback(mode, s);
    if (mode == RESIZE) {
        int length = w + delta > MAX_LENGTH ? MAX_LENGTH : w + delta;
        if (length < 1)
            length = 1;
        // A column made narrower becomes a shifting one with its old length as the shift length,
        // so a column cut from 20 to 12 still holds 20 characters. This is set before the shown
        // length changes.
        if (length < w && !widget_shift(widget)) {
            widget_field_modify(widget, FD_SHLENG, w);
            widget_field_modify(widget, FD_SHINCR, 1);
        }
        widget_field_modify(widget, FD_LENG, length);
        // The cursor would stand beyond the new end, so it is placed again by its offset in the
        // whole content, the shifted part included.
        if (s->cur_field && s->cur_field->widget == widget && widget->cursor_offset >= length) {
            SHIFT_INFO *sh = widget_shift(widget);
            sm_off_gofield(s->cur_field->field_no, widget->cursor_offset + (sh ? sh->offset : 0));
        }
    } else {
        // The column under the pointer gives the new position, and -1 appends. grid_member_set
        // unlinks the widget before it counts, so in A B C, dropping A where the map gives 3
        // results in B C A.
        int i = at - start - 1;
        int target = i >= 0 && i < GRID_MAP_SIZE && i < g->width ? g->col_map[i] : 0;
        if (target == 0)
            target = -1;
        grid_member_set(grid, widget, target);
        screen_fields_rebuild(s);
    }
    int thumb = g->thumb;
    g->thumb = 1;
    s->flags |= SCR_REPAINT;
    box_repaint(grid);
    sm_cursor_recompute(s);
    g->thumb = thumb;
    return 1;
}

// Offers the current mouse event to the grids of the current screen. Returns 0 when a grid took it
// and 1 when it is left to the caller. The first shown grid whose box contains the pointer
// decides, and later boxes are not tried.
int grid_mouse_press()
{
    SCREEN_REC *s = current();
    if (foundation_cells().ws_hook || !s)
        return 1;
    GRID_MOUSE m{};
    if (event_now(&m) != 0)
        return 1;
    int row = rel_line(m, s), column = rel_column(m, s);
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        if (!(b->box_flags & BX_GRID) || (b->box_flags & BX_CONTAINER))
            continue;
        GRID_EXT *g = grid_ext_of(b);
        if (!g || (g->columns && grid_is_hidden(g->columns->widget)))
            continue;
        if (row < b->top || row > b->bottom || column < b->left || column > b->right)
            continue;
        if (!m.pressed)
            return 1;
        // Tested before the horizontal bar, so the bottom right corner belongs to the vertical
        // one. After a scroll the cursor's element may show another occurrence, and the grid's
        // current row follows it if the cursor's field is in the same ring.
        if (column == b->right && g->vert_scroll_bar) {
            if (grid_vscroll_click(b, row, column) && s->cur_field && g->columns &&
                same_ring(s->cur_field->widget, g->columns->widget))
                grid_set_current_occ(b, s->cur_field->widget, elem_occurrence_current(s->cur_field));
            return 0;
        }
        if (row == b->bottom && g->hor_scroll_bar) {
            grid_hscroll_click(b, row, column);
            return 0;
        }
        if (column > b->left && column < b->right && row != b->top && g->column_move_resize) {
            // The maps count from the first column inside the left border: with left 5, a press in
            // column 12 is index 6. An index beyond the map is treated as no column, which also
            // guards the pos_map read below.
            int i = column - b->left - 1;
            int n = i < GRID_MAP_SIZE ? g->col_map[i] : 0;
            if (n == 0 || (n == 1 && g->row_titles == ROW_TITLE_COLUMN))
                return 1;
            GRID_COLUMN *c = shown_column(g, n);
            if (!c)
                return 1;
            // Positions in a column start at 0, so one equal to col_width is the border just after
            // its last cell. It can be grabbed in any row below the top, but not in the frozen
            // part.
            if (g->pos_map[i] == c->col_width && i >= g->frozen_end) {
                grid_column_drag(b, c->widget, RESIZE, nullptr);
                return 0;
            }
            // The first row below the headings. With top 4, a heading and separators it is 7, so
            // rows 5 and 6 start a move. Without headings it is top + 1, and no row qualifies.
            int heading_end = b->top + 1 + (g->column_titles ? 1 : 0) + (g->column_titles && g->row_separators ? 1 : 0);
            if (row < heading_end) {
                grid_column_drag(b, c->widget, MOVE, nullptr);
                return 0;
            }
        }
        return 1;
    }
    return 1;
}

// Entry point for a click. The double-press flag is cleared again before returning, so that later
// drags wait for events as usual.
int grid_mouse_click(int double_click)
{
    mouse_st().double_press = double_click != 0;
    int taken = grid_mouse_press();
    mouse_st().double_press = false;
    return taken;
}
