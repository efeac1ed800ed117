/*
 * groupmarks.h - the check-box marks of selection groups in character
 * mode: a member element's mark cell invalidated for the painter, the
 * marks of a screen held while it is reshaped and drawn again after, and
 * every member element marked changed.
 */
#ifndef KORV_EXECUTIVE_GROUPMARKS_H
#define KORV_EXECUTIVE_GROUPMARKS_H

#include "korv/model/screen.h"

void group_mark_draw(FIELD_REC *element);
void group_marks_show(SCREEN_REC *screen);
void group_marks_refresh(SCREEN_REC *screen);
/* The display's form of the refresh (its answer is always 0). */
int group_marks_redraw(SCREEN_REC *screen);
void group_members_mark_changed(SCREEN_REC *screen);

#endif
