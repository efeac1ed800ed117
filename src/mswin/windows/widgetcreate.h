/*
 * widgetcreate.h - what the hooks of the widget-type table are given
 * while an element's window is made: the window's link to its field and
 * the creation context, and the hooks' forms.
 */
#ifndef KORV_MSWIN_WIDGETCREATE_H
#define KORV_MSWIN_WIDGETCREATE_H

#include "korv/mswin/win.h"

#include "mwstate.h"

struct DATA_REF;

/* A window tied to its field while it is made. */
struct MW_FIELD_LINK {
    MW_WIDGET *widget;   /* the element's record */
    SCREEN_REC *screen;  /* the screen object */
    PI_ELEMENT *element;
    int32_t field_number;
    DATA_REF *ref;       /* the element's occurrence, resolved */
};

/* The creation context a row's hooks see. */
struct MW_CREATE {
    MW_FIELD_LINK *link;
    void *param;         /* the creation parameter; freed after creation */
    PI_ELEMENT *element;
    SIZE size;
    HWND window;         /* the result */
};

/* 0: go on; nonzero: the hook declines and no window is made here. */
typedef int (*mw_create_hook)(MW_CREATE *context, void **param, DWORD *style, SIZE *size);
/* first: 1 right after creation, 0 on later updates. */
typedef void (*mw_update_hook)(MW_WIDGET *widget, int first);
typedef void (*mw_destroy_hook)(MW_WIDGET *widget);

#endif
