/*
 * ostime.cpp - local time through the reentrant C library call.
 */
#include "ostime.h"

#include <ctime>

int os_local_time(OS_LOCAL_TIME *out)
{
    if (!out)
        return -1;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    // Both failures are caught before the first write to out, so on -1 the caller's structure is
    // unchanged.
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &t))
        return -1;
    out->second = t.tm_sec;
    out->minute = t.tm_min;
    out->hour = t.tm_hour;
    out->day = t.tm_mday;
    out->month = t.tm_mon;
    out->year = t.tm_year;
    out->weekday = t.tm_wday;
    out->yearday = t.tm_yday;
    out->dst = t.tm_isdst;
    return 0;
}
