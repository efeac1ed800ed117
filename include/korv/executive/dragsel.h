/*
 * dragsel.h - drag selection over a list box in a selection group, and the
 * range setter the list keys share with it.
 */
#ifndef KORV_EXECUTIVE_DRAGSEL_H
#define KORV_EXECUTIVE_DRAGSEL_H

#include <cstdint>

#include "korv/model/screen.h"

/* Flags of drag_selection_begin: remember the drag, apply and forget it,
   repaint, a new range, a range added to or cleared from the selection,
   the range extended from the widget's last anchor. */
enum { DRAG_REMEMBER = 0x01, DRAG_APPLY = 0x02, DRAG_REPAINT = 0x04, DRAG_NEW_RANGE = 0x10, DRAG_ADD_RANGE = 0x20,
       DRAG_EXTEND = 0x40 };
/* Modes: none; select the range and clear the rest; add it; clear it; a
   single choice following the mouse. */
enum { DRAG_NONE = 0, DRAG_SELECT = 1, DRAG_ADD = 2, DRAG_CLEAR = 3, DRAG_SINGLE = 4 };
enum { DRAG_ANCHOR_ADD = 0x40 };
/* Range operations. */
enum { RANGE_CLEAR = 1, RANGE_SET = 2 };

int drag_selection_begin(FIELD_REC *element, int flags);
/* A press on an item: the modifiers (shift, control, third) choose how. */
int drag_selection_begin_at(FIELD_REC *element, const uint8_t modifiers[3]);
/* The drag reached another item of its list. */
void drag_selection_step(FIELD_REC *element);
/* The button went up: the range is applied and the list validated. */
int drag_selection_finish();
/* EXIT: the drag ends and nothing changes. */
void drag_selection_cancel();
void drag_selection_forget();
bool drag_selection_active();
WIDGET_REC *drag_selection_widget();
int drag_selection_occurrence();
/* The drag's screen is current and the cursor still in its list. */
bool drag_selection_still_valid();
/* Clears (op 1) or sets (op 2) the listed occurrences, with outside the
   others the other way; count -1: a range given as two occurrences. True
   when every occurrence could change. */
int selection_range_set(FIELD_REC *element, int op, int outside, int count, const int *occurrences);
/* Whether painting shows the element's occurrence as selected. */
int drag_in_range(FIELD_REC *element);
/* A screen closes: a drag or a kept anchor on it is forgotten. */
void drag_selection_screen_gone(SCREEN_REC *screen);
void drag_selection_reset();

#endif
