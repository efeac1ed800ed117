/*
 * qplrunner.h - procedures and loops run by plan: a procedure's body, made
 * once into units (if / else if / else chains, brace blocks, loops,
 * returns, next and break, and every other statement where it stands), is
 * run by one runner from the statement after its parameter list. By the
 * compiled forms, numbers walked over the frame's parameters and kept
 * numbers, its calls straight to the callee's frame (and its plan); or,
 * where the forms may not decide (forms off, a debugger listening, a frame
 * called from outside, no screen, results kept for the calculator), in
 * handler mode: each statement by its handler, heard by the debugger, the
 * units deciding where to go. A loop runs by its own plan, made by the same
 * builder, with its variables found once, else the procedure's run goes
 * round it. Every procedure runs by its plan.
 */
#ifndef KORV_QPLRUNNER_H
#define KORV_QPLRUNNER_H

#include "qplrec.h"

/* Runs the procedure of frame f (just pushed) from f->stmt by its plan to
   its end: f->stmt null, *result its value. */
void qpl_plan_run(QPL_FRAME *f, QPL_VALUE *result);
void qpl_plan_free(ProcPlan *plan);

void qpl_loop_free(LoopPlan *plan);

#endif
