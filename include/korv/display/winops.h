/*
 * winops.h - what the windows that read keys (message box, questions)
 * take from the display: the top of the window stack, the window-system
 * requests, and the changes of a screen's field table they share with
 * window placement.
 */
#ifndef KORV_DISPLAY_WINOPS_H
#define KORV_DISPLAY_WINOPS_H

#include "korv/model/screen.h"

SCREEN_REC *stack_top();

/* The window-system hook is installed (the platform draws the windows). */
bool ws_hook_on();
int ws_request(int request, int value, void *data);

/* The field table in reading order, numbered 1..n, names indexed again. */
void screen_fields_sort(SCREEN_REC *screen);
/* Takes a widget's elements out of the field table and frees the widget. */
void screen_widget_remove(SCREEN_REC *screen, WIDGET_REC *widget);

/* A widget's element length; the element texts follow unless it shifts. */
void widget_length_set(WIDGET_REC *widget, int length);

#endif
