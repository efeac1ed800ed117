/*
 * rwpaper.h - the printer's paper: the table of paper names and their
 * printer codes, a page size applied to and read back from a printer's
 * settings block, and the character set of the system's code page.
 */
#ifndef KORV_MSWIN_RWPAPER_H
#define KORV_MSWIN_RWPAPER_H

#include "korv/mswin/win.h"

#include <cstddef>
#include <cstdint>

#include "korv/report/rwtypes.h"

struct MW_PAPER {
    const char *name; /* also a page-size text of the geometry parser */
    short code;       /* the printer's paper code */
};
extern const MW_PAPER k_mw_papers[];
extern const size_t k_mw_paper_count;

/* The paper code of a size in twips: the first paper within 5 twips
   (width and height together); 0 when none. */
int sm_rw_paper_code(int32_t width, int32_t height);
/* Puts the size into the settings block; true when it changed. */
bool sm_rw_paper_set(DEVMODEA *mode, int32_t width, int32_t height);
/* The paper name of the settings block into name, and its orientation. */
void sm_rw_paper_sync(const DEVMODEA *mode, char *name, size_t size, int32_t *orientation);
/* The page size and orientation of a geometry in twips put into the
   settings block; true when it changed. */
bool sm_rw_win_devmode_apply(DEVMODEA *mode, const RW_GEOMETRY *geometry);
/* The character set of fonts for a code page. */
BYTE sm_rw_win_charset(UINT code_page);

#endif
