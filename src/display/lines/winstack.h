/*
 * winstack.h - the window stack as the display walks it (top first through
 * the links to the window below), and a screen's visible rectangle.
 */
#ifndef KORV_WINSTACK_H
#define KORV_WINSTACK_H

#include "korv/display/winops.h"
#include "korv/model/screen.h"

enum { NO_VIEWPORT = 255 };

/* Visible part of a screen: screen rows and columns of its viewport. */
struct ViewRect {
    int top, left, bottom, right;
};

ViewRect screen_view(const SCREEN_REC *s);
/* The viewport shifted onto the display. */
ViewRect screen_display_rect(const SCREEN_REC *s);

/* Fills the windows bottom first; answers their count (at most max). */
int stack_bottom_up(SCREEN_REC **out, int max);
enum { STACK_MAX = 256 };

/* Composes a whole display line from every window of the stack, bottom
   first, into the compose line (the display itself is not touched). */
void display_line_compose(int line);

int mouse_tell(int operation, void *data);
bool mouse_hook_on();

/* The marks of one display line drawn into its composition; the handle
   cell the cursor goes to while one is set. */
void display_marks_paint(int line);
bool display_marks_handle(int *line, int *column);

#endif
