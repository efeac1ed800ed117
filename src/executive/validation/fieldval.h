/*
 * fieldval.h - validation of one field occurrence and the calls of field,
 * group and grid functions; grid entry, exit and validation.
 */
#ifndef KORV_FIELDVAL_H
#define KORV_FIELDVAL_H

#include "korv/model/screen.h"

/* Messages of field validation. */
enum { SM_RENTRY = 32790, SM_MUSTFILL = 32791, SM_AFOVRFLW = 32792, SM_RX1 = 32854 };

/* Screen flag of the screens the engine opens for itself. */
enum : uint32_t { SF_SYSTEM_SCREEN = 0x8000000 };

/* 0 valid (or VPROTECT); -1 not valid or the screen changed under it. */
int field_occ_validate(int field_number, int occurrence, int context);
int current_field_validate();
/* A field function by name (null: the default field function): 0, 1
   (succeeded, cursor moved), -2 (failed), -1 (failed, cursor moved). */
int field_function_call(const char *name, int field_number, char *text, int occurrence, int context);
int grid_function_call(const char *name, int field_number, int row, int context, int compare_row);

int grid_validate(FIELD_REC *element, int context);
int grid_entry_run(int context);
int grid_row_entry_run(int context);
int grid_exit_run(int context, int validate);
int grid_row_exit_run(int context);

/* The field number of the element of a widget that shows an occurrence
   on the current screen, or of its first element; 0 when the screen is
   no longer the one given. */
int field_elem_find(int occurrence, SCREEN_REC *screen, WIDGET_REC *widget);
/* The VALIDED and MDT bits of an occurrence as context bits. */
int occurrence_context_bits(int field_number, int occurrence);

#endif
