/*
 * osstack.cpp - the low end of the running thread's stack (Win32).
 */
#include "os.h"
#include "win32.h"

uintptr_t os_stack_low()
{
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(__builtin_frame_address(0), &info, sizeof info) == 0 || !info.AllocationBase)
        return 0;
    /* The reservation's last pages are the guard the system needs to grow
       the stack and to report an overflow. */
    return reinterpret_cast<uintptr_t>(info.AllocationBase) + 64 * 1024;
}
