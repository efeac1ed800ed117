/*
 * widgettypes.h - the widget-type table: for each platform kind the
 * Windows class, its style bits, the size of its per-kind data and the
 * hooks that adjust the creation, fill the window and clean up after it;
 * making and destroying a field element's window from its row.
 */
#ifndef KORV_MSWIN_WIDGETTYPES_H
#define KORV_MSWIN_WIDGETTYPES_H

#include "korv/mswin/win.h"

#include "mwstate.h"

#include "widgetcreate.h"
#include "widgetrec.h"

struct MW_WIDGET_TYPE {
    int32_t kind;            /* platform kind */
    const char *window_class; /* null: the kind makes no window itself */
    DWORD style;             /* WS_CHILD and WS_CLIPSIBLINGS are always added */
    int32_t data_size;       /* zeroed per-kind data made with the window */
    mw_create_hook create;
    mw_update_hook update;
    mw_destroy_hook destroy;
};

extern "C" {
const MW_WIDGET_TYPE *sm_mw_widget_type_find(int kind);
HWND sm_mw_widget_window_create(int kind, MW_CREATE *context);
void sm_mw_widget_destroy(MW_WIDGET *widget);
int sm_mw_widget_update(MW_WIDGET *widget);
/* Platform 1024: the element's window made, shown when its widget is. */
int sm_mw_field_widget_create(PI_ELEMENT *element);
MW_FIELD_LINK *sm_mw_field_link_new(PI_ELEMENT *element);
void sm_mw_field_link_free(MW_FIELD_LINK *link);
void sm_mw_checkbox_metrics(void);
/* The window rectangle's size; its position in content coordinates; a
   move to a content position. 0, or -2 without a window. */
int sm_mw_window_size(HWND window, int16_t *width, int16_t *height);
int sm_mw_window_pos(HWND window, int16_t *x, int16_t *y);
int sm_mw_window_move(HWND window, int x, int y);
}

#endif
