/*
 * numtext.h - classification and reading of number texts for conversions:
 * an integer is an optional sign and decimal digits; a real number has a
 * decimal part (with the application's decimal character) or an exponent.
 * Blanks around the number are allowed.
 */
#ifndef KORV_PROPS_NUMTEXT_H
#define KORV_PROPS_NUMTEXT_H

#include <cstdint>

enum { NUMBER_NONE = 1, NUMBER_REAL = 2, NUMBER_INTEGER = 16 };

int text_number_kind(const char *text);
/* The integer of a text classified as one; -1 when it lies outside the
   32-bit range (signed, or unsigned when asked). */
int text_integer_value(const char *text, bool is_unsigned, int32_t *out);
/* The number of a text classified as a number; -1 when it cannot be read. */
int text_double_value(const char *text, double *out);

#endif
