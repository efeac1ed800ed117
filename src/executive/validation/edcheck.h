/*
 * edcheck.h - the regular-expression and date checks of a field occurrence:
 * the value checked, the cursor placed and the message reported on failure,
 * a date written back in its canonical form.
 */
#ifndef KORV_EDCHECK_H
#define KORV_EDCHECK_H

/* 0, or -1. Outside prefix mode (0) a failure scrolls the occurrence (when
 * given) into view, puts the cursor on the failing character and reports
 * SM_RX1, SM_RX2 or SM_RX3. */
int regex_check(int field_number, const char *text, const unsigned char *program, int mode, int occurrence);

/* 0 with the occurrence rewritten as the format writes the parsed value; -1
 * when the text does not fit the format, -2 when the date or time is
 * impossible, the cursor moved to the field and the message reported. */
int date_field_check(const char *text, int field_number, int occurrence, const char *format);

#endif
