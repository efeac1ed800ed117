/*
 * rwwin.h - the report writer's Windows drivers: "windows" prints through
 * a printer's device context, "clipboard" puts each page on the clipboard
 * as a metafile picture. Both share the state and the drawing.
 */
#ifndef KORV_MSWIN_RWWIN_H
#define KORV_MSWIN_RWWIN_H

#include "korv/mswin/win.h"
#include <commdlg.h>
#include <winspool.h>

#include <cstdint>

#include "korv/report/rwtypes.h"
#include "rwplace.h"

/* The printer chosen in a print dialog, kept between dialogs and handed
   to each device as its device data. */
struct RW_WIN_PRINTER {
    HGLOBAL names;   /* DEVNAMES */
    HGLOBAL mode;    /* DEVMODE */
    char paper[64]; /* the paper name the dialog's record points to */
};

struct RW_WIN_STATE {
    HDC dc;
    HGLOBAL mode;  /* owned DEVMODE; none on the clipboard */
    HGLOBAL names; /* owned DEVNAMES, from the print dialog */
    int32_t x_origin, y_origin;
    RW_PLACEMENT_CTX placement;
    float x_scale, y_scale; /* device units per twip */
    RW_GEOMETRY geometry;   /* the page's, taken at each page start */
    RW_WIN_PRINTER *printer;
    char *output;
    bool own;       /* the device has its own output and document */
    bool page_open; /* a page was started and not ended */
};

int sm_rw_win_driver(RW_HANDLE device, int32_t operation, void *record);
int sm_rw_clipboard_driver(RW_HANDLE device, int32_t operation, void *record);

/* The print and print-setup dialog on a print-dialog record: 1 when the
   user confirmed. */
int sm_rw_win_print_dialog(void *record);
void sm_rw_win_print_dialog_free(void *record);

/* A twip position on the device. */
int32_t sm_rw_win_x(const RW_WIN_STATE *s, int32_t twips);
int32_t sm_rw_win_y(const RW_WIN_STATE *s, int32_t twips);

/* The cached font of a size in twips, a style word and a face (null: any). */
HFONT sm_rw_win_font_get(const RW_WIN_STATE *s, int32_t size, int32_t style, const char *face);
void sm_rw_win_fonts_free();

#endif
