/*
 * entryexit.h - entry and exit processing of fields and field groups, and
 * the validation of groups, elements, containers and screens.
 */
#ifndef KORV_ENTRYEXIT_H
#define KORV_ENTRYEXIT_H

#include "korv/executive/fieldcheck.h"
#include "korv/model/screen.h"

int field_entry_run(int context);
int field_exit_run(int context, int validate);
int field_exit_functions_run(int context);

int group_function_call(const char *name, GROUP_REC *group, int context);
int group_validate(GROUP_REC *group, int context);
int group_entry_run(int context);
int group_exit_run(int context);
/* The entered group left, validated first when asked: -2 when it fails
   its validation, the cursor in place. */
int group_exit_validated(int context, int validate);
/* The screen's entered group validated (0 when none). */
int entered_group_validate();

int screen_validate(SCREEN_REC *screen, int context);
int element_validate(FIELD_REC *element, int context);
int container_validate(WIDGET_REC *container, int context);


#endif
