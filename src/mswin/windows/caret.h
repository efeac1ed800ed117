/*
 * caret.h - the keyboard focus and the caret of field windows: which
 * window of a kind takes the focus, where its caret goes, its shape, and
 * a caret bitmap that stays visible on the field's background.
 */
#ifndef KORV_MSWIN_CARET_H
#define KORV_MSWIN_CARET_H

#include "korv/mswin/win.h"

#include <cstdint>

#include "korv/pi/platform.h"

struct PI_FOCUS_REQ;

/* Operation 2816's record (rectangle out, content coordinates). */
struct MW_CARET_REQ {
    PI_ELEMENT *element;
    int32_t left, top, right, bottom;
};

extern "C" {
void sm_mw_caret_create(HBRUSH background, COLORREF colour, HWND window, int width, int height);
int sm_mw_focus_change(int kind, PI_FOCUS_REQ *request);
int sm_mw_widget_has_selection(HWND window);
/* 1 when a caret bitmap on this colour is inverted to stay visible. */
int sm_mw_caret_inverts(COLORREF colour);
}

/* Operations 2816 and 2817. */
int mw_caret_rect(MW_CARET_REQ *request);
int mw_caret_destroy(int keep);

#endif
