/*
 * splitwin.cpp - the layer's handler of the splitter hook: the windows of
 * a screen's splitters made when its window is built and taken down when
 * the model lets a splitter go; sizes passed between windows and model;
 * screens shown in panes get their windows in their cells.
 */
#include "mwsplit.h"

#include <cstring>

#include "korv/foundation/hookcells.h"
#include "korv/model/objects.h"
#include "korv/pi/access.h"
#include "korv/platformops.h"
#include "screens.h"
#include "smsplitter.h"

namespace {

// Kept apart from the -1 of other failures: the splitter has no platform screen to work with.
enum { HOOK_NO_SCREEN = -2 };

SmSplitterWnd *object_of(SPLITTER_REC *s)
{
    SPLITTER_PI *pi = split_platform(s);
    return pi ? static_cast<SmSplitterWnd *>(pi->window) : nullptr;
}

/* The splitter's windows go: nested ones first. */
int windows_go(SPLITTER_REC *s, int keep_window)
{
    for (int i = 0; i < s->rows * s->columns; ++i) {
        PANE_REC *pane = &s->grid[0][i];
        // Inner splitters go while their parent's window still stands, because sm_split_unrealize
        // puts a blank pane back into the parent's cell.
        if (pane->content && obj_kind(pane->content) == OBJ_SPLITTER)
            windows_go(static_cast<SPLITTER_REC *>(pane->content), keep_window);
    }
    SPLITTER_PI *pi = split_platform(s);
    // Without an extension, no windows were made for this splitter, so there is nothing to take
    // down.
    if (!pi)
        return 0;
    if (!pi->screen)
        return HOOK_NO_SCREEN;
    sm_split_unrealize(keep_window, pi);
    if (!keep_window)
        sm_split_delete(pi);
    // Comes last because pi points to the data of this block.
    ext_block_detach(s, SPLIT_EXT_PLATFORM, 1);
    return 0;
}

int splitter_windows(SPLITTER_REC *s)
{
    PI_SCREEN *ps = s ? sm_pi_screen_of_screen(s->h.owner) : nullptr;
    if (!ps)
        return HOOK_NO_SCREEN;
    MW_SCREEN *ms = mw_screen_rec(ps);
    // A screen whose window is not built yet is no error; the SPLIT_CODE_WINDOW_BUILT call makes
    // the splitters later.
    if (!ms || !ms->window)
        return 0;
    return mw_split_windows_make(s, ps);
}

// Codes not handled here go to the hook that was installed before this one, or straight to the
// model's hook if there was none.
int pass_on(int code, void *data)
{
    splitter_hook_fn next = mw_state().split_next;
    return next ? next(code, data) : sm_split_model_hook(code, data);
}

} // namespace

// Makes the windows from the outside in, since a nested splitter can be realized only inside a
// parent that already has its window. If a splitter's own window fails, its object and extension
// are removed again. A failure further in ends the walk and is returned, while the outer windows
// already made stay.
int mw_split_windows_make(SPLITTER_REC *s, PI_SCREEN *ps)
{
    auto *pi = reinterpret_cast<SPLITTER_PI *>(ext_block_get_or_add(s, SPLIT_EXT_PLATFORM, sizeof(SPLITTER_PI)));
    if (!pi)
        return -1;
    pi->splitter = s;
    pi->screen = ps;
    if (sm_split_new(pi) != 0 || sm_split_realize(pi) != 0) {
        sm_split_delete(pi);
        ext_block_detach(s, SPLIT_EXT_PLATFORM, 1);
        return -1;
    }
    for (int i = 0; i < s->rows * s->columns; ++i) {
        PANE_REC *pane = &s->grid[0][i];
        if (pane->content && obj_kind(pane->content) == OBJ_SPLITTER)
            if (int rc = mw_split_windows_make(static_cast<SPLITTER_REC *>(pane->content), ps))
                return rc;
    }
    // Reached only when the nested splitters have succeeded too. At each level it queues geometry
    // work for the screen, as the cells now have new places.
    sm_pi_screen_queue_work(ps, PI_WORK_GEOMETRY);
    return 0;
}

int mw_split_holds_window(HWND w)
{
    // A cell's window is recognized by two signs together: its parent is a splitter window and its
    // control id lies in the pane range. The id alone could belong to a control elsewhere.
    return w && IsWindow(w) && SmSplitterWnd::of(GetParent(w)) && SplitterWnd::is_pane_id(GetDlgCtrlID(w)) ? 1 : 0;
}

extern "C" {

// Answers the codes that concern windows and passes on only those it does not know. What data
// points to depends on the code: a platform screen, a geometry request or a splitter.
int sm_split_win_hook(int code, void *data)
{
    switch (code) {
    case SPLIT_CODE_WINDOW_BUILT: {
        auto *ps = static_cast<PI_SCREEN *>(data);
        SCREEN_REC *s = ps ? sm_pi_screen_object(ps) : nullptr;
        if (!s)
            return -1;
        SPLITTER_REC *first = split_first(s);
        // A screen without splitters is the ordinary case and returns 0.
        return first ? mw_split_windows_make(first, ps) : 0;
    }
    case SPLIT_CODE_GEOMETRY: return data ? sm_split_geometry(static_cast<SPLIT_GEOMETRY *>(data)) : 0;
    case SPLIT_CODE_REFRESH: {
        auto *ps = static_cast<PI_SCREEN *>(data);
        SCREEN_REC *s = ps ? sm_pi_screen_object(ps) : nullptr;
        if (s && split_first(s))
            sm_split_refresh(ps);
        return 0;
    }
    case SPLIT_CODE_SIZES_READ:
    case SPLIT_CODE_SIZE_SET: {
        SPLITTER_PI *pi = split_platform(static_cast<SPLITTER_REC *>(data));
        if (!pi)
            return -1;
        return code == SPLIT_CODE_SIZES_READ ? sm_split_sizes_back(pi) : sm_split_sizes_apply(pi);
    }
    case SPLIT_CODE_GRID_NEW: return data ? splitter_windows(static_cast<SPLITTER_REC *>(data)) : 0;
    case SPLIT_CODE_WINDOWS_GO: return data ? windows_go(static_cast<SPLITTER_REC *>(data), 0) : 0;
    default: return pass_on(code, data);
    }
}

void sm_split_hooks_install(void)
{
    splitter_hook_fn &cell = hook_cells().splitter_hook;
    // Installing twice would save this hook as its own successor, and pass_on would then call
    // itself without end.
    if (cell == sm_split_win_hook)
        return;
    // Runs before the cell is read, so that whatever hook it leaves there becomes the next in
    // line.
    sm_split_hook_install();
    mw_state().split_next = cell;
    cell = sm_split_win_hook;
}

// Registers both window classes and only then installs the hooks, so no hook call can ask for a
// window whose class is missing. It may be repeated: existing classes are accepted and the hooks
// go in once.
int sm_split_classes_register(HINSTANCE instance)
{
    WNDCLASSA c{};
    if (!GetClassInfoA(instance, SPLITTER_BLANK_CLASS, &c)) {
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = mw_blank_pane_proc;
        c.hInstance = instance;
        c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        c.lpszClassName = SPLITTER_BLANK_CLASS;
        if (!RegisterClassA(&c) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return -1;
    }
    if (!SplitterWnd::register_class(instance))
        return -1;
    sm_split_hooks_install();
    return 0;
}

// Creates the window of a screen shown in a pane, as a child of the splitter in that pane's cell.
// It returns null, with out cleared, when the screen is in no pane or the splitter has no window
// yet.
HWND sm_split_pane_window(MW_SCREEN *ms, HWND *out)
{
    if (out)
        *out = nullptr;
    SCREEN_REC *s = ms ? sm_pi_screen_object(ms->owner) : nullptr;
    PANE_REC *pane = s ? split_pane_of_screen(s) : nullptr;
    SmSplitterWnd *w = pane ? object_of(pane->splitter) : nullptr;
    if (!w || !w->hwnd())
        return nullptr;
    auto index = static_cast<int>(pane - &pane->splitter->grid[0][0]);
    int row = index / pane->splitter->columns, column = index % pane->splitter->columns;
    // The blank pane leaves first, since the new window takes the same control id and pane() must
    // find only one.
    w->cell_clear(row, column);
    // The size of 100 by 100 is provisional; the layout below gives the window its cell's size.
    HWND window = CreateWindowExA(0, "korform", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, w->hwnd(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(SplitterWnd::pane_id(row, column))),
                                  mw_state().instance, nullptr);
    if (out)
        *out = window;
    if (!window)
        return nullptr;
    /* placed now, and again when the splitter's screen is laid out */
    w->recalc_layout();
    if (SPLITTER_PI *pi = split_platform(pane->splitter))
        sm_pi_screen_queue_work(pi->screen, PI_WORK_GEOMETRY);
    return window;
}

// Returns 1 when the window sat in a splitter's cell and was destroyed here, and 0 when it did
// not, in which case nothing was touched.
int sm_split_window_closed(MW_SCREEN *ms)
{
    HWND w = ms ? ms->window : nullptr;
    SmSplitterWnd *splitter = w && IsWindow(w) ? SmSplitterWnd::of(GetParent(w)) : nullptr;
    int id = w ? GetDlgCtrlID(w) : 0;
    if (!splitter || !SplitterWnd::is_pane_id(id))
        return 0;
    DestroyWindow(w);
    int cell = id - SPLITTER_FIRST_PANE;
    // The id was read before the window was destroyed. An offset of 35, for example, is row 2,
    // column 3. The new blank pane has no proper place until the layout that follows.
    splitter->create_blank_pane(cell / 16, cell % 16);
    splitter->recalc_layout();
    return 1;
}

} // extern "C"
