/*
 * start.h - start-up and shut-down of the Windows layer: the window
 * classes, the frame with its MDI client and status line, the frame's
 * placement from the settings, the application font, the end request.
 */
#ifndef KORV_MSWIN_START_H
#define KORV_MSWIN_START_H

#include "korv/mswin/win.h"

#include "mwstate.h"

/* The start operation's record. */
struct MW_START_ARGS {
    int *argc;
    char ***argv;
};

extern "C" {
int sm_mw_start(MW_START_ARGS *arguments);
void sm_mw_exit_request(void);
void sm_mw_stop(void);
int sm_mw_classes_register(void);
int sm_mw_frame_create(void);
int sm_mw_placement_read(HWND frame, WINDOWPLACEMENT *placement, int show_command);
void sm_mw_statusline_settings(void);
void sm_mw_state_save(HWND frame);
void sm_mw_app_font_init(void);
int sm_mw_platform_number(void);
LRESULT CALLBACK sm_mw_frame_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
}

/* The status-line style word of a "Flags" value. */
uint32_t mw_status_flags(const char *words, bool palette);

#endif
