/*
 * arraycells.h - the cells through which scrolling arrays reach layers
 * built above the screen model (the executive, grids, the display); an
 * empty cell is that service absent.
 */
#ifndef KORV_MODEL_ARRAYCELLS_H
#define KORV_MODEL_ARRAYCELLS_H

struct FIELD_REC;
struct GROUP_REC;
struct SCREEN_REC;
struct WIDGET_REC;

struct ArrayCells {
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
ArrayCells &array_cells();

#endif
