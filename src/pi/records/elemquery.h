/*
 * elemquery.h - what the platform asks of an element before it makes its
 * window: the scroll bars it carries and whether its text runs over
 * several lines.
 */
#ifndef KORV_PI_ELEMQUERY_H
#define KORV_PI_ELEMQUERY_H

struct PI_ELEMENT;

/* Which flag of sm_pi_element_attr_flag. */
enum { PI_ELEM_SHIFT_BAR = 1, PI_ELEM_SCROLL_BAR = 2 };

/* 1: the widget's shift block shows a horizontal bar (never for a
   word-wrapped field); 2: its array shows a vertical bar. 0 otherwise. */
int sm_pi_element_attr_flag(PI_ELEMENT *element, int which);
/* 1 when the widget's attribute query 15 answers a number of lines. */
int sm_pi_element_color_of(PI_ELEMENT *element);

#endif
