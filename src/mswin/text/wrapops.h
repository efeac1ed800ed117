/*
 * wrapops.h - the platform operations of word-wrapped texts: a changed
 * range re-wrapped in the control (1060), the line around an offset
 * (3091), an offset moved by lines at the same pixel position (3092).
 */
#ifndef KORV_MSWIN_WRAPOPS_H
#define KORV_MSWIN_WRAPOPS_H

#include "korv/pi/platform.h"

extern "C" {
int sm_mw_wrap_replace(PI_WRAP_REQ *request);
int sm_mw_wrap_line_bounds(int trim, WRAP_BOUNDS_REQ *request);
int sm_mw_wrap_line_move(int from_top, WRAP_MOVE_REQ *request);
}

#endif
