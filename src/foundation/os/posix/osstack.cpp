/*
 * osstack.cpp - the stack left to the running thread (POSIX threads).
 */
#include "korv/foundation/osstack.h"

#include <pthread.h>

#include <cstdint>

namespace {
/* The low end of this thread's stack, looked up once per thread: 0 unknown
   yet, 1 unknown for good. */
thread_local uintptr_t stack_low = 0;

uintptr_t stack_low_find()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 1;
    void *address = nullptr;
    size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &address, &size);
    pthread_attr_destroy(&attr);
    return rc == 0 && address ? reinterpret_cast<uintptr_t>(address) : 1;
}
} // namespace

long long os_stack_room()
{
    if (stack_low == 0)
        stack_low = stack_low_find();
    if (stack_low == 1)
        return -1;
    /* The frame address, not a local's: a sanitizer may keep locals apart
       from the stack. */
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here > stack_low ? static_cast<long long>(here - stack_low) : 0;
}
