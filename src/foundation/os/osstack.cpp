/*
 * osstack.cpp - the stack left to the running thread, measured from the
 * low end each platform side finds once per thread.
 */
#include "korv/foundation/osstack.h"

#include "os.h"

namespace {
/* 0 not looked up yet, 1 unknown for good, else the low end. */
thread_local uintptr_t stack_low = 0;
} // namespace

long long os_stack_room()
{
    if (stack_low == 0) {
        uintptr_t low = os_stack_low();
        stack_low = low ? low : 1;
    }
    if (stack_low == 1)
        return -1;
    /* The frame address, not a local's: a sanitizer may keep locals apart
       from the stack. */
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here > stack_low ? static_cast<long long>(here - stack_low) : 0;
}
