/*
 * cursor.h - the current field of a screen and the cursor's home in a
 * widget, and the cells through which they reach the executive, the
 * display and the property system.
 */
#ifndef KORV_CURSOR_H
#define KORV_CURSOR_H

#include "korv/model/dataref.h"
#include "korv/model/screen.h"

struct CursorCells {
    /* Executive: the next edit of the element replaces its whole text. */
    int (*field_clear_pending)(FIELD_REC *element) = nullptr;
    /* Executive: first and last data column of an element (edit masks);
       empty: the data's first and last character. */
    int (*field_first_column)(FIELD_REC *element) = nullptr;
    int (*field_last_column)(FIELD_REC *element) = nullptr;
    /* Executive: the field at a screen position, or null. */
    FIELD_REC *(*field_at_position)(SCREEN_REC *screen, int line, int column) = nullptr;
    /* Display: the remembered physical cursor line forgotten. */
    void (*cursor_line_forget)() = nullptr;
    /* Property system: PR_QOR70_GOFIELD_SCROLL. */
    int (*gofield_scroll)() = nullptr;
};

struct CursorState {
    CursorCells cells;
};
CursorState &cursor_state();
void cursor_state_reset();

void screen_set_current_field(SCREEN_REC *screen, FIELD_REC *element);
void widget_cursor_home(WIDGET_REC *widget);
int gofield_ref(DATA_REF *ref, int occurrence);
int gofield_element(FIELD_REC *element);
int gofield_widget_occurrence(WIDGET_REC *widget, int occurrence);
int gofield_at_position(int line, int column);
int obj_id_gofield(int space, int id, int occurrence);

#endif
