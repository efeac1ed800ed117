/*
 * fieldforms.h - what the layers above need of the executive's input forms:
 * edit masks and regular expressions turned between their text and stored
 * forms, a widget's data re-expressed under a new mask, and the choice a
 * selection widget offers.
 */
#ifndef KORV_EXECUTIVE_FIELDFORMS_H
#define KORV_EXECUTIVE_FIELDFORMS_H

#include <cstddef>

#include "korv/model/screen.h"

/* Mask text -> stored form into out (254 bytes): the stored length, or
 * PR_E_BAD_MASK (-104) for an invalid text or a text or stored form longer
 * than 253. */
int editmask_compile_checked(const char *source, char *out);
/* Stored form -> mask text, cut to fit size (with the NUL); the length. */
int editmask_print(char *out, size_t size, const char *stored);
/* Makes stored (null or empty: none) the widget's mask, every occurrence's
 * data read under the old mask and written back under the new one. 0, or -1
 * when memory runs out (nothing changed). */
int editmask_reexpress(WIDGET_REC *widget, const char *stored);

/* Expression text -> program (RX_PROGRAM_MAX bytes): 0, or an error code
 * 1-13 with *error_offset the text offset. */
enum { RX_PROGRAM_MAX = 251, RX_PROGRAM_END = 9 /* the operation closing a program */ };
int regex_compile(const char *source, unsigned char *program, int *length, int *error_offset);
/* Program -> expression text, cut to fit size (with the NUL). */
int regex_print(const unsigned char *program, char *out, size_t size);

/* Selection kinds of a widget. */
enum { SEL_NONE = -1, SEL_ZERO_OR_ONE = 0, SEL_EXACTLY_ONE = 1, SEL_ANY = 2 };
int field_selection_kind(WIDGET_REC *widget);
/* Selects an occurrence of a field of the current screen (0: the one the
 * element shows): -1 bad field or not a selection widget; 1 an exactly-one
 * item already selected; else the previous state after toggling. */
int field_select_item(int field_number, int occurrence);
/* Index (from 0) of the element showing a field group's first selected
 * item, with its occurrence; -1 and occurrence -1 when none. */
int group_find_selected(GROUP_REC *group, int *occurrence);

#endif
