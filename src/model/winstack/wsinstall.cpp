/*
 * wsinstall.cpp - the window stack's installer: the cells of the screen
 * reader and the data references that opening and closing screens serve.
 */
#include "korv/model/datacells.h"
#include "saved.h"
#include "winint.h"

namespace {
// Connects the layers below to the window stack through function cells: window_stack_install
// stores small adapters that fix the arguments the cells' callers do not supply, such as the false
// given to screen_push. Until it has run, those cells do not point here.
int open_pushed(SCREEN_REC *s, int row, int column) { return screen_push(s, row, column, false); }

int close_after_failure() { return sm_close_window(); }

void enter_unless_deferred(SCREEN_REC *s)
{
    WindowCells &c = window_cells();
    // Without a pending_get cell the screen is entered at once; otherwise the pending open may ask
    // for deferral through defer_entry, and entry is then skipped here.
    if (c.pending_get) {
        PENDING_OPEN p{};
        c.pending_get(&p);
        if (p.defer_entry)
            return;
    }
    screen_enter_after_read(s, 0);
}

SCREEN_REC *display_top() { return window_state().display_top; }

int menus_read(SCREEN_REC *s, int version) { return screen_menus_install(s, version); }
} // namespace

extern "C" int sm_wcount(void)
{
    WindowState &w = window_state();
    if (!w.stack_base)
        return -1;
    // The base form itself is not counted, so a base with two windows above it gives 2 and a base
    // alone gives 0.
    int n = 0;
    for (SCREEN_REC *s = w.stack_base->above; s; s = s->above)
        ++n;
    return n;
}

void window_stack_install()
{
    ModelCells &m = model().cells;
    m.screen_open = open_pushed;
    m.window_close = close_after_failure;
    m.enter_after_read = enter_unless_deferred;
    m.screen_menus_read = menus_read;
    data_cells().display_top = display_top;
}
