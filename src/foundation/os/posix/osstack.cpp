/*
 * osstack.cpp - the low end of the running thread's stack (POSIX threads).
 */
#include <pthread.h>

#include "os.h"

uintptr_t os_stack_low()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void *address = nullptr;
    size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &address, &size);
    pthread_attr_destroy(&attr);
    return rc == 0 ? reinterpret_cast<uintptr_t>(address) : 0;
}
