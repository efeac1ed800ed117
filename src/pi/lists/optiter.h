/*
 * optiter.h - the items of an option menu or combo box read one after the
 * other by the platform as it fills its own list.
 */
#ifndef KORV_PI_OPTITER_H
#define KORV_PI_OPTITER_H

struct WIDGET_REC;
struct PI_WIDGET;
struct PI_OPTION_ITER;

/* Null when the widget has no list or an empty one, or when both flags
   are set and no item holds the field's value. */
PI_OPTION_ITER *sm_pi_option_iter_new(WIDGET_REC *widget, int flag, int flag2);
/* The next item's text; null at the end, when the iterator is freed. */
const char *sm_pi_option_iter_next(PI_OPTION_ITER *iterator);
/* The rows the list shows, 0 for as many as it has items. */
int sm_pi_option_iter_value(PI_OPTION_ITER *iterator);
/* An iterator over the widget's items, remembered in the widget as made
   or not (PW_SELECTION_ITERATOR). */
PI_OPTION_ITER *sm_pi_widget_selection_iter(PI_WIDGET *widget, int flag);

#endif
