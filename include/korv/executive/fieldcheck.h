/*
 * fieldcheck.h - the executive's field checks as the layers above run
 * them: one field occurrence, or the cursor's field, validated as on field
 * exit, and a field group given its default selection back.
 */
#ifndef KORV_EXECUTIVE_FIELDCHECK_H
#define KORV_EXECUTIVE_FIELDCHECK_H

/* 0 valid (or protected from validation); -1 not valid or the screen
 * changed under it. The context is the field exit's (K_ bits). */
int field_occ_validate(int field_number, int occurrence, int context);
/* Validates the cursor's field and its grid as on exit; non-zero when it
   fails or the field is no longer on the screen afterwards. */
int field_exit_check(int context);
/* Whether field exits caused by cursor moves validate (the IN_VALID
   option at 0). */
bool field_exit_validate();
/* Clears the selections of the group at that index of the current
 * screen, keeping protected ones; a one-of group selects its first. */
int group_default_select(int group_index);

#endif
