/*
 * pixmap.h - a named picture drawn into a new bitmap, for the layers that
 * hand pictures on (an OLE picture object is made from one).
 */
#ifndef KORV_MSWIN_PIXMAP_H
#define KORV_MSWIN_PIXMAP_H

#include "korv/mswin/win.h"

extern "C" {
/* A new device-dependent bitmap of the named picture at that size (0: the
   picture's own), or null. The caller deletes it. */
HBITMAP sm_mw_pixmap_bitmap(int width, int height, const char *name);
}

#endif
