/*
 * dispcells.h - the services of other layers that the character display
 * calls: the mouse layer, the menus, selection groups, scales, grids,
 * containers and the key labels. Each cell is filled by the layer that owns
 * the service; an empty cell is that service being absent.
 */
#ifndef KORV_DISPCELLS_H
#define KORV_DISPCELLS_H

#include <cstdint>

#include "korv/model/screen.h"
#include "korv/tmfields.h"

/* Operations of the mouse hook that the display sends. */
enum {
    MOUSE_OP_SUSPEND = 2,
    MOUSE_OP_RESUME = 3,
    MOUSE_OP_CLEARED = 7,
    MOUSE_OP_RECT_WRITE = 8,
    MOUSE_OP_STATUS_AREAS = 13,
    MOUSE_OP_PAINT_CELL = 16,
};

/* The key areas of the status line handed with MOUSE_OP_STATUS_AREAS: one
   per key label, in descending column order. */
struct STATUS_KEY_AREA {
    int32_t column; /* first status-line column of the label */
    int32_t key;    /* logical key it stands for */
};
struct STATUS_KEY_AREAS {
    int32_t count;
    const STATUS_KEY_AREA *areas;
};

struct DisplayCells {
    /* Mouse hook: operation and its record (a line number, a rectangle of
       four ints, the key-area list). */
    int (*mouse_hook)(int operation, void *data) = nullptr;
    /* The menu flush request before a full refresh. */
    void (*menu_flush)() = nullptr;
    /* Non-zero while a character-mode menu is active. */
    int (*char_menu_active)() = nullptr;
    /* The character-mode menu-bar window attached directly below a window. */
    SCREEN_REC *(*menu_bar_below)(SCREEN_REC *screen) = nullptr;
    /* Redraws the group mark of an element (selection groups). */
    void (*group_mark_redraw)(FIELD_REC *element) = nullptr;
    /* Grid member: invalidates its column (non-zero when it is a member). */
    int (*grid_member_inval)(WIDGET_REC *widget) = nullptr;
    /* Grid member: brings the grid's current cell up to date and answers
       the screen column of the cursor offset, or -1 for no grid member. */
    int (*grid_cursor_column)(FIELD_REC *element, int offset) = nullptr;
    /* Grid member: its cell rectangle {first row, last row, first column,
       last column}; non-zero when it is a member. */
    int (*grid_cell_rect)(FIELD_REC *element, int rect[4]) = nullptr;
    /* Thumb position of a scale element along its track. */
    int (*scale_thumb)(FIELD_REC *element) = nullptr;
    /* Non-zero when the design grid is to be painted. */
    int (*design_grid)() = nullptr;
    /* The label text of a key name (or null when it names no key) and its
       logical key. */
    const char *(*key_label)(const char *name, int *key) = nullptr;
    /* Non-zero when the occurrence an element shows counts as empty, with
       the element's screen current (empty: its text is all blanks). */
    int (*occurrence_empty)(FIELD_REC *element) = nullptr;
    /* Non-zero when the element's occurrence lies in the drag selection. */
    int (*drag_selected)(FIELD_REC *element) = nullptr;
    /* Non-zero when the next typed character replaces the cursor element's
       text (0 for any other element). */
    int (*text_replace_pending)(FIELD_REC *element) = nullptr;
    /* Non-zero when the element can take the cursor under the navigation
       flags. */
    int (*can_take_cursor)(FIELD_REC *element, int flags) = nullptr;
    /* The application's property flag word. */
    int (*app_property_flags)() = nullptr;
    /* Lines the character-mode menu bar keeps at the top. */
    int (*menu_bar_lines)() = nullptr;
    /* Resizes a grid to show rows data rows over width columns, at most what
       its rectangle fits (its box corners follow); non-zero when it changed. */
    int (*grid_fit)(BOX_REC *grid, int rows, int width) = nullptr;
    /* Grid: writes a character and attribute into the line being composed
       at its column separators within first..last. */
    void (*grid_paint_separators)(BOX_REC *grid, int first, int last, int ch, uint32_t attr) = nullptr;
    /* Grid member: the cursor offset in its cell of a screen column. */
    int (*grid_column_offset)(FIELD_REC *element, int column) = nullptr;
    /* Exit processing of the current field and every level above it, up
       to its tab cards (before a shrink). */
    void (*field_exit_to_container)() = nullptr;
    /* Calls a control function (call type 17) by its text, with the screen
       current meanwhile. */
    int (*control_call)(SCREEN_REC *screen, const char *text) = nullptr;
    /* The application manager asked (phase 0: non-zero refuses) and told
       (phase 1) about a resize of the current window. */
    int (*appmgr_resize)(int phase, SCREEN_REC *screen, int lines, int columns) = nullptr;
    /* The date formatting of the status line's clock and elapsed-time
       sections (sm_udtime). Empty: the sections stay blank. */
    char *(*time_format)(const TM_FIELDS *tm, const char *format) = nullptr;
    /* Group marks of a screen drawn again; its answer is shrink's. */
    int (*group_marks_refresh)(SCREEN_REC *screen) = nullptr;
};

DisplayCells &display_cells();

#endif
