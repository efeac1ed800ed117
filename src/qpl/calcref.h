/*
 * calcref.h - the calculator's reference reader: turns a reference text
 * (name or "#n", subscripts, substring, window and block qualifiers,
 * property) into a parsed reference record for the screen model.
 */
#ifndef KORV_CALCREF_H
#define KORV_CALCREF_H

#include "korv/model/dataref.h"

/* Calculator messages. */
enum {
    SM_FNUM = 32776,
    SM_NOARGS = 32870,
    SM_EXCESS = 32872,
    SM_ORAND = 32887,
    SM_ORATOR = 32888,
    SM_MISSPARENS = 32890,
    SM_MISMATCH = 32894,
    SM_QUOTE = 32896,
    SM_SYNTAX = 32897,
    SM_BADPROP = 33078,
    SM_PR_OBJECT = 33084,
};

/* Parses one reference at *cursor and moves the cursor past it; 0 or a
   message number, the position of the error stored when asked. */
int calc_reference_eval(PARSED_REF *out, const char **cursor, int field_number, int occurrence, int flags,
                        const char **error_position);
/* The same parse without resolving anything; text left over is SM_EXCESS. */
int calc_reference_check(const char *text, int field_number, int flags);
/* Fills the screen model's reader cell. */
void qpl_reference_reader_install();

#endif
