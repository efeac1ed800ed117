/*
 * wsinstall.cpp - the window stack's installer: the cells of the screen
 * reader, the library layer, the data references and the text scanners
 * that opening and closing screens serve.
 */
#include "korv/foundation/libcells.h"
#include "korv/foundation/scan.h"
#include "korv/model/datacells.h"
#include "saved.h"
#include "winint.h"

namespace {
int open_pushed(SCREEN_REC *s, int row, int column) { return screen_push(s, row, column, false); }

int close_after_failure() { return sm_close_window(); }

void enter_unless_deferred(SCREEN_REC *s)
{
    WindowCells &c = window_cells();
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
    LibraryCells &l = library_cells();
    l.formlist_open = formlist_open;
    l.screen_read_named = screen_read_named;
    l.cursor_window_position = cursor_window_position;
    scan_cells().wcount = sm_wcount;
    data_cells().display_top = display_top;
    message_window_install();
}
