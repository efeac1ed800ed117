/*
 * arraystate.h - process-wide state of scrolling arrays (their cells:
 * korv/model/arraycells.h).
 */
#ifndef KORV_ARRAYSTATE_H
#define KORV_ARRAYSTATE_H

#include "korv/model/arraycells.h"
#include "korv/model/arrays.h"

struct ArrayState {
    ArrayCells cells;
    bool held_set_busy = false;      /* re-entry guard of array_held_set */
    FIELD_REC *pinned_element = nullptr; /* element pinned while its array is cleared */
    int pinned_occurrence = 0;       /* the occurrence it answers meanwhile */
};

ArrayState &array_state();
/* Test support: empties the cells and the state. */
void array_state_reset();

/* Notices to the window-system hook. */
int ws_notice(int request, int value, void *data);
int ws_elem_notice(int request, int value, FIELD_REC *element, int32_t number, int32_t extra = 0);
/* Tells the data-change hook; 0 without one. */
int data_change_notify(int operation, int length, int field_number, int occurrence, FIELD_REC *element);

/* screen_fldno_scroll_position; without grow the storage is not asked for
   the rows the window would show: the held count was just set. */
int scroll_position_set(SCREEN_REC *screen, int field_number, int first_shown, int shift_offset, bool grow);

/* The built-in method of per-occurrence texts and the default method. */
scroll_method_fn default_scroll_method();

#endif
