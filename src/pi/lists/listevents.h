/*
 * listevents.h - internal events the platform queues for lists, option
 * menus and grid columns, and the activation a widget queues once.
 */
#ifndef KORV_PI_LISTEVENTS_H
#define KORV_PI_LISTEVENTS_H

#include "korv/pi/grids.h"

struct SCREEN_REC;
struct FIELD_REC;
struct WIDGET_REC;
struct BOX_REC;
struct PI_ELEMENT;

/* What the object of sm_pi_queue_event_4131 is. */
enum { EV_OBJ_ELEMENT = 2, EV_OBJ_SCREEN = 15 };

/* Each 0, -1 when pushing failed (4140: or the screen is not the
   current one or shown with it), -2 without an object or screen. */
int sm_pi_queue_event_4131(int offset, int kind, void *object, int field_number);
int sm_pi_queue_event_4138(FIELD_REC *field);
int sm_pi_queue_event_4140(SCREEN_REC *screen, int field_number);

/* changed 0: the selection of the element's field changed (4138); else a
   click that drops the list down (4131 and OPTDN) unless it is down. */
int sm_pi_list_event(PI_ELEMENT *element, int changed);
/* ACTIVATE queued for the widget unless one is queued already. */
int sm_pi_widget_queue_4106(PI_ELEMENT *element);
int sm_pi_widget_drop_pending(PI_ELEMENT *element);

#endif
