/*
 * pirecords.h - the lifecycle of a widget's platform records (PI_WIDGET
 * and its PI_ELEMENTs), their sizes and the attributes the platform asks
 * of them.
 */
#ifndef KORV_PI_PIRECORDS_H
#define KORV_PI_PIRECORDS_H

#include <cstdint>

#include "korv/model/screen.h"
#include "piwidget.h"
#include "visible.h"

struct PI_SCREEN;



PI_WIDGET *sm_pi_widget_new(PI_SCREEN *screen, WIDGET_REC *widget, int created_with_screen);
void sm_pi_widget_free(PI_WIDGET *widget);
int sm_pi_widget_platform_kind(WIDGET_REC *widget);

PI_ELEMENT *sm_pi_element_create(PI_ELEMENT *element, FIELD_REC *field);
int sm_pi_element_open(FIELD_REC *field);
void sm_pi_element_close(FIELD_REC *field, int keep_updates);
void sm_pi_element_destroy(FIELD_REC *field);
void sm_pi_element_set_platform_rec(PI_ELEMENT *element, void *record);
int sm_pi_element_fieldno(PI_ELEMENT *element);
int sm_pi_element_needs_window(PI_ELEMENT *element, int element_number);


/* The pixels an element needs: the widget's sizes where set, else what
   the platform measures. 0, -2 without an element, or the platform's error. */
int sm_pi_element_natural_size(PI_ELEMENT *element, int *width, int *height);
/* A widget's attribute for the platform: codes 10, 6, 7 and 16 its texts
   (out: const char *), 11 and 12 its anchors (float), 15 the widths a
   shifting field needs (int). The object is a PI_WIDGET (kind 1), an
   element (2) or a PI_SCREEN and field number (3). 0, or -2. */
enum { PI_QUERY_WIDGET = 1 };
int sm_pi_widget_attr_query(int code, void *out, int kind, void *object, int field_number);
/* The widget's size follows its contents (its size-to-fit edit is "1"). */
int sm_pi_widget_size_to_contents(const WIDGET_REC *widget);

struct PI_ATTRS;
/* The attribute texts move from the record into the widget. */
void pi_widget_take_over(PI_WIDGET *widget, PI_ATTRS *attrs);
/* Sizes and position of a widget from its attribute record. */
void pi_widget_measure(PI_WIDGET *widget, const PI_ATTRS *attrs);
/* How many of n occurrences fit the widget's height (request 3334), and
   how many of n columns its width (3335). */
int sm_pi_widget_fit_rows(WIDGET_REC *widget, int n);
int sm_pi_widget_fit_columns(WIDGET_REC *widget, int n);

#endif
