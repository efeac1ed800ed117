/*
 * osstack.h - how much of the running thread's stack is left, so that a
 * recursion the engine does not bound itself (script procedures calling
 * each other) can stop with an error before the stack runs out.
 */
#ifndef KORV_OSSTACK_H
#define KORV_OSSTACK_H

#include <cstddef>

/* Bytes between the caller's frame and the far end of the stack; -1 when
   the platform does not say. */
long long os_stack_room();

#endif
