/*
 * pireset.h - the platform core started over.
 */
#ifndef KORV_PI_PIRESET_H
#define KORV_PI_PIRESET_H

/* Frees what the core holds and starts over; the hook and driver cells
   are the foundation's and stay as they are. */
void pi_state_reset();

#endif
