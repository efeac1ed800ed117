/*
 * mswin.h - the Windows presentation layer as start-up and applications
 * see it: setting the layer up, the entry point's arguments, the native
 * windows behind screens and widgets, and the message callback.
 */
#ifndef KORV_MSWIN_H
#define KORV_MSWIN_H

#include "korv/mswin/win.h"

typedef int (*mw_msg_callback_fn)(MSG *message, void *data);
typedef LRESULT (*mw_drawing_fn)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

extern "C" {
void sm_pi_mw_setup(const char *settings_name);
int sm_mw_dispatch(int code, int value, void *data);
void sm_mw_output_callback(const char *text, int line_end);
int sm_mw_save_main_args(HINSTANCE instance, HINSTANCE previous, char *command_line, int show_command);
HINSTANCE sm_mw_get_instance(void);
HINSTANCE sm_mw_get_prev_instance(void);
int sm_mw_get_cmd_show(void);
HWND sm_mw_get_frame_wnd(void);
HWND sm_mw_get_client_wnd(void);
HWND sm_mw_drawingarea(void);
HWND sm_mw_widget(int field_number);
HWND sm_mwn_widget(char *name);
HWND sm_mwe_widget(char *name, int element);
int sm_mw_attach_drawing_func(int field_number, mw_drawing_fn function);
int sm_mwn_attach_drawing_func(char *name, mw_drawing_fn function);
int sm_mwe_attach_drawing_func(char *name, int element, mw_drawing_fn function);
mw_msg_callback_fn sm_mw_install_msg_callback(mw_msg_callback_fn function, void *data);
/* The report writer's services, printer and clipboard: before its start. */
int sm_rw_gui_init(void);
}

#endif
