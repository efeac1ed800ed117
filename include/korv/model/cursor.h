/*
 * cursor.h - the current field of a screen and the cursor's home in a
 * widget (their cells: korv/model/cursorcells.h).
 */
#ifndef KORV_CURSOR_H
#define KORV_CURSOR_H

#include "korv/model/cursorcells.h"
#include "korv/model/dataref.h"
#include "korv/model/screen.h"

void screen_set_current_field(SCREEN_REC *screen, FIELD_REC *element);
void widget_cursor_home(WIDGET_REC *widget);
int gofield_ref(DATA_REF *ref, int occurrence);
int gofield_element(FIELD_REC *element);
int gofield_widget_occurrence(WIDGET_REC *widget, int occurrence);
int obj_id_gofield(int space, int id, int occurrence);

#endif
