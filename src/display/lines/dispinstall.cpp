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

} // namespace

int display_wait_refresh()
{
    sm_flush();
    display_stack_settled();
    return 0;
}

void display_size_get(int *lines, int *columns)
{
    *lines = display_status_line() + 1;
    *columns = display_columns();
}

void display_screen_print() { screen_print(); }

void display_install()
{
    data_cells().field_mark_changed = field_mark_changed;
    model().cells.inval_span = inval_span;
    video_cells().display_setup = line_draw_init;
    paint_install();
    display_cells().viewport_reapply = viewport_reapply;
    /* The terminal is the device unless a platform layer brought its own.
     * On Windows there is no terminal driver: the presentation layer always
     * brings the device. */
#ifndef _WIN32
    if (!term_out_state().driver)
        tty_driver_install();
#endif
}
