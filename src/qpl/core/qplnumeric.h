/*
 * qplnumeric.h - pure numeric runs. A planned procedure whose plan only
 * compares and computes numbers over its own parameters, and calls
 * procedures of the same kind found in its own code, runs with everything
 * it calls as a plain recursion over numbers, without frames. Nothing in
 * such a run can change what a plan checks at each call (the call sites,
 * options, hooks, the screen), so that is checked once at its start. When
 * anything would be decided otherwise than the plan decides it (an
 * argument that is no whole number, a division by zero, a whole
 * procedure's fraction, a parameter not given, depth), the run is given up
 * before anything was seen and the plan runs as always.
 */
#ifndef KORV_QPLNUMERIC_H
#define KORV_QPLNUMERIC_H

#include "qplrec.h"

struct NumericState {
    bool enabled = true; /* pure runs in use (tests compare with them off) */
    long runs = 0;       /* pure runs finished */
    long given_up = 0;   /* pure runs given up, the plan run instead */
    long looked_up = 0;  /* starts that looked up what the plans' calls reach */
};
NumericState &qpl_numeric_state();

/* Runs the procedure of frame f, whose plan is about to start, as a pure
   run: true when done (*result set, or untouched when the procedure ends
   without a return, and the forms' counters moved as the plans' runs move
   them), false when not run (nothing changed). */
bool qpl_numeric_run(QPL_FRAME *f, ProcPlan &plan, QPL_VALUE *result);

#endif
