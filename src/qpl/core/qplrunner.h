/*
 * qplrunner.h - procedures and loops run by plan: when a procedure starts at
 * the statement after its parameter list and its body begins with units
 * the compiled forms decide (if / else if / else chains, returns, brace
 * blocks), a plan made once from those forms runs them without the
 * statement loop, numbers walked over the frame's parameters and kept
 * numbers; its calls go straight to the callee's frame (and its plan).
 * When the statement loop meets the while of an open for or while loop,
 * the loop's plan, made by the same builder, runs iteration after
 * iteration with the variables found once. Whatever a plan cannot decide
 * is handed back to the statement loop at that statement, with the braces
 * and block stack it would have there.
 */
#ifndef KORV_QPLRUNNER_H
#define KORV_QPLRUNNER_H

#include "qplrec.h"

/* What a plan run did. */
enum { PLAN_NOT_RUN = 0, PLAN_DONE = 1, PLAN_HANDED = 2 };

/* Runs the procedure of frame f from f->stmt by its plan. PLAN_NOT_RUN:
   nothing done. PLAN_DONE: the procedure ended (f->stmt null, *result its
   value). PLAN_HANDED: f->stmt is the statement the statement loop runs
   next, or, with *rc set, the statement whose error is to be shown. */
int qpl_plan_run(QPL_FRAME *f, QPL_VALUE *result, int *rc);
void qpl_plan_free(ProcPlan *plan);

/* Runs the loop whose while statement is f->stmt (result: the frame's
   result). False when it did nothing; true when it ran, with f->stmt the
   statement the statement loop runs next as usual (not through this again
   when it is the same while), null when a statement ended the procedure,
   or, with *rc set, the statement whose error is to be shown. *ended (when
   given) is set when the loop's condition was found false: the loop is
   done, its node still open. */
bool qpl_loop_run(QPL_FRAME *f, QPL_VALUE *result, int *rc, bool *ended = nullptr);
void qpl_loop_free(LoopPlan *plan);

#endif
