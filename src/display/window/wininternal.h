/*
 * wininternal.h - changes of a screen's field table that window placement
 * and the message box share.
 */
#ifndef KORV_WININTERNAL_H
#define KORV_WININTERNAL_H

#include "korv/model/screen.h"

/* The field table in reading order, numbered 1..n, names indexed again. */
void screen_fields_sort(SCREEN_REC *screen);
/* Takes a widget's elements out of the field table and frees the widget. */
void screen_widget_remove(SCREEN_REC *screen, WIDGET_REC *widget);

/* A widget's element length; the element texts follow unless it shifts. */
void widget_length_set(WIDGET_REC *widget, int length);

#endif
