/*
 * arraystate.h - process-wide state of scrolling arrays and the cells
 * through which they reach layers built above the screen model (word wrap,
 * grids, the display, the executive). An empty cell is that service absent.
 */
#ifndef KORV_ARRAYSTATE_H
#define KORV_ARRAYSTATE_H

#include "korv/model/arrays.h"

struct ArrayCells {
    /* Executive: the global function-suppression flags. */
    int (*functions_suppressed)() = nullptr;
    /* Executive: the selection mark of a group member's element drawn. */
    void (*group_mark_draw)(FIELD_REC *element) = nullptr;
    /* Executive: a field group's selection reset to its default. */
    void (*group_reset)(GROUP_REC *group) = nullptr;
    /* Display: the cursor position of a screen brought up to date. */
    void (*cursor_recompute)(SCREEN_REC *screen) = nullptr;
    /* Cursor to an occurrence at a character offset. */
    int (*off_gofield)(int field_number, int occurrence, int offset) = nullptr;
    /* Property system: a cleared widget hides its column arrow. */
    void (*column_arrow_hide)(WIDGET_REC *widget) = nullptr;
};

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
