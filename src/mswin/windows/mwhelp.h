/*
 * mwhelp.h - help requests to the help viewer (the help hook and context
 * help), and the message filter that gives F1 in a menu and clicks in
 * help mode their meaning.
 */
#ifndef KORV_MSWIN_MWHELP_H
#define KORV_MSWIN_MWHELP_H

#include "korv/mswin/win.h"

#include <string>

/* Posted to the frame: F1 in a menu (wParam 2); to a window: context help. */
enum { MW_HELP_REQUEST = WM_USER + 100, MW_HELP_IN_MENU = 2, MW_CONTEXT_HELP = WM_USER + 102 };

/* The viewer command of a help text: contents for none or two blanks, a
   context number for leading digits that are not 0, else a partial key
   (the text). */
UINT mw_help_command(const char *text, ULONG_PTR *data);

extern "C" {
/* The help hook installed, and the settings' help file found along the
   search path as the layer's help file and the books' place. */
void sm_mw_help_setup(void);
int sm_mw_winhelp_hook(const char *text);
void sm_mw_msgfilter_install(int flag);
LRESULT CALLBACK sm_mw_msgfilter_proc(int code, WPARAM wparam, LPARAM lparam);
}

#endif
