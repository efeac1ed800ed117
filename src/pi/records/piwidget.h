/*
 * piwidget.h - the platform records that hang on the objects of the
 * screen model through their extension chains (tag 4): PI_WIDGET on a
 * widget, with one PI_ELEMENT per onscreen element, and finding them. The
 * platform keeps its own record of each in an opaque pointer.
 */
#ifndef KORV_PI_PIWIDGET_H
#define KORV_PI_PIWIDGET_H

#include <cstdint>

#include "chain.h"
#include "korv/model/screen.h"
#include "korv/pi/platform.h"

struct PI_SCREEN;
struct PI_WIDGET;
struct COLOR_SPEC;
struct PI_FRAME;


/* The element's number in its widget, from 1; 0 without a widget. */
int pi_field_element_number(const FIELD_REC *field);
void *sm_pi_record_of(int kind, void *object);
PI_WIDGET *sm_pi_widget_of(WIDGET_REC *widget);
PI_ELEMENT *sm_pi_element_of_field(FIELD_REC *field);
/* Shared by the widget's kind: elements after the first of a shared
   widget have no window of their own. */
int sm_pi_element_is_shared(PI_ELEMENT *element);

#endif
