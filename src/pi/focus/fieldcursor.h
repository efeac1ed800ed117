/*
 * fieldcursor.h - where the cursor stands in a field's text, as the focus
 * and the selection both read it.
 */
#ifndef KORV_PI_FIELDCURSOR_H
#define KORV_PI_FIELDCURSOR_H

struct FIELD_REC;

int sm_pi_field_shift_offset(FIELD_REC *element);
/* The shift offset plus the cursor's offset in the element. */
int sm_pi_field_cursor_column(FIELD_REC *element);
/* The first element of the element's widget. */
FIELD_REC *pi_base_field(FIELD_REC *element);
int pi_field_wrapped(const FIELD_REC *element);

#endif
