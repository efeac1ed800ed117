/*
 * shellfolder.h - the shell's folder browser, apart from the engine's
 * headers (the shell's brings the RPC names the screen model also uses).
 */
#ifndef KORV_MSWIN_SHELLFOLDER_H
#define KORV_MSWIN_SHELLFOLDER_H

#include <cstddef>

struct HWND__;

/* A new block (malloc) with the folder the user chose, or null when the
   browser was cancelled or no block could be had. */
char *mw_shell_folder_pick(HWND__ *owner, const char *title);

#endif
