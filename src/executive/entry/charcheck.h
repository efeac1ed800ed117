/*
 * charcheck.h - the per-keystroke character check of the cursor's field.
 */
#ifndef KORV_CHARCHECK_H
#define KORV_CHARCHECK_H

/* The key (case-converted) when it may go into the field at the cursor, 0
   when refused (the message shown when CHAR_VAL_OPT asks for it). whole: 1
   checks the field's whole data, 0 the element's visible text. */
int field_char_check(int key, int whole);

#endif
