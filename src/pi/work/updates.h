/*
 * updates.h - pending field updates: changes of a field's data or state
 * queued per screen and element, merged while they wait, and sent to the
 * platform as few operations as what changed on the screen needs.
 */
#ifndef KORV_PI_UPDATES_H
#define KORV_PI_UPDATES_H

#include <cstdint>

#include "korv/pi/platform.h"

struct PI_SCREEN;
struct PI_ELEMENT;
struct FIELD_REC;
struct WIDGET_REC;
struct DATA_REF;

/* Update kinds. */
enum {
    UK_TEXT = 0,
    UK_CHECK = 1,
    UK_WRAP_EDIT = 2,
    UK_SHIFT = 4,
    UK_FIRST_SHOWN = 5,
    UK_ATTR = 6,
    UK_SIZE = 7,
    UK_DATA_LENGTH = 8,
    UK_STATES = 9,
    UK_VSCROLL = 10,
    UK_HSCROLL = 11,
    UK_HIDDEN = 12,
    UK_MNEMONIC = 13,
    UK_JUSTIFY = 14,
    UK_RANGE = 15,
    UK_HEADING = 16,
    UK_TAB = 17,
    UK_OCC_SHIFT = 131,
    UK_SHIFT_BIT = 0x80,
};
enum { EDIT_INSERT = 1, EDIT_DELETE = 2 };
/* Suspension bits of the field updates. */
enum { US_ARRAY_SCROLL = 1, US_OCC_SHIFT = 2 };

struct PI_UPDATE {
    uint32_t kind;
    int32_t occurrence; /* from 1 on a shared element; 0: the element itself */
    intptr_t value;     /* kind 0: owned snapshot; 1: state before; 2: character count; 131: signed count */
    int32_t first;      /* kind 0: first offset; 1: forced; 2: position */
    int32_t second;     /* kind 0: last offset; 2: EDIT_INSERT or EDIT_DELETE */
    int32_t whole;      /* kind 0: send the whole range without comparing */
    PI_UPDATE *next;
};

struct PI_UPDATE_NODE {
    PI_ELEMENT *element;
    PI_UPDATE *first;
    PI_UPDATE *last;
    PI_UPDATE_NODE *next;
};


/* Queueing: 0, -1 out of memory, -2 no PI_ELEMENT, -17 no platform record
   of the widget's first element. */
int sm_pi_update_queue_text(FIELD_REC *field, int occurrence, int first, int last);
int sm_pi_update_queue_occ_insert(FIELD_REC *field, int occurrence, int count);
int sm_pi_update_queue_text_edit(FIELD_REC *field, int start, int end, int inserted);
/* Request 1794: the array of its first element now holds count
   occurrences. Request 1796: n occurrences inserted (deleted when
   negative) at the reference's occurrence of an array of fixed rows. */
int sm_pi_update_queue_occ_shift(int count, FIELD_REC *first);
/* Request 1800: the display attribute of an occurrence (0: the element's
   own) is changing from attribute; per_occurrence 0: the whole field's. */
int sm_pi_update_queue_attr(FIELD_REC *field, int occurrence, int attribute, int per_occurrence);
int sm_pi_update_queue_array_shift(int n, DATA_REF *ref);
void sm_pi_updates_suspend(int bit, int on);
/* The update of a kind at occurrence 0 of an element, made (value 0) and
   queued when none is; null without memory. *created tells which. */
PI_UPDATE *sm_pi_update_get(PI_ELEMENT *element, int kind);
PI_UPDATE *pi_update_get(PI_ELEMENT *element, int kind, bool *created);
/* Requests of the element states (updkinds.cpp): 0, -1, -2 or -17. */
int sm_pi_update_queue_shift_offset(FIELD_REC *field, int offset);
int sm_pi_update_queue_first_occ(FIELD_REC *field, int occurrence);
int sm_pi_update_queue_state(FIELD_REC *field);
int sm_pi_update_queue_data_length(WIDGET_REC *widget, int old_length);
int sm_pi_update_queue_size(WIDGET_REC *widget);
int sm_pi_update_queue_scroll_bar(WIDGET_REC *widget, int kind, int on);
int sm_pi_update_queue_hidden(WIDGET_REC *widget, int before);
int sm_pi_update_queue_mnemonic(FIELD_REC *field);
int sm_pi_update_queue_widget(WIDGET_REC *widget, int kind, int value);
int sm_pi_update_queue_range(FIELD_REC *field);
/* A tab card's tab image changed: the platform sets its tab again. A card
   has no window of its own, so no platform record is asked for. */
int sm_pi_update_queue_tab(WIDGET_REC *card);
/* The element must not be shown (hidden widget, blanked check mark,
   hidden screen); the screen editor shows everything. */
int sm_pi_element_is_hidden(PI_ELEMENT *element);
/* Sends a state update of those kinds at the flush. */
void pi_update_send_state(PI_ELEMENT *element, PI_UPDATE *update);

/* Request 1795: a field's bit is about to change (attribute code, the
   field, its occurrence or 0, the state before). */
int sm_pi_field_update_request(int attribute, FIELD_REC *field, int occurrence, int before);
/* After a click the platform's control toggled itself: set it back to the
   data at the next flush. Null without memory or element. */
PI_UPDATE *sm_pi_update_force_check(PI_ELEMENT *element, int occurrence);
/* An occurrence (0: the element's own) is selected. */
int sm_pi_occ_is_selected(PI_ELEMENT *element, int occurrence);

void sm_pi_updates_flush(PI_SCREEN *screen);
void sm_pi_updates_drop(PI_ELEMENT *element, int kind);
void sm_pi_updates_free(PI_SCREEN *screen);
/* The node of an element on its screen (tests and the flush). */
PI_UPDATE_NODE *pi_update_node(PI_SCREEN *screen, PI_ELEMENT *element);

#endif
