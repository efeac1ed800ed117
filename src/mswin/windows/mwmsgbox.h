/*
 * mwmsgbox.h - the message box of operation 2560: the system's box for the
 * standard buttons, a dialog built at run time for buttons of the
 * application's own; the answer goes into the input queue as one key.
 */
#ifndef KORV_MSWIN_MSGBOX_H
#define KORV_MSWIN_MSGBOX_H

#include "korv/mswin/win.h"

#include <vector>

#include "korv/pi/platform.h"

/* The id of the icon item of a built box. */
enum { MW_MSGBOX_ICON_ID = 2704 };

/* The pixel layout of a built box. */
struct MW_MSGBOX_LAYOUT {
    RECT bounds;                 /* the dialog's client area */
    RECT icon;                   /* empty without an icon */
    RECT text;
    std::vector<RECT> buttons;
    int button_width;
    int row_width;
};

/* Laid out from the measured text and label extents: text_width and
   text_height as DrawText gave them, icon_size 0 without an icon. */
MW_MSGBOX_LAYOUT mw_msgbox_layout(int text_width, int text_height, const std::vector<int> &label_widths,
                                  int icon_size);

/* The in-memory dialog template of a laid-out box, in dialog units of
   the base units bx and by. */
std::vector<WORD> mw_msgbox_template(const MW_MSGBOX_LAYOUT &layout, const char *title, const char *text,
                                     const PI_MESSAGE &request, DWORD style_bits, bool icon, int bx, int by);

/* The key a standard box's answer pushes. */
int mw_msgbox_answer_key(int answer);

extern "C" {
int sm_mw_message_box(int kind, PI_MESSAGE *request);
int sm_mw_msgbox_dialog(HWND owner, PI_MESSAGE *request, const char *title, DWORD style_bits);
INT_PTR CALLBACK sm_mw_msgbox_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
HICON sm_mw_msgbox_icon(const char *name, DWORD style_bits);
}

#endif
