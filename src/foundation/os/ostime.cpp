/*
 * ostime.cpp - local time through the reentrant C library call.
 */
#include "korv/foundation/ostime.h"

#include <ctime>

namespace {
/* The reentrant local-time call has a different name on each platform. */
bool local_tm(std::time_t now, std::tm &t)
{
#ifdef _WIN32
    // Windows takes the result first and answers an error number; the POSIX call below takes it
    // second and answers a pointer.
    return localtime_s(&t, &now) == 0;
#else
    return localtime_r(&now, &t) != nullptr;
#endif
}
} // namespace

int os_local_time(OS_LOCAL_TIME *out)
{
    if (!out)
        return -1;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    if (now == static_cast<std::time_t>(-1) || !local_tm(now, t))
        return -1;
    out->second = t.tm_sec;
    out->minute = t.tm_min;
    out->hour = t.tm_hour;
    out->day = t.tm_mday;
    // Month and year keep the C library's form: March 2024 is 2 and 124. os_local_seconds takes 3
    // and 2024 instead, so these fields cannot be passed to it unchanged.
    out->month = t.tm_mon;
    out->year = t.tm_year;
    out->weekday = t.tm_wday;
    out->yearday = t.tm_yday;
    out->dst = t.tm_isdst;
    return 0;
}

int64_t os_local_seconds(int year, int month, int day, int hour, int minute, int second)
{
    // Second 60 admits a leap second. The day is not checked against the month: mktime turns April
    // 31 into May 1.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return -1;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime decide whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // Times before 1970 are negative and give -1, just as a failed conversion does.
    return t < 0 ? -1 : static_cast<int64_t>(t);
}

int64_t os_now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }
