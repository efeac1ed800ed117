/*
 * qplscreen.h - a screen's own QPL text, for the window stack: compiled as
 * the current screen's module when it opens (its top-level code runs once)
 * and released when it closes.
 */
#ifndef KORV_QPL_QPLSCREEN_H
#define KORV_QPL_QPLSCREEN_H

/* Makes the text the current screen's module, or releases the module when
   text is null: 0, or -1 (a compile error has been shown). */
int qpl_screen_module_set(const char *text);

#endif
