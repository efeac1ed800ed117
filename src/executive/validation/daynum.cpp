/*
 * daynum.cpp - day numbers from 1 January 1753 and the checks of a
 * broken-down date and time.
 *
 * Day numbers stop at 31 December 9999: a five-digit year has no place in
 * any format.
 */
#include "dtime.h"
#include "edstate.h"

namespace {
// Converts between a broken-down date and a day number in which 1 January 1753 is 0, and checks
// that the fields of a date or time agree. The conversions from a day number and the checks work
// on one shared record, while date_to_days reads the record it is given. Fields may be marked as
// not given, and years count from 1900, months and days of the year from 0. The weekday follows
// from the day number as (day + 1) % 7, with 0 for Sunday.
const int month_days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month in a common year; the code adds or removes the leap day itself.
const int days_before[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

bool given(int v) { return v != TM_NOT_GIVEN; }
bool has_year(const TM_FIELDS &tm) { return tm.tm_year != TM_NO_YEAR; }
int year_days(int year) { return is_leap(year) ? 366 : 365; }
} // namespace

TM_FIELDS &date_record() { return edit_state().tm; }

int is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int date_to_days(const TM_FIELDS *tm)
{
    if (!has_year(*tm))
        return -1;
    int a = tm->tm_year;
    // The lower bound also keeps the sums divided below from going negative, where integer
    // division would round the other way.
    if (a < 1753 - 1900 || a > 9999 - 1900)
        return -1;
    // The day number of 31 December of the year before, so 1753 gives -1. Leap days count from the
    // following year on: (a + 147) / 4 first becomes 1 for 1757, after the leap year 1756.
    int b = (a + 299) / 400 + 365 * a + (a + 147) / 4 - (a + 199) / 100 + 53654;
    long long n; /* a caller's day of month or year may be anything */
    // A given day of the year wins over month and day, which are then not looked at.
    if (given(tm->tm_yday)) {
        n = b + static_cast<long long>(tm->tm_yday) + 1;
    } else {
        if (!given(tm->tm_mon) || !given(tm->tm_mday) || tm->tm_mon < 0 || tm->tm_mon > 11)
            return -1;
        n = b + days_before[tm->tm_mon] + static_cast<long long>(tm->tm_mday);
        if (tm->tm_mon >= 2 && is_leap(a + 1900))
            ++n;
    }
    return (n < 0 || n > DAY_LAST) ? -1 : static_cast<int>(n);
}

int days_to_date(int n)
{
    if (n < 0 || n > DAY_LAST)
        return -1;
    TM_FIELDS &tm = date_record();
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    int a = n + 1;
    int d = a % 365 + (a / 365 + 52) / 100 - a / 1460 - (a / 365 + 152) / 400;
    int y = a / 365 + 1753;
    // Leap days can make the first guess a year too late. Day 364 gives a = 365, so y = 1754 and d
    // = 0; one step back yields day 365 of 1753, 31 December.
    while (d <= 0) {
        --y;
        d += year_days(y);
    }
    tm.tm_year = y - 1900;
    tm.tm_yday = d - 1;
    bool leap = is_leap(y);
    if (leap && d == 60) {
        tm.tm_mon = 1;
        tm.tm_mday = 29;
    } else {
        // Past 29 February a leap year runs one ahead of the table: day 61 becomes 60, which is 1
        // March.
        if (leap && d > 60)
            --d;
        int m = 0;
        while (m < 11 && days_before[m + 1] < d)
            ++m;
        tm.tm_mon = m;
        tm.tm_mday = d - days_before[m];
    }
    tm.tm_wday = a % 7;
    return 0;
}

int date_add_days(int n)
{
    TM_FIELDS &tm = date_record();
    if (!has_year(tm) || (!given(tm.tm_yday) && (!given(tm.tm_mon) || !given(tm.tm_mday))))
        return -1;
    int day = date_to_days(&tm);
    if (day < 0 || day + static_cast<long long>(n) < 0 || day + static_cast<long long>(n) > DAY_LAST)
        return -1;
    // days_to_date sets the time to midnight, so it is saved and put back. The range was tested
    // above, so the conversion cannot fail here.
    int hour = tm.tm_hour, min = tm.tm_min, sec = tm.tm_sec;
    days_to_date(day + n);
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    return 0;
}

int date_check()
{
    const TM_FIELDS &tm = date_record();
    if (has_year(tm) && (tm.tm_year <= 1752 - 1900 || tm.tm_year > 9999 - 1900))
        return -1;
    if (given(tm.tm_mon) && (tm.tm_mon < 0 || tm.tm_mon > 11))
        return -1;
    if (given(tm.tm_mday)) {
        // Without a year 29 February is allowed; the month was checked before it serves as an
        // index.
        int most = given(tm.tm_mon) ? month_days[tm.tm_mon] : 31;
        if (tm.tm_mday < 1 || tm.tm_mday > most)
            return -1;
    }
    if (given(tm.tm_wday) && (tm.tm_wday < 0 || tm.tm_wday > 6))
        return -1;
    if (given(tm.tm_yday) && (tm.tm_yday < 0 || tm.tm_yday > 365))
        return -1;
    if (!has_year(tm))
        return 0;
    bool leap = is_leap(tm.tm_year + 1900);
    if (!leap && ((tm.tm_mon == 1 && tm.tm_mday == 29) || tm.tm_yday == 365))
        return -1;
    if (given(tm.tm_mon) && given(tm.tm_mday)) {
        TM_FIELDS by_date = tm;
        // The day of the year is cleared in the copy so that the number comes from month and day,
        // against which the weekday is then tested.
        by_date.tm_yday = TM_NOT_GIVEN;
        int day = date_to_days(&by_date);
        if (given(tm.tm_wday) && tm.tm_wday != (day + 1) % 7)
            return -1;
        int yday = days_before[tm.tm_mon] + tm.tm_mday - 1 + (leap && tm.tm_mon >= 2 ? 1 : 0);
        if (given(tm.tm_yday) && tm.tm_yday != yday)
            return -1;
    }
    return 0;
}

// The code tells which part failed, with the hour tested first: -12 hour, -13 minute, -14 second.
int time_check()
{
    const TM_FIELDS &tm = date_record();
    if (tm.tm_hour > 23)
        return -12;
    if (tm.tm_min >= 60)
        return -13;
    if (tm.tm_sec >= 60)
        return -14;
    return 0;
}
