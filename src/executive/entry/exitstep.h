/*
 * exitstep.h - field exit and group exit with the entered level left
 * behind them.
 */
#ifndef KORV_EXITSTEP_H
#define KORV_EXITSTEP_H

/* The exit processing's result; the level counts as left unless it failed
   or moved the cursor elsewhere. */
int field_exit_step(int context, int validate);
int group_exit_step(int context, int validate);

#endif
