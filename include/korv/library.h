/*
 * library.h - screen libraries as the application sees them: opening normal,
 * system and in-memory libraries, closing them, and opening a screen member
 * as a window or form.
 */
#ifndef KORV_LIBRARY_H
#define KORV_LIBRARY_H

#ifdef __cplusplus
extern "C" {
#endif

int sm_l_open(const char *name);
int sm_l_open_syslib(const char *name);
int sm_l_open_memlib(const void *data, long size, int system);
int sm_l_close(int number);
int sm_l_close_all(void);
int sm_l_window(int number, const char *screen, int line, int column);
int sm_l_at_cur(int number, const char *screen);
int sm_l_form(int number, const char *screen);

#ifdef __cplusplus
}
#endif

#endif
