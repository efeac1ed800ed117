/*
 * ostime.h - the local date and time from the operating system's clock.
 */
#ifndef KORV_OSTIME_H
#define KORV_OSTIME_H

#include <cstdint>

/* The broken-down local time: month 0-11, year minus 1900, weekday 0 Sunday,
 * day of year 0-365, dst the daylight flag as the system gives it. */
struct OS_LOCAL_TIME {
    int second, minute, hour;
    int day, month, year;
    int weekday, yearday;
    int dst;
};

/* The current local time; 0, or -1 when the system cannot give it. */
int os_local_time(OS_LOCAL_TIME *out);

/* Seconds since 1970 now. */
int64_t os_now_seconds();

/* Seconds since 1970 of a local date and time (month 1-12, full year);
 * -1 for fields out of range or a time before 1970. */
int64_t os_local_seconds(int year, int month, int day, int hour, int minute, int second);

#endif
