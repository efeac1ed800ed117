/*
 * launch.h - running a program and waiting for it, with the active window
 * disabled meanwhile so the user cannot work under it.
 */
#ifndef KORV_MSWIN_LAUNCH_H
#define KORV_MSWIN_LAUNCH_H

#include "korv/mswin/win.h"

extern "C" {
/* Platform 3072: hide 0 shows the program's window normally. The exit
   code, or -1 when it could not be started. */
int sm_mw_program_launch(int hide, const char *command_line);
int sm_mw_program_run(const char *command_line, int show_command, int wait);
}

#endif
