/*
 * threed.h - the four system colours of the three-dimensional look with a
 * brush each, and the one-pixel frames drawn in them.
 */
#ifndef KORV_MSWIN_THREED_H
#define KORV_MSWIN_THREED_H

#include "korv/mswin/win.h"

#include "mwstate.h"

/* Sides of sm_mw_3d_frame. */
enum { MW3D_TOP_BOTTOM = 1, MW3D_LEFT_RIGHT = 2, MW3D_ALL = 3 };

extern "C" {
void sm_mw_3d_colors_init(void);
void sm_mw_3d_colors_refresh(void);
void sm_mw_3d_colors_free(void);
/* Top and left edges in colour a, right and bottom in colour b (indexes
   MW3D_HIGHLIGHT..MW3D_FRAME), on the sides asked for. */
void sm_mw_3d_frame(HDC dc, const RECT *rect, int a, int b, int sides);
void sm_mw_3d_raised(HDC dc, const RECT *rect);
void sm_mw_3d_sunken(HDC dc, const RECT *rect);
void sm_mw_3d_etched(HDC dc, const RECT *rect, int sides);
HBRUSH sm_mw_3d_face(HDC dc);
}

#endif
