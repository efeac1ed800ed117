/*
 * visible.h - the occurrences (from 0) a shared window shows: set by the
 * platform when asked (1061), forgotten when the window scrolls.
 */
#ifndef KORV_PI_VISIBLE_H
#define KORV_PI_VISIBLE_H

struct PI_ELEMENT;
struct PI_WIDGET;

void sm_pi_widget_set_visible_range(PI_ELEMENT *element, int first, int count);
void sm_pi_widget_clear_visible_range(PI_ELEMENT *element);
int sm_pi_widget_occurrence_visible(PI_WIDGET *widget, int index);

#endif
