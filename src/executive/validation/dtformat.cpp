/*
 * dtformat.cpp - writes the process-wide date and time record through a
 * format, and the exported sm_sdtime and sm_udtime.
 *
 * The text is cut at the 255 characters its scratch buffer holds: long names
 * repeated in one format must not run past it.
 */
#include <cstdio>

#include "dtime.h"
#include "edmsg.h"
#include "edstate.h"
#include "korv/foundation/ostime.h"
#include "korv/foundation/smmem.h"

namespace {
// Writes the shared date and time record as text. The first character of a format chooses between
// the 12-hour and 24-hour clock; the rest is expanded if predefined and split into tokens and
// literal characters, which go one by one into a scratch buffer. date_format restores the record
// when it is done, while sm_udtime and sm_sdtime first load it from the caller or the clock and
// leave it so.
struct Writer {
    char *buf;
    int len = 0;
    void put(char c)
    {
        // Characters past the limit are dropped, which keeps one place free for the null that
        // date_format adds.
        if (len < SCRATCH_SIZE - 1)
            buf[len++] = c;
    }
    void puts(const char *s)
    {
        while (*s)
            put(*s++);
    }
    void number(const char *fmt, long long v)
    {
        char tmp[24];
        std::snprintf(tmp, sizeof tmp, fmt, v);
        puts(tmp);
    }
};

/* Wide, so that a caller's record holding anything cannot overflow. */
long long value(int v) { return v == TM_NOT_GIVEN ? 0 : v; }

/* The weekday, from the date when it is not given; -1 when unknown. */
int weekday(const TM_FIELDS &tm)
{
    if (tm.tm_wday != TM_NOT_GIVEN)
        return (tm.tm_wday >= 0 && tm.tm_wday <= 6) ? tm.tm_wday : -1;
    // date_to_days needs a year and either the day of the year or month and day; otherwise the
    // weekday stays unknown.
    int day = date_to_days(&tm);
    return day < 0 ? -1 : (day + 1) % 7;
}

void write_token(Writer &w, int tk, const TM_FIELDS &tm, bool twelve)
{
    long long year = tm.tm_year == TM_NO_YEAR ? 0 : tm.tm_year + 1900LL;
    long long hour = value(tm.tm_hour);
    // On the 12-hour clock 0 becomes 12 and 13 becomes 1. An hour not given stays 0.
    if (twelve && tm.tm_hour != TM_NOT_GIVEN)
        hour = hour > 12 ? hour - 12 : hour == 0 ? 12 : hour;
    long long month = tm.tm_mon == TM_NOT_GIVEN ? 0 : tm.tm_mon + 1LL;
    switch (tk) {
    case TK_YR4:
        return w.number("%04lld", year);
    case TK_YR2:
        return w.number("%02lld", year % 100);
    case TK_MON:
    case TK_MON2:
        return w.number(tk == TK_MON ? "%lld" : "%02lld", month);
    case TK_DATE:
    case TK_DATE2:
        return w.number(tk == TK_DATE ? "%lld" : "%02lld", value(tm.tm_mday));
    case TK_HOUR:
    case TK_HOUR2:
        return w.number(tk == TK_HOUR ? "%lld" : "%02lld", hour);
    case TK_MIN:
    case TK_MIN2:
        return w.number(tk == TK_MIN ? "%lld" : "%02lld", value(tm.tm_min));
    case TK_SEC:
    case TK_SEC2:
        return w.number(tk == TK_SEC ? "%lld" : "%02lld", value(tm.tm_sec));
    case TK_YRDAY:
        return w.number("%03lld", tm.tm_yday == TM_NOT_GIVEN ? 0 : tm.tm_yday + 1LL);
    case TK_AMPM:
        // Tested on the hour of the record, since the converted one no longer tells morning from
        // afternoon.
        return w.puts(edit_msg(value(tm.tm_hour) >= 12 ? SM_PM : SM_AM));
    case TK_DAYA:
    case TK_DAYL: {
        int wd = weekday(tm);
        if (wd >= 0)
            w.puts(edit_msg((tk == TK_DAYA ? SM_DAYA1 : SM_DAYL1) + wd));
        return;
    }
    case TK_MONA:
    case TK_MONL:
        if (tm.tm_mon >= 0 && tm.tm_mon <= 11)
            w.puts(edit_msg((tk == TK_MONA ? SM_MONA1 : SM_MONL1) + tm.tm_mon));
        return;
    case TK_DAY: {
        int wd = weekday(tm);
        // Sunday is 1 and Saturday 7; 0 stands for unknown.
        return w.number("%lld", wd < 0 ? 0 : wd + 1);
    }
    default:
        return; /* a predefined format left over after expansion */
    }
}
} // namespace

// Returns the scratch buffer itself, so the caller must not free it. A null or empty format gives
// an empty text.
char *date_format(const char *format)
{
    TM_FIELDS &tm = date_record();
    const TM_FIELDS saved = tm;
    bool twelve = format && format[0] == 'y';
    const char *rest = (format && format[0]) ? format + 1 : "";
    // With this setting midnight is written as hour 24 of the day before: 1 March 2000 at 00:00:00
    // becomes 29 February 2000 at 24:00:00. If the record has no full date, just the hour changes.
    if (!twelve && edit_state().no_time_00_00_00 && tm.tm_hour == 0 &&
        (tm.tm_min == 0 || tm.tm_min == TM_NOT_GIVEN) &&
        (tm.tm_sec == 0 || tm.tm_sec == TM_NOT_GIVEN)) {
        date_add_days(-1);
        tm.tm_hour = 24;
    }
    const char *expanded = predefined_expand(rest);
    Writer w{scratch_buffer()};
    int n;
    for (const char *item = format_token_next(expanded, &n); item;
         item = format_token_next(nullptr, &n)) {
        // A length of 0 marks a single literal character, copied as it is; a token that the lookup
        // does not know is left out.
        if (n == 0) {
            w.put(*item);
            continue;
        }
        int tk = token_lookup(item, n);
        if (tk >= 0)
            write_token(w, tk, tm, twelve);
    }
    w.buf[w.len] = '\0';
    tm = saved;
    return w.buf;
}

// With a null record the shared one is formatted as it stands; otherwise the caller's copy
// replaces it and stays there afterwards.
extern "C" char *sm_udtime(const TM_FIELDS *tm, const char *format)
{
    if (tm)
        date_record() = *tm;
    return date_format(format);
}

extern "C" char *sm_sdtime(const char *format)
{
    OS_LOCAL_TIME now{};
    TM_FIELDS &tm = date_record();
    // If the clock cannot be read, the record keeps its earlier contents and those are formatted.
    if (os_local_time(&now) == 0) {
        tm.tm_sec = now.second;
        tm.tm_min = now.minute;
        tm.tm_hour = now.hour;
        tm.tm_mday = now.day;
        // Taken over without adjustment, so the clock's month must count from 0 and its year from
        // 1900, as the record does.
        tm.tm_mon = now.month;
        tm.tm_year = now.year;
        tm.tm_wday = now.weekday;
        tm.tm_yday = now.yearday;
        tm.tm_isdst = now.dst;
    }
    return date_format(format);
}
