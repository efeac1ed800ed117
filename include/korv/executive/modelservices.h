/*
 * modelservices.h - what the screen model calls of data entry through its
 * cells, which start-up fills: field exit and entry around windows, the
 * field checks and cursor moves of scrolling keys and word wrap, field
 * groups read and written as data, and the cursor's data offset.
 */
#ifndef KORV_EXECUTIVE_MODELSERVICES_H
#define KORV_EXECUTIVE_MODELSERVICES_H

#include "korv/model/reftypes.h"

struct ACTIVE_CALL;

/* A window opened over the current field runs its exit without
   validation; uncovered, its entry. */
int field_exit_unvalidated(int flags);
void field_reenter(int flags);

/* Scrolling keys: whether a field (index from 0) may take the cursor at an
   occurrence (> 0 yes); the cursor to the next field line down or up (0
   moved); the current field's exit (a validation option of 0 validates)
   and its grid row's exit (never validates). */
int field_enterable(int index, int occurrence, int flags);
int vertical_move(int key, int flags);
int field_exit_for_scroll(int context, int valid_option);
int grid_row_exit_for_scroll(int context, int valid_option);

/* Word wrap: a field whose next edit replaces its text is cleared first;
   BACK at the text's start goes to its first line; the current field
   cleared once its text became empty. */
void wrap_clear_before_edit(FIELD_REC *element);
int wrap_back_tab(FIELD_REC *element);
void wrap_field_clear(FIELD_REC *element);

/* A field group as data: its value at a selection index, a store into it
   (0 unchanged, 1 changed, negative failure), and its selection reset to
   its default on whichever screen holds it. */
DATA_REF *group_ref_value(DATA_REF *ref, int occurrence);
int group_ref_store(DATA_REF *ref, const char *text);
void group_reset_default(GROUP_REC *group);

/* Data offset of the cursor in the cursor element, edit masks mapped. */
int cursor_data_position();

/* The field, grid or group function (or a field's QPL text) that runs, for
   sm_inquire: the field call's number, occurrence and context word (0
   when none runs); the group call's context word (-1 when none runs). */
int active_field_call(ACTIVE_CALL *out);
int active_group_modified();

#endif
