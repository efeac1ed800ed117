/*
 * arraystate.h - process-wide state of scrolling arrays and the cells
 * through which they reach layers built above the screen model (word wrap,
 * grids, the display, the executive). An empty cell is that service absent.
 */
#ifndef KORV_ARRAYSTATE_H
#define KORV_ARRAYSTATE_H

#include "korv/model/arrays.h"

struct ArrayCells {
    /* Word-wrap engine: takes a wrapped array (installs its own storage;
       0 or -1), repositions, saves, loads and clears its text. Empty: a
       wrapped array keeps plain occurrence storage. */
    int (*wrap_init)(ARRAY_INFO *info) = nullptr;
    void (*wrap_reposition)(ARRAY_INFO *info) = nullptr;
    void (*wrap_save)(FIELD_REC *first_element) = nullptr;
    void (*wrap_load)(FIELD_REC *first_element) = nullptr;
    int (*wrap_clear)(ARRAY_INFO *info) = nullptr;
    /* The collected initial text of a wrapped field replaces its text. */
    int (*wrap_replace)(WIDGET_REC *widget, const char *text, int length) = nullptr;
    /* Executive: the global function-suppression flags. */
    int (*functions_suppressed)() = nullptr;
    /* Executive: the selection mark of a group member's element drawn. */
    void (*group_mark_draw)(FIELD_REC *element) = nullptr;
    /* Executive: a field group's selection reset to its default. */
    void (*group_reset)(GROUP_REC *group) = nullptr;
    /* Display: the cursor position of a screen brought up to date. */
    void (*cursor_recompute)(SCREEN_REC *screen) = nullptr;
    /* Cursor to a field and occurrence (0 done, -1 refused), and to an
       occurrence at a character offset. */
    int (*gofield)(int field_number, int occurrence) = nullptr;
    int (*off_gofield)(int field_number, int occurrence, int offset) = nullptr;
    /* Executive: validation of the current field after the window moved
       under it (forwards when non-zero). */
    void (*cursor_field_validate)(int forwards) = nullptr;
    /* Synchronised groups: a setting of a group (code 2 the maximum);
       non-zero refuses it. */
    int (*sync_group_set)(SYNC_REC *group, int code, int value) = nullptr;
    /* Property system: a grid's current row moves with inserted or deleted
       occurrences of one of its columns; a cleared widget hides its column
       arrow. */
    void (*grid_current_row_shift)(WIDGET_REC *widget, int occurrence, int count) = nullptr;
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
