/*
 * inputloop.h - the data-entry loop: one pass of reading and dispatching
 * keys until one returns.
 */
#ifndef KORV_INPUTLOOP_H
#define KORV_INPUTLOOP_H

int input_key_dispatch(int mode);

#endif
