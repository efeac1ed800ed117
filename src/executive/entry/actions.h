/*
 * actions.h - the cursor actions behind logical keys (back-tab, last
 * field, arrows with their behaviour options, word, line and data moves,
 * first-letter selection), the field exit cascade and horizontal shift.
 */
#ifndef KORV_ACTIONS_H
#define KORV_ACTIONS_H

#include "korv/executive/modelservices.h"
#include "korv/model/screen.h"

/* Arrow behaviour options. */
enum { OK_FREE = 0, OK_RESTRICT = 1, OK_COLM = 2, OK_SWATH = 3, OK_NXTLINE = 4, OK_NXTFLD = 5, OK_TAB = 6,
       OK_TABNXT = 7 };
/* Case folding of first-letter selection. */
enum { IN_MNUFOLD = 11, IN_SEARCH = 12, OK_NOFOLD = 0, OK_UPPER = 2, OK_LOWER = 4, OK_UPPER_OR_LOWER = 6 };

int backtab_core(int flags);
int field_start_pending(int flags);
int horizontal_move(int key, int flags);
int word_move(int key);
int line_begin_end(int key);
int field_data_begin_end(int key);
/* 1 one match (cursor moved), -1 several or one not shown (cursor moved),
   0 no match; the field matched through the pointer. */
int first_letter_select(int key, int *field);

int field_exit_cascade(int context, int validate, FIELD_REC *target);
int group_exit_current(int context, int validate);
int field_shift(FIELD_REC *element, int key);
int field_shift_current(int key);

#endif
