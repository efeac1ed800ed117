/*
 * fieldselect.h - the executive's whole-field selection as the platform
 * core sees it: whether the next edit of an element replaces its content,
 * ending that selection, the positions a selection is cut to and the
 * field at a screen position.
 */
#ifndef KORV_EXECUTIVE_FIELDSELECT_H
#define KORV_EXECUTIVE_FIELDSELECT_H

struct FIELD_REC;
struct SCREEN_REC;

int field_clear_pending(FIELD_REC *element);
void field_selection_clear();
/* Characters that are not data: punctuation where the character edit takes
   digits, letters or both. */
bool is_punct_char(int c);
bool field_edit_alnum(const FIELD_REC *element);
/* 0 when a display position of an element takes input, -1 for a literal
   of its edit mask or, for the edits above, a punctuation character. */
int field_position_is_data(FIELD_REC *element, int position);
/* The first and last offsets the cursor may take in an element. */
int field_first_column(FIELD_REC *element);
int field_last_column(FIELD_REC *element);
/* The field number at a screen position; ~index of where one would go
   when none lies there; 0 without a screen. */
int field_at_position(SCREEN_REC *screen, int line, int column);

#endif
