/*
 * dispinstall.cpp - the display's cells, its installer (painting and the
 * terminal driver), and what start-up gives the layers below.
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

void window_span_inval(SCREEN_REC *screen, int row, int left, int right)
{
    sm_inval_window_line(screen, row, left, right - left + 1);
}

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
    /* The terminal is the device unless a platform layer brought its own.
     * On Windows there is no terminal driver: the presentation layer always
     * brings the device. */
#ifndef _WIN32
    if (!term_out_state().driver)
        tty_driver_install();
#endif
}
