/*
 * slider.h - the slider control: an edit showing the value and a bar
 * moving between a minimum and a maximum with a number of decimals; the
 * screen learns of a move through WM_COMMAND codes 1 and 2.
 */
#ifndef KORV_MSWIN_SLIDER_H
#define KORV_MSWIN_SLIDER_H

#include "korv/mswin/win.h"

#include "widgetcreate.h"
#include "widgetrec.h"

#define MW_SLIDER_CLASS "SLIDER"

/* The creation parameter. */
struct MW_SLIDER_CREATE {
    float minimum;
    float maximum;
    int32_t decimals;
    int32_t edit_height;  /* pixels */
    uint32_t flags;       /* MSL_HORIZONTAL */
};
enum : uint32_t { MSL_HORIZONTAL = 1 };

/* The control's own messages. */
enum {
    MSL_LAYOUT = WM_USER,       /* wParam: edit height; answers the height used */
    MSL_EDIT_HEIGHT = WM_USER + 1,
    MSL_RELAYOUT = WM_USER + 5,
    MSL_EDIT = WM_USER + 6,
    MSL_SET = WM_USER + 7,      /* wParam 1 decimals, 2 minimum, 3 maximum */
};
enum { MSL_EDIT_ID = 100, MSL_BAR_ID = 101 };
/* Notification codes to the parent. */
enum { MSL_MOVED = 1, MSL_MOVED_UNFOCUSED = 2 };

extern "C" {
/* Registers the class under the name, "VOSKAslider" without one. */
ATOM sm_mw_slider_register(const char *name, HINSTANCE instance);
LRESULT CALLBACK sm_mw_slider_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int sm_mw_slider_create_hook(MW_CREATE *context, void **param, DWORD *style, SIZE *size);
void sm_mw_slider_update_hook(MW_WIDGET *widget, int first);
}

/* The value text of a bar position: decimals digits after the decimal
   character (no leading zero). */
void mw_slider_value_text(long value, int decimals, char decimal, char *out, size_t size);

#endif
