/*
 * calcref.h - the calculator's reference reader: turns a reference text
 * (name or "#n", subscripts, substring, window and block qualifiers,
 * property) into a parsed reference record for the screen model.
 */
#ifndef KORV_CALCREF_H
#define KORV_CALCREF_H

#include "calcmsg.h"
#include "korv/model/dataref.h"

/* Parses one reference at *cursor and moves the cursor past it; 0 or a
   message number, the position of the error stored when asked. */
int calc_reference_eval(PARSED_REF *out, const char **cursor, int field_number, int occurrence, int flags,
                        const char **error_position);
/* The same parse without resolving anything; text left over is SM_EXCESS. */
int calc_reference_check(const char *text, int field_number, int flags);
/* Fills the screen model's reader cell. */
void qpl_reference_reader_install();

#endif
