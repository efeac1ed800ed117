/*
 * modelcells.h - what QPL answers the screen model through the model's
 * cells, put there at start-up: references read by the calculator, QPL
 * variables found and cleared by name, a screen's QPL text run when the
 * screen is entered and its module unloaded when it closes.
 */
#ifndef KORV_QPL_MODELCELLS_H
#define KORV_QPL_MODELCELLS_H

#include "korv/model/dataref.h"

/* Parses one reference at *cursor and moves the cursor past it; 0 or a
   message number, the position of the error stored when asked. */
int calc_reference_eval(PARSED_REF *out, const char **cursor, int field_number, int occurrence, int flags,
                        const char **error_position);
/* The reference to the QPL variable of that name (null: none). */
DATA_REF *qpl_var_find(DATA_REF *ref, const char *name, int occurrence, int choice);
int qpl_var_clear(VAR_DESC *desc);
/* Loads a screen's QPL text as its module and runs its unnamed part. */
int qpl_screen_text_run(SCREEN_REC *screen, const char *text);
void qpl_screen_unload(SCREEN_REC *screen);

#endif
