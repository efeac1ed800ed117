/*
 * ostime.h - the local date and time from the operating system's clock.
 */
#ifndef KORV_OSTIME_H
#define KORV_OSTIME_H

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

#endif
