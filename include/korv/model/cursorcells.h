/*
 * cursorcells.h - the cells through which moving the cursor reaches the
 * executive and the property system (filled at start-up), and the cursor
 * placed at a screen position, which the display calls.
 */
#ifndef KORV_MODEL_CURSORCELLS_H
#define KORV_MODEL_CURSORCELLS_H

struct FIELD_REC;
struct SCREEN_REC;
struct WIDGET_REC;

struct CursorCells {
    /* Executive: the next edit of the element replaces its whole text. */
    int (*field_clear_pending)(FIELD_REC *element) = nullptr;
    /* Executive: first and last data column of an element (edit masks);
       empty: the data's first and last character. */
    int (*field_first_column)(FIELD_REC *element) = nullptr;
    int (*field_last_column)(FIELD_REC *element) = nullptr;
    /* Executive: the field at a screen position, or null. */
    FIELD_REC *(*field_at_position)(SCREEN_REC *screen, int line, int column) = nullptr;
    /* Executive: the remembered physical cursor line forgotten, so that the
       next placement is sent again. */
    void (*cursor_line_forget)() = nullptr;
    /* Property system: PR_QOR70_GOFIELD_SCROLL. */
    int (*gofield_scroll)() = nullptr;
};

struct CursorState {
    CursorCells cells;
};
CursorState &cursor_state();
void cursor_state_reset();

/* The current screen's cursor put at a position, and the field there (or
   none) made current; -1 for a position outside the screen. */
int gofield_at_position(int line, int column);

#endif
