/*
 * osstack.cpp - the stack left to the running thread (Win32).
 */
#include "korv/foundation/osstack.h"

#include <cstdint>

#include "win32.h"

namespace {
/* The low end of this thread's stack reservation, looked up once per
   thread: 0 unknown yet, 1 unknown for good. */
thread_local uintptr_t stack_low = 0;

uintptr_t stack_low_find()
{
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(__builtin_frame_address(0), &info, sizeof info) == 0 || !info.AllocationBase)
        return 1;
    /* The reservation's last pages are the guard the system needs to grow
       and to report an overflow. */
    return reinterpret_cast<uintptr_t>(info.AllocationBase) + 64 * 1024;
}
} // namespace

long long os_stack_room()
{
    if (stack_low == 0)
        stack_low = stack_low_find();
    if (stack_low == 1)
        return -1;
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here > stack_low ? static_cast<long long>(here - stack_low) : 0;
}
