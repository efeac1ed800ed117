/*
 * stackwork.h - what the files of the window stack's work share: the
 * saved-screen list as opening and closing ask it, and the display asked
 * directly.
 */
#ifndef KORV_STACKWORK_H
#define KORV_STACKWORK_H

#include "korv/model/winint.h"

/* A character-mode menu is active. */
bool menu_mode_active();
/* The display hears that the stack changed. */
void display_changed();

/* The saved-screen list, as opening and closing use it. */
int saved_screen_available(const char *name, int row);
SCREEN_REC *saved_copy_of(const char *name);
void saved_copy_forget(SCREEN_REC *screen);
int saved_keep_on_close();
/* Opens the kept copy of a name (the list said it is available). */
int saved_screen_open(const char *name, int row, int column);

/* The screen's content freed in the close core's order (not the record). */
void screen_content_release(SCREEN_REC *screen);

#endif
