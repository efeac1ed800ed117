/*
 * printscreen.h - a picture of the MDI area, the frame or the current
 * screen printed on a printer, scaled to the printer's resolution and
 * page.
 */
#ifndef KORV_MSWIN_PRINTSCREEN_H
#define KORV_MSWIN_PRINTSCREEN_H

#include "korv/mswin/win.h"

/* What sm_mw_PrintScreen prints. */
enum { MW_PRINT_MDI = 1, MW_PRINT_SCREEN_WINDOW = 2, MW_PRINT_FRAME = 3 };

/* The printed size of a source of width by height pixels: by the two
   devices' resolutions, then shrunk, proportions kept, to the page. */
SIZE mw_print_size(int width, int height, int screen_dpi_x, int screen_dpi_y, int printer_dpi_x, int printer_dpi_y,
                   int page_width, int page_height);

extern "C" {
int sm_mw_PrintScreen(int what, int ask);
}

#endif
