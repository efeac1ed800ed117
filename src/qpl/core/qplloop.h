/*
 * qplloop.h - whole loops run at once: when the statement loop meets the
 * while of an open for or while loop, a plan made once from the compiled
 * forms of its condition and body runs iteration after iteration without
 * the statement loop, with the variables found once. Whatever the plan
 * cannot run itself (a statement without a form, a form that cannot
 * finish, break, next, a nested loop) is handed back to the statement loop
 * at that statement, with the braces and block stack it would have there.
 */
#ifndef KORV_QPLLOOP_H
#define KORV_QPLLOOP_H

#include "qplrec.h"

/* Runs the loop whose while statement is f->stmt. False when it did
   nothing; true when it ran, with f->stmt the statement the statement loop
   runs next as usual (not through this again when it is the same while),
   or, with *rc set, the statement whose error is to be shown. */
bool qpl_loop_run(QPL_FRAME *f, int *rc);
void qpl_loop_free(LoopPlan *plan);

#endif
