/*
 * dispinstall.cpp - the display's cells, and the installer that hands the
 * layers below the display services they call through their cells.
 */
#include "korv/display/compose.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/display_install.h"
#include "korv/display/paint.h"
#include "korv/display/ttydrv.h"
#include "korv/display/window.h"
#include "korv/executive/keys.h"
#include "korv/foundation/termout.h"
#include "korv/foundation/video.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"

DisplayCells &display_cells()
{
    static DisplayCells c;
    return c;
}

PaintCells &paint_cells()
{
    static PaintCells c;
    return c;
}

namespace {
void inval_span(SCREEN_REC *screen, int row, int left, int right)
{
    sm_inval_window_line(screen, row, left, right - left + 1);
}

const char *label_of(const char *name, int *key)
{
    const char *p = name;
    int k = key_name_parse(&p);
    if (k <= 0 || *p)
        return nullptr;
    *key = k;
    const char *label = key_label_lookup(k);
    return label ? label : name;
}

/* Before a key wait: every dirty line out and the cursor in place. */
int wait_refresh()
{
    sm_flush();
    display_stack_settled();
    return 0;
}

void display_size(int *lines, int *columns)
{
    *lines = display_status_line() + 1;
    *columns = display_columns();
}
} // namespace

void display_install()
{
    data_cells().field_mark_changed = field_mark_changed;
    model().cells.inval_span = inval_span;
    video_cells().display_setup = line_draw_init;
    paint_install();
    display_cells().insert_mode = insert_mode;
    display_cells().key_label = label_of;
    display_cells().viewport_reapply = viewport_reapply;
    KeyCells &k = key_cells();
    k.wait_refresh = wait_refresh;
    k.rescreen = sm_rescreen;
    k.print_screen = [] { screen_print(); };
    k.display_size = display_size;
    /* The terminal is the device unless a platform layer brought its own.
     * On Windows there is no terminal driver: the presentation layer always
     * brings the device. */
#ifndef _WIN32
    if (!term_out_state().driver)
        tty_driver_install();
#endif
}
