/*
 * splitops.cpp - the splitter operations of the dispatcher: a splitter's
 * window object made, realized over its screen window or in its parent's
 * pane, sized from the model's row and column lengths, laid out again,
 * its sizes read back into the model, and taken down.
 */
#include "mwsplit.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "korv/model/objects.h"
#include "korv/pi/access.h"
#include "korv/platformops.h"
#include "screens.h"
#include "screenshow.h"
#include "smsplitter.h"

namespace {

// Gives null both for a missing extension and for one whose object sm_split_new has not made yet,
// so callers test one result for both.
SmSplitterWnd *object_of(SPLITTER_PI *pi) { return pi ? static_cast<SmSplitterWnd *>(pi->window) : nullptr; }

/* The pane's row and column in its splitter's grid. */
void place_of(const PANE_REC *pane, int *row, int *column)
{
    const SPLITTER_REC *s = pane->splitter;
    // The grid is one block stored row after row, so the distance from its first pane is the cell
    // number. With 3 columns, pane number 5 is row 1, column 2.
    auto index = static_cast<int>(pane - &s->grid[0][0]);
    *row = index / s->columns;
    *column = index % s->columns;
}

/* The model's length of a row or column in pixels of the screen; 0 when
   unset or bad. */
int model_pixels(SPLITTER_PI *pi, int type, int index)
{
    char text[256];
    split_size_text(pi->splitter, type, index, text, sizeof text);
    // An empty text means the model sets no size. The 0 returned then makes the track one of those
    // that share the space left over.
    if (!*text)
        return 0;
    PI_LENGTH length{};
    sm_pi_parse_length(&length, text);
    int pixels = 0;
    // A row's height is measured down the screen and a column's width across it, so the kind of
    // size picks the axis of the conversion.
    int axis = type == SPLIT_ED_ROW_HEIGHT ? AXIS_VERTICAL : AXIS_HORIZONTAL;
    if (sm_pi_length_to_pixels(pi->screen, nullptr, nullptr, length, axis, &pixels) != 0)
        return 0;
    return pixels;
}

// Replaces every ideal size with the model's, including one left by dragging a bar, and sets the
// minimums to 0. Nothing moves until recalc_layout runs, which is up to the caller.
void sizes_apply(SmSplitterWnd *w, SPLITTER_PI *pi)
{
    for (int r = 0; r < pi->splitter->rows; ++r)
        w->set_row_info(r, model_pixels(pi, SPLIT_ED_ROW_HEIGHT, r), 0);
    for (int c = 0; c < pi->splitter->columns; ++c)
        w->set_column_info(c, model_pixels(pi, SPLIT_ED_COL_WIDTH, c), 0);
}

/* A screen shown in a pane gives its own window up to its splitter. */
void screen_window_give_up(MW_SCREEN *ms)
{
    if (!ms || !ms->window)
        return;
    sm_mw_screen_close(ms);
    // Both handles are cleared once the screen is closed, so later tests of ms->window see a
    // screen without a window.
    ms->window = ms->creator = nullptr;
}

/* Every splitter window under this one laid out again, each before the
   ones inside it. */
BOOL CALLBACK relayout_child(HWND w, LPARAM)
{
    // EnumChildWindows also reports blank panes, form windows and deeper descendants. The class
    // test in SmSplitterWnd::of turns those that are not splitters into null.
    if (SmSplitterWnd *s = SmSplitterWnd::of(w))
        s->recalc_layout();
    return TRUE;
}

/* The cell under a point of the splitter's client area, or false. */
bool cell_at(SmSplitterWnd *w, POINT p, int *row, int *column)
{
    auto find = [](int at, int count, auto size_of, int *index) {
        int reach = 0;
        for (int i = 0; i < count; ++i) {
            // A bar counts as part of the track before it. With sizes 100 and 80, position 103 is
            // below 106 and gives track 0, while 110 is below 192 and gives track 1. A negative
            // position also lands in track 0.
            reach += size_of(i) + SPLITTER_BAR;
            if (at < reach) {
                *index = i;
                return true;
            }
        }
        return false;
    };
    auto height = [w](int r) {
        int current = 0, minimum = 0;
        w->row_info(r, &current, &minimum);
        return current;
    };
    auto width = [w](int c) {
        int current = 0, minimum = 0;
        w->column_info(c, &current, &minimum);
        return current;
    };
    return find(p.y, w->rows(), height, row) && find(p.x, w->columns(), width, column);
}

/* One corner of the rectangle: its cell and its place there in grid units. */
bool corner(SmSplitterWnd *w, HWND screen, POINT p, int cell_width, int cell_height, int32_t *row, float *y,
            int32_t *column, float *x)
{
    // The point comes in the screen window's client coordinates, while cell_at expects those of
    // the splitter.
    MapWindowPoints(screen, w->hwnd(), &p, 1);
    int r = 0, c = 0;
    if (!cell_at(w, p, &r, &c))
        return false;
    // Mapped once more, into the cell's own window, so that the results count from the cell's
    // corner. A point 40 pixels down in a cell, with grid units 16 pixels high, gives y = 2.5.
    if (HWND cell = w->pane(r, c))
        MapWindowPoints(w->hwnd(), cell, &p, 1);
    *row = r;
    *column = c;
    *y = static_cast<float>(p.y) / static_cast<float>(cell_height);
    *x = static_cast<float>(p.x) / static_cast<float>(cell_width);
    return true;
}

} // namespace

extern "C" {

// Turns an object's stored pixel rectangle into cells and grid units. It returns 1 when all the
// fields are filled and 0 otherwise. The top left corner may already be written when the bottom
// right one fails, so the fields count only after a 1.
int sm_split_geometry(SPLIT_GEOMETRY *g)
{
    EXT_BLOCK *b = g && g->object ? ext_block_find(*obj_ext_chain(g->object), SPLIT_EXT_PIXEL_RECT) : nullptr;
    if (!b)
        return 0;
    const int32_t *rect = ext_data<int32_t>(b);
    PI_SCREEN *ps = g->platform ? g->platform->screen : nullptr;
    // Without a platform screen in the request, the screen is found through the object: a screen
    // stands for itself, and any other object leads to it through its owner.
    if (!ps) {
        SCREEN_REC *owner = obj_kind(g->object) == OBJ_SCREEN ? static_cast<SCREEN_REC *>(g->object)
                                                              : static_cast<OBJ_HEADER *>(g->object)->owner;
        ps = owner ? sm_pi_screen_of_screen(owner) : nullptr;
    }
    // Units of 1 keep the divisions below valid when no screen is found or a cell size comes back
    // as 0 or less. The results are then plain pixels.
    int cell_width = 1, cell_height = 1;
    if (ps)
        sm_pi_screen_cell_size(ps, &cell_width, &cell_height);
    cell_width = cell_width > 0 ? cell_width : 1;
    cell_height = cell_height > 0 ? cell_height : 1;
    SmSplitterWnd *w = object_of(g->platform);
    if (!w || !w->hwnd()) {
        /* no splitter: one cell, the screen's, less its border */
        g->top_row = g->left_column = g->bottom_row = g->right_column = 0;
        // For example, a left edge at pixel 18 with units 8 pixels wide gives (18 - 2) / 8 = 2.0.
        g->left = static_cast<float>(rect[0] - 2) / static_cast<float>(cell_width);
        g->top = static_cast<float>(rect[1] - 2) / static_cast<float>(cell_height);
        g->right = static_cast<float>(rect[2] - 2) / static_cast<float>(cell_width);
        g->bottom = static_cast<float>(rect[3] - 2) / static_cast<float>(cell_height);
        return 1;
    }
    HWND screen = w->screen_window();
    if (!screen)
        return 0;
    if (!corner(w, screen, POINT{rect[0], rect[1]}, cell_width, cell_height, &g->top_row, &g->top, &g->left_column,
                &g->left))
        return 0;
    if (!corner(w, screen, POINT{rect[2], rect[3]}, cell_width, cell_height, &g->bottom_row, &g->bottom,
                &g->right_column, &g->right))
        return 0;
    return 1;
}


// Makes only the object; its window comes with sm_split_realize. Calling it again keeps the
// existing object and returns 0.
int sm_split_new(SPLITTER_PI *pi)
{
    if (!pi)
        return -1;
    if (pi->window)
        return 0;
    auto *w = new (std::nothrow) SmSplitterWnd;
    if (!w)
        return -1;
    w->platform = pi;
    w->splitter = pi->splitter;
    w->screen = mw_screen_rec(pi->screen);
    pi->window = w;
    return 0;
}

// Both links are cut before the delete, so neither side can reach the other while the object is
// destroyed. A window the object still holds is destroyed with it by the base destructor.
void sm_split_delete(SPLITTER_PI *pi)
{
    SmSplitterWnd *w = object_of(pi);
    if (!w)
        return;
    pi->window = nullptr;
    w->platform = nullptr;
    delete w;
}

// Finds the window to lie in, creates the splitter there, loads the sizes, fills the cells with
// blank panes and lays everything out. It returns -1 when there is no object, when the object
// already has a window, or when the window it must lie in does not exist yet.
int sm_split_realize(SPLITTER_PI *pi)
{
    SmSplitterWnd *w = object_of(pi);
    SPLITTER_REC *s = pi ? pi->splitter : nullptr;
    if (!w || !s || w->hwnd())
        return -1;
    int id = SPLITTER_FIRST_PANE;
    HWND parent = nullptr;
    PANE_REC *pane = s->parent;
    if (!pane) {
        // A splitter that is not nested itself may still belong to a screen shown in another
        // splitter's pane. That screen's own window is closed and the splitter takes the pane
        // directly, as a nested one would.
        if (PANE_REC *membership = split_pane_of_screen(s->h.owner)) {
            screen_window_give_up(w->screen);
            pane = membership;
        } else {
            if (!w->screen || !w->screen->window)
                return -1;
            // The host is set only for a splitter lying on a screen window. The steps below and
            // sm_split_unrealize use it to tell whether a window procedure was replaced.
            parent = w->host = w->screen->window;
        }
    }
    if (pane) {
        SmSplitterWnd *up = object_of(split_platform(pane->splitter));
        // The enclosing splitter must be realized first, because its window becomes the parent of
        // this one.
        if (!up || !up->hwnd())
            return -1;
        int row = 0, column = 0;
        place_of(pane, &row, &column);
        id = SplitterWnd::pane_id(row, column);
        // The new window takes over the cell's control id. The old occupant has to go first, or
        // two children would answer to the same id in pane().
        up->cell_clear(row, column);
        parent = up->hwnd();
        w->parent = up;
    }
    if (!w->create_static(parent, s->rows, s->columns, WS_CHILD | WS_VISIBLE, id))
        return -1;
    SetWindowLongPtrA(w->hwnd(), GWL_EXSTYLE, GetWindowLongPtrA(w->hwnd(), GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    // This must follow create_static, which sets up the tracks: before that there are no rows or
    // columns, and set_row_info and set_column_info would ignore each size.
    sizes_apply(w, pi);
    for (int r = 0; r < s->rows; ++r)
        for (int c = 0; c < s->columns; ++c)
            w->create_blank_pane(r, c);
    // The host's former procedure is kept so that sm_split_unrealize can put it back.
    if (w->host)
        w->previous_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(w->host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sm_split_frameset_proc)));
    RECT client;
    GetClientRect(parent, &client);
    // A nested splitter gets its place from its parent's layout. A top-level one is stretched over
    // the host's client area, since it was created with zero size.
    if (w->parent)
        w->parent->recalc_layout();
    else
        SetWindowPos(w->hwnd(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// With keep_window set, the window stays and the object only lets go of the model's splitter.
// Otherwise the window is destroyed and its surroundings are restored: a blank pane in the
// parent's cell, or the host's former procedure.
void sm_split_unrealize(int keep_window, SPLITTER_PI *pi)
{
    SmSplitterWnd *w = object_of(pi);
    if (!w)
        return;
    HWND own = w->hwnd();
    if (!keep_window && own) {
        if (SmSplitterWnd *up = w->parent; up && up->hwnd()) {
            // Read while the window still exists, as the id goes with it. For example, 0xE912 less
            // 0xE900 is 18, which is row 1, column 2.
            int id = GetDlgCtrlID(own) - SPLITTER_FIRST_PANE;
            // Cutting the tie first keeps the messages of DestroyWindow away from the object; they
            // go to the default procedure instead.
            w->forget_window();
            DestroyWindow(own);
            if (id >= 0 && id / 16 < SPLITTER_MAX)
                up->create_blank_pane(id / 16, id % 16);
            up->recalc_layout();
        } else {
            // Put back only if a procedure was really replaced and the host window still exists.
            if (w->host && w->previous_proc && IsWindow(w->host))
                SetWindowLongPtrA(w->host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w->previous_proc));
            w->previous_proc = nullptr;
            w->host = nullptr;
            w->forget_window();
            DestroyWindow(own);
        }
    }
    /* the extension keeps the object for its delete (4355) */
    w->splitter = nullptr;
}

// Lays out the whole tree of splitters around the screen, starting at the outermost one. It
// returns -1 when the screen has no splitter with a window.
int sm_split_refresh(PI_SCREEN *screen)
{
    SCREEN_REC *s = screen ? sm_pi_screen_object(screen) : nullptr;
    SmSplitterWnd *w = object_of(split_platform(s ? split_first(s) : nullptr));
    if (!w || !w->hwnd())
        return -1;
    SmSplitterWnd *top = w->outermost();
    top->recalc_layout();
    // A nested splitter whose size did not change gets no WM_SIZE from its parent's layout, so
    // each one is laid out explicitly.
    EnumChildWindows(top->hwnd(), relayout_child, 0);
    return 0;
}

// Writes the sizes now on the window into the model as text in grid units, for example after the
// user has dragged a bar.
int sm_split_sizes_back(SPLITTER_PI *pi)
{
    SmSplitterWnd *w = object_of(pi);
    if (!w || !w->hwnd() || !pi->splitter)
        return -1;
    int cell_width = 1, cell_height = 1;
    sm_pi_screen_cell_size(pi->screen, &cell_width, &cell_height);
    cell_width = cell_width > 0 ? cell_width : 1;
    cell_height = cell_height > 0 ? cell_height : 1;
    auto store = [&](int type, int index, int current, int cell) {
        // A size that already converts to the same number of pixels keeps its text, so a length
        // written in another unit is not replaced for nothing.
        if (model_pixels(pi, type, index) == current)
            return;
        char text[32];
        // A row 40 pixels high with units of 16 pixels is stored as "2.50".
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(current) / cell);
        split_size_put(pi->splitter, type, index, text);
    };
    for (int r = 0; r < pi->splitter->rows; ++r) {
        int current = 0, minimum = 0;
        w->row_info(r, &current, &minimum);
        store(SPLIT_ED_ROW_HEIGHT, r, current, cell_height);
    }
    for (int c = 0; c < pi->splitter->columns; ++c) {
        int current = 0, minimum = 0;
        w->column_info(c, &current, &minimum);
        store(SPLIT_ED_COL_WIDTH, c, current, cell_width);
    }
    return 0;
}

// The opposite of sm_split_sizes_back: the model's sizes replace those on the window, and the
// cells move at once.
int sm_split_sizes_apply(SPLITTER_PI *pi)
{
    SmSplitterWnd *w = object_of(pi);
    if (!w || !w->hwnd() || !pi->splitter)
        return -1;
    sizes_apply(w, pi);
    w->recalc_layout();
    return 0;
}

} // extern "C"

int mw_split_operation(int code, int value, void *data)
{
    // What data points to depends on the code. This pointer is used only for the codes that pass a
    // splitter's extension; the geometry and refresh codes cast data to their own types.
    auto *pi = static_cast<SPLITTER_PI *>(data);
    switch (code) {
    case PO_SPLITTER_REALIZE: return sm_split_realize(pi);
    case PO_SPLITTER_UNREALIZE: sm_split_unrealize(value, pi); return 0;
    case PO_SPLITTER_NEW: return sm_split_new(pi);
    case PO_SPLITTER_DELETE: sm_split_delete(pi); return 0;
    case PO_SPLITTER_GEOMETRY: return sm_split_geometry(static_cast<SPLIT_GEOMETRY *>(data));
    case PO_SPLITTER_REFRESH: return sm_split_refresh(static_cast<PI_SCREEN *>(data));
    case PO_SPLITTER_SIZES_BACK: return sm_split_sizes_back(pi);
    case PO_SPLITTER_SIZES_APPLY: return sm_split_sizes_apply(pi);
    default: return 0;
    }
}
