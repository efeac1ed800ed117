/*
 * wopen.h - the options recorded for the next window open, and opening a
 * window from a text with a position list.
 */
#ifndef KORV_WINSTACK_WOPEN_H
#define KORV_WINSTACK_WOPEN_H

/* Modes of the window open. */
enum { WOPEN_WINDOW = 0, WOPEN_FORM = 2 };

extern "C" {
int sm_setsibling(void);
/* Through the executive's service hook when it is there. */
int sm_window_open_hooked(const char *text);
}

/* Options for the next window open, kept in the window stack's record
   (PENDING_OPEN, korv/model/screenstack.h). */
struct PENDING_OPEN;
void wopen_opts_clear_sibling();
int wopen_opts_sibling_get();
void wopen_opts_set_flag();
void wopen_opts_clear_flag();
int wopen_opts_flag_get();
void wopen_opts_set_viewport(int line, int column, int rows, int columns, int offset_line, int offset_column);
void wopen_opts_clear_viewport();
/* The pending options when a viewport is among them, or null. */
const PENDING_OPEN *wopen_opts_get();
void wopen_opts_set_defer();
void wopen_opts_clear_defer();

/* Mode 0 opens a window (at the position, else at the cursor), mode 2 a
   form; 0 on success, -1 for an empty name, else the opener's error. */
int sm_window_open_spec(const char *text, int mode);

/* Fills the data references' and the window stack's block cells (the
   local data blocks' functions for QPL). */
void ldb_install();

#endif
