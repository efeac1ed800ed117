/*
 * mwcolours.h - colours of the Windows layer: the application palette with
 * its reference-counted entries, colour texts ("r / g / b",
 * system colour names, inherited backgrounds) and colour pairs.
 */
#ifndef KORV_MSWIN_COLOURS_H
#define KORV_MSWIN_COLOURS_H

#include "korv/mswin/win.h"

#include <cstdint>
#include <vector>

#include "korv/model/reftypes.h"
#include "mwstate.h"

/* Flags of a colour text. */
enum : int {
    MWC_FG_SYSTEM = 0x1,       /* the foreground text names a system colour */
    MWC_BG_SYSTEM = 0x2,       /* the background text names a system colour */
    MWC_BG_SCREEN = 0x10,      /* the background is the given screen's */
    MWC_BG_ENCLOSING = 0x20,   /* the background is the nearest enclosing box's */
};

/* What a box offers the background walk of flag 0x20. */
struct MW_BOX_BACK {
    MW_BOX_BACK *outer;        /* the enclosing box; null at the screen */
    int32_t from_outside;      /* non-zero: the box takes its colour from outside */
    COLORREF background;
    MW_SCREEN *screen;         /* the box's screen */
};

/* A widget's colour: the brush descriptions and the shared brushes. */
struct MW_COLOR_PAIR {
    LOGBRUSH brush[2];
};

/* The application palette (one, process-wide). */
struct MW_PALETTE {
    LOGPALETTE *copy;          /* the logical palette as last set; null without one */
    int32_t size;              /* SIZEPALETTE */
    int32_t reserved;          /* NUMRESERVED */
    int32_t last;              /* index of the last entry in use */
    int32_t bits;              /* colour resolution per channel */
    int32_t *counts;           /* per entry: 0 free, -1 claimed, n referenced */
    HBITMAP caret;             /* the coloured caret's bitmap; null */
    int32_t redraw;            /* non-zero: palette changes redraw the thread's windows */
    std::vector<std::pair<COLORREF, int>> noted; /* deferred releases {colour, contrast} */
    int32_t hint;              /* highest entry known to have become free; 0: no search */
    char *basic[16];           /* the 16 basic colour texts of the settings */
};

MW_PALETTE &mw_palette();
/* Frees the palette and the texts; for tests and exit. */
void mw_palette_reset();
/* Builds the palette from given display facts: the size, the reserved
   count, bits per channel and the system palette's entries (size of them). */
int mw_palette_build(int size, int reserved, int bits, const PALETTEENTRY *system);

extern "C" {
int sm_mw_palette_create(void);
void sm_mw_palette_free(void);
int sm_mw_palette_in_use(void);
HPALETTE sm_mw_palette_handle(void);
HPALETTE sm_mw_palette_select(HDC context);
int sm_mw_palette_realize(HWND window);
void sm_mw_palette_changed(HWND changer, HWND window);
COLORREF sm_mw_palette_color(int red, int green, int blue, int contrast);
COLORREF sm_mw_palette_color_existing(int red, int green, int blue);
int sm_mw_palette_color_addref(COLORREF colour, int contrast);
int sm_mw_palette_color_release(COLORREF colour, int contrast);
void sm_mw_palette_color_release_later(COLORREF colour, int contrast);
void sm_mw_palette_release_noted(void);
COLORREF sm_mw_color_rgb(COLORREF colour);
COLORREF sm_mw_color_contrast(COLORREF colour, int mode);
void sm_mw_rgb_to_hls(COLORREF colour, int *hue, int *lightness, int *saturation);
COLORREF sm_mw_hls_to_rgb(int hue, int lightness, int saturation);
/* Mode 0 contrast, 1 shadow, 2 highlight; 0 for another mode. */
COLORREF sm_mw_color_derive(COLORREF colour, int mode);

int sm_mw_sys_color_name(const char *name, COLORREF *colour);
int sm_mw_color_spec_rgb(const char *text, int contrast, COLORREF *colour);
int sm_mw_color_spec_valid(const char *text);
int sm_mw_color_spec_eval(const char *text, int flags, void *record, int contrast, int foreground, COLORREF *colour);
HBRUSH sm_mw_color_spec_get(const char *text, int contrast, int flags, int foreground, MW_COLOR_PAIR *pair,
                            HBRUSH *brushes, void *record);
void sm_mw_color_pair_make(COLORREF colour, MW_COLOR_PAIR *pair, HBRUSH *brushes, int contrast);
void sm_mw_color_pair_free(int contrast, MW_COLOR_PAIR *pair, HBRUSH *brushes);
int sm_mw_occ_colors(DATA_REF *ref, HBRUSH *fg_brush, COLORREF *fg, HBRUSH *bg_brush, COLORREF *bg, int *kind);
int sm_mw_basic_colors(uint16_t (*entries)[3]);
}

#endif
