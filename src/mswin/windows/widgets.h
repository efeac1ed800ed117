/*
 * widgets.h - the native windows of widget elements and labels: made,
 * placed, filled with text and given the focus as the core asks.
 */
#ifndef KORV_MSWIN_WIDGETS_H
#define KORV_MSWIN_WIDGETS_H

#include "korv/mswin/win.h"

#include "mwstate.h"

extern "C" {
int sm_mw_widget_record_new(PI_ELEMENT *element);
void sm_mw_widget_record_free(PI_ELEMENT *element);
void sm_mw_element_window_destroy(int going, PI_ELEMENT *element);
}

/* Element operations (1030-1061, 3079, 3080, 3088, 3093 with 2) by code. */
int mw_element_operation(int code, int value, void *data);
/* Label operations 1280-1287 and 3093 with 8. */
int mw_label_operation(int code, int value, void *data);
/* The record of a subclassed window (window property 0). */
MW_WIDGET *mw_widget_of_window(HWND window);

#endif
