/*
 * axwin.h - ActiveX widget windows as the Windows layer and start-up reach
 * them: the container window class, the widget hooks of platform kind 20,
 * and the hand-off of accelerator keys to a focused control.
 */
#ifndef KORV_INTEGRATION_AXWIN_H
#define KORV_INTEGRATION_AXWIN_H

#include "korv/mswin/activex.h"

/* The internal event that tells the executive a control's event ran. */
enum { AX_EVENT_NOTICE = 4143 };

extern "C" {
int sm_ax_register_class(HINSTANCE instance);
int sm_ax_widget_create(MW_CREATE *context, void **param, DWORD *style, SIZE *size);
int sm_ax_widget_realize(MW_WIDGET *widget, int flag);
void sm_ax_container_release(MW_WIDGET *widget);
void sm_ax_container_update(MW_WIDGET *widget);
LRESULT CALLBACK sm_ax_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void sm_ax_children_subclass(MW_WIDGET *widget);
BOOL CALLBACK sm_ax_child_subclass(HWND window, LPARAM widget);
BOOL CALLBACK sm_ax_child_unsubclass(HWND window, LPARAM unused);
LRESULT CALLBACK sm_ax_child_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
MW_WIDGET *sm_ax_widget_of_window(HWND window);
/* 0 when the control translated the message as an accelerator, else 1. */
int sm_ax_translate_accel(MSG *message);
/* The pump's message callback while a control has the focus: 1 when the
   message was handled, 0 to leave it to the pump. */
int sm_ax_msg_filter(MSG *message, void *dialog_window);
/* The hooks start-up hands the Windows layer. */
const MW_AX_HOOKS *sm_ax_hooks(void);
}

#endif
