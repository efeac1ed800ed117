/*
 * scrollkeys.h - the scrolling keys of the data-entry loop on arrays (page,
 * line and new-line keys, the array nearest the cursor, circular wraps,
 * exit checks) and the validation of a synchronised ring's rows. The
 * data-entry services these calls need come through ScrollKeyCells.
 */
#ifndef KORV_SCROLLKEYS_H
#define KORV_SCROLLKEYS_H

#include "korv/model/screen.h"

/* Logical keys handled (the engine's key codes). Any other code is the
   advance past the end of a field. */
enum {
    SCROLL_KEY_NL = 266,
    SCROLL_KEY_SPGU = 275,
    SCROLL_KEY_SPGD = 276,
    SCROLL_KEY_DARR = 282,
    SCROLL_KEY_UARR = 283,
    /* The advance past the end of a field. */
    SCROLL_KEY_ADVANCE = 0,
};
/* Results of array_scroll_key. */
enum { SCROLL_KEY_DONE = 0, SCROLL_KEY_NOT_MINE = -1, SCROLL_KEY_NOTHING = -2 };
/* Exit reasons handed to the exit processing, and the validation reason. */
enum { EXIT_REASON_PAGE = 5, EXIT_REASON_LINE = 2, VALIDATE_REASON_ROWS = 3 };
/* Directions of the cursor line move. */
enum { CURSOR_LINE_DOWN = 311, CURSOR_LINE_UP = 312 };
/* Options read here. */
enum { OPT_EXIT_CONTEXT = 7, OPT_SCR_KEY_OPT = 68, OPT_WW_COMPATIBLE = 86 };
/* Message shown when a page key cannot move the window. */
enum { SM_MOREDATA = 32834 };

int array_scroll_key(int key);
int array_scroll_key_checked(int key);
int array_next_entry_occurrence(ARRAY_INFO *info);
int cursor_field_validate(int forwards);
int sync_rows_validate(ARRAY_INFO *info, int first, int last);

/* Data-entry services (filled by the executive). Empty: that service is
   absent; see each cell. */
struct ScrollKeyCells {
    /* Whether a field (index from 0) at an occurrence (0: the element's
       own) may take the cursor: > 0 yes. Empty: every field that is not
       entry- or tab-protected at that occurrence may. */
    int (*field_enterable)(int field_index, int occurrence, int flags) = nullptr;
    /* The cursor moved to the next field line down or up: 0 moved, -1
       none. Empty: the cursor cannot move. */
    int (*cursor_line_move)(int direction, int flags) = nullptr;
    /* Exit processing of the current field, and row exit of its grid:
       0 lets the cursor leave. Empty: nothing refuses. */
    int (*field_exit_run)(int reason, int context) = nullptr;
    int (*grid_row_exit_run)(int reason, int context) = nullptr;
    /* One occurrence validated as on field exit: negative on failure.
       Empty: nothing fails. */
    int (*field_occ_validate)(int field_number, int occurrence, int reason) = nullptr;
    /* Selection kind of a widget (-1: no selection widget). Empty: the
       selection widget types, and plain fields inside a field group. */
    int (*selection_kind)(WIDGET_REC *widget) = nullptr;
    /* The cursor to an occurrence of a field at a character offset: 0 or
       -1. Empty: to the occurrence, at the start of its element. */
    int (*off_gofield)(int field_number, int occurrence, int offset) = nullptr;
    /* Grids: the first and last screen columns of a column's cells; 0 when
       the widget is a grid column. */
    int (*grid_cell_columns)(WIDGET_REC *widget, int *first, int *last) = nullptr;
};
ScrollKeyCells &scroll_key_cells();
void scroll_key_cells_reset();

#endif
