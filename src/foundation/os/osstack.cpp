/*
 * osstack.cpp - the stack left to the running thread, measured from the
 * low end each platform side finds once per thread.
 */
#include "korv/foundation/osstack.h"

#include "os.h"

long long os_stack_room()
{
    if (os_stack_low_end == 0) {
        uintptr_t low = os_stack_low();
        os_stack_low_end = low > 1 ? low : 1;
    }
    if (os_stack_low_end == 1)
        return -1;
    /* The frame address, not a local's: a sanitizer may keep locals apart
       from the stack. */
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here > os_stack_low_end ? static_cast<long long>(here - os_stack_low_end) : 0;
}
