/*
 * ostime.h - the system's monotonic millisecond counter.
 */
#ifndef KORV_OSTIME_H
#define KORV_OSTIME_H

#include <cstdint>

/* Milliseconds since an arbitrary start; wraps after 2^32. */
uint32_t os_tick_ms();

#endif
