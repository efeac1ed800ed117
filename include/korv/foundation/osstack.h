/*
 * osstack.h - how much of the running thread's stack is left, so that a
 * recursion the engine does not bound itself (script procedures calling
 * each other) can stop with an error before the stack runs out.
 */
#ifndef KORV_OSSTACK_H
#define KORV_OSSTACK_H

#include <cstddef>
#include <cstdint>

/* Bytes between the caller's frame and the far end of the stack; -1 when
   the platform does not say. */
long long os_stack_room();

/* The running thread's stack low end as os_stack_room learned it: 0 not
   learned yet, 1 unknown for good. Inline so that the guard below, asked
   on every script call, is a compare and no call. */
inline thread_local uintptr_t os_stack_low_end = 0;

/* Whether fewer than keep bytes of stack are left to the caller. */
[[gnu::always_inline]] inline bool os_stack_short(uintptr_t keep)
{
    uintptr_t low = os_stack_low_end;
    if (low <= 1) {
        long long room = os_stack_room();
        return room >= 0 && static_cast<unsigned long long>(room) < keep;
    }
#if defined(__SANITIZE_ADDRESS__)
    /* The sanitizer may keep locals apart from the stack. */
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#else
    /* A local's address: the frame address would cost the caller a frame
       pointer. */
    char probe = 0;
    auto here = reinterpret_cast<uintptr_t>(&probe);
#endif
    return here < low + keep;
}

#endif
