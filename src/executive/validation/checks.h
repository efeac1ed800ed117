/*
 * checks.h - the single-purpose checks of a field's whole value: check
 * digits, range edits with their typed comparison, the table lookup
 * against another screen, the search for a field holding a text, and the
 * wildcard matcher of file names.
 */
#ifndef KORV_CHECKS_H
#define KORV_CHECKS_H

/* Compare types of the range edits. */
enum { COMPARE_DIGIT = 1, COMPARE_NUMERIC = 4 };

/* Messages of the checks. */
enum { SM_TOO_FEW_DIGITS = 32793, SM_CKDIGIT = 32794, SM_OUTRANGE = 32799, SM_TABLOOK = 32858 };

/* 0 in range or no range edits; -1 out of range (cursor moved, message shown). */
int range_check(const char *text, int field_number, int occurrence);
/* Negative, 0 or positive like a string comparison. */
int typed_compare(const char *value, const char *limit, int compare_type);
/* 0 found; -1 not found or the lookup screen did not open (message shown). */
int table_lookup(int field_number, int occurrence, const char *text, const char *lookup_screen, int length);
/* Field number (from 1) of the first field holding the text, its
   occurrence through *occurrence (0 outside arrays); 0 when none. */
int field_search(const char *text, int *occurrence, int limit);
int field_search_goto(const char *text, int limit);
/* 0 when the whole text matches the pattern ("*" and "?"), else -1. */
int wildcard_match(const char *text, const char *pattern);

#endif
