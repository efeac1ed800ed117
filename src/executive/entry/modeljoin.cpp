/*
 * modeljoin.cpp - what the model's window stack and scrolling keys call of
 * data entry: field exit and re-entry around windows, and the field exits
 * of a scroll.
 */
#include "entryexit.h"
#include "fieldval.h"
#include "korv/executive/modelservices.h"

/* A window opened over the field or closed off it: its exit, without
   validation. */
int field_exit_unvalidated(int flags) { return field_exit_run(flags, 0); }

void field_reenter(int flags) { field_entry_run(flags); }

/* Scrolling keys give the exit context and the value of the validation
   option, 0 meaning that such exits validate. */
int field_exit_for_scroll(int context, int valid_option) { return field_exit_run(context, valid_option == 0); }

/* A row's exit does not validate. */
int grid_row_exit_for_scroll(int context, int) { return grid_row_exit_run(context); }
