/*
 * gdismall.h - small GDI services: a bitmap's size, a system bitmap by
 * id, a rectangle grown at its bottom or right edge.
 */
#ifndef KORV_MSWIN_GDISMALL_H
#define KORV_MSWIN_GDISMALL_H

#include "korv/mswin/win.h"

extern "C" {
/* 1 with the size written, 0 for no bitmap. */
int sm_mw_bitmap_size(HBITMAP bitmap, int *width, int *height);
HBITMAP sm_mw_system_bitmap(int id);
void sm_mw_rect_grow_bottom(RECT *rect, int n);
void sm_mw_rect_grow_right(RECT *rect, int n);
}

#endif
