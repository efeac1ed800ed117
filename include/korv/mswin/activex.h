/*
 * activex.h - the hooks through which the Windows layer makes, fills,
 * refreshes and takes down the windows of ActiveX widgets (platform kind
 * 20); start-up fills them from the integration layer. Without them no
 * container window class is registered and such widgets get no window.
 */
#ifndef KORV_MSWIN_ACTIVEX_H
#define KORV_MSWIN_ACTIVEX_H

#include "korv/mswin/win.h"

struct MW_CREATE;
struct MW_WIDGET;

struct MW_AX_HOOKS {
    /* the creation hook of the widget-type row: 0 to go on */
    int (*create)(MW_CREATE *context, void **param, DWORD *style, SIZE *size);
    /* right after the window is made: 0, or -2 without a control */
    int (*realize)(MW_WIDGET *widget, int flag);
    /* before the window is destroyed */
    void (*release)(MW_WIDGET *widget);
    /* after a widget operation of the layer */
    void (*refresh)(MW_WIDGET *widget);
    /* class registration at start-up: non-zero on success */
    int (*register_class)(HINSTANCE instance);
};

extern "C" void sm_mw_activex_hooks_set(const MW_AX_HOOKS *hooks);
const MW_AX_HOOKS *mw_activex_hooks();

#endif
