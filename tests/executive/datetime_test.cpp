/*
 * Tests dates and times: day numbers counted from 1 January 1753, range checks, formatting and
 * parsing by % tokens, and the translation of formats to and from local names. Much of the code
 * shares one record, date_record(): parsing and days_to_date fill it, while date_check, time_check
 * and date_add_days work on it, so a test sets it just before a call and reads it just after. Its
 * fields follow struct tm, with months from 0 and years since 1900, and special values mark what
 * is not given. A leading n in a format means a 24-hour clock, a leading y a 12-hour one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msgtable.h"
#include "korv/foundation/options.h"
#include "validation/dtime.h"
#include "validation/edmsg.h"
#include "validation/edstate.h"

namespace {
class DateTime : public ::testing::Test {
  protected:
    // Month names, weekday names and predefined formats come from the message table, so it has to
    // be in place before anything is formatted or parsed.
    void SetUp() override { msgtable_install(); }
    void TearDown() override
    {
        msgtable_remove();
        // The century break test changes an option, which must not reach the next test.
        options_reset();
    }

    static TM_FIELDS date(int year, int month, int day, int hour = 0, int min = 0, int sec = 0)
    {
        // Takes the month from 1 and the full year and shifts both to the record's counting.
        // Weekday and day of year stay not given, so a check has nothing to compare them with
        // unless a test sets them.
        return TM_FIELDS{sec, min, hour, day, month - 1, year - 1900, TM_NOT_GIVEN, TM_NOT_GIVEN, 0};
    }
    // Copied into a string, so that a later call cannot change a result a test still holds.
    static std::string format(const TM_FIELDS &tm, const char *fmt) { return sm_udtime(&tm, fmt); }
    static std::string ymd()
    {
        // Shows the shared record, not an argument, so it reports whatever the last call left
        // there.
        const TM_FIELDS &tm = date_record();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min);
        return buf;
    }
};

TEST_F(DateTime, KnownDayNumbers)
{
    TM_FIELDS first = date(1753, 1, 1);
    EXPECT_EQ(date_to_days(&first), 0);
    TM_FIELDS epoch = date(1970, 1, 1);
    // 217 years of 365 days make 79205, and 52 leap days, with none in 1800 and 1900, bring it to
    // 79257.
    EXPECT_EQ(date_to_days(&epoch), 79257);
    TM_FIELDS y2k = date(2000, 1, 1);
    EXPECT_EQ(date_to_days(&y2k), 90214);
    TM_FIELDS last = date(9999, 12, 31);
    EXPECT_EQ(date_to_days(&last), DAY_LAST);
    ASSERT_EQ(days_to_date(0), 0);
    EXPECT_EQ(date_record().tm_wday, 1); /* a Monday */
    /* Day of year instead of month and day. */
    TM_FIELDS by_yday{0, 0, 0, TM_NOT_GIVEN, TM_NOT_GIVEN, 100, TM_NOT_GIVEN, 59, 0};
    // The day of year counts from 0, so 59 in the leap year 2000 is 29 February.
    EXPECT_EQ(date_to_days(&by_yday), 90214 + 59);
    TM_FIELDS no_year{0, 0, 0, 1, 0, TM_NO_YEAR, TM_NOT_GIVEN, TM_NOT_GIVEN, 0};
    // A day and a month without a year give no day number; nor does a month without a day, below.
    EXPECT_EQ(date_to_days(&no_year), -1);
    TM_FIELDS no_day{0, 0, 0, TM_NOT_GIVEN, 0, 100, TM_NOT_GIVEN, TM_NOT_GIVEN, 0};
    EXPECT_EQ(date_to_days(&no_day), -1);
}

TEST_F(DateTime, EveryDayRoundTripsAgainstAWalkedCalendar)
{
    // A second calendar is stepped along by hand, one day at a time, so the conversion is compared
    // with something that does not use its arithmetic. The weekday starts at 1, a Monday.
    int year = 1753, month = 1, day = 1, wday = 1;
    const int month_len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int yday = 0;
    for (int n = 0; n <= DAY_LAST; ++n) {
        ASSERT_EQ(days_to_date(n), 0) << n;
        const TM_FIELDS &tm = date_record();
        ASSERT_TRUE(tm.tm_year + 1900 == year && tm.tm_mon + 1 == month && tm.tm_mday == day &&
                    tm.tm_wday == wday && tm.tm_yday == yday)
            << "day " << n << ": " << ymd() << " want " << year << "-" << month << "-" << day;
        // Converts back with all fields filled in. The copy below drops the day of year, so the
        // way through month and day is tried as well.
        ASSERT_EQ(date_to_days(&tm), n);
        TM_FIELDS by_date = tm;
        by_date.tm_yday = TM_NOT_GIVEN;
        ASSERT_EQ(date_to_days(&by_date), n);
        int len = month_len[month - 1] + (month == 2 && is_leap(year) ? 1 : 0);
        wday = (wday + 1) % 7;
        ++yday;
        if (++day > len) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
                yday = 0;
            }
        }
    }
    // The step after the last day number leads into the year 10000, which proves that DAY_LAST is
    // 31 December 9999.
    EXPECT_EQ(year, 10000);
}

TEST_F(DateTime, DayNumbersStopAtTheLastDayOf9999)
{
    EXPECT_EQ(days_to_date(DAY_LAST + 1), -1);
    EXPECT_EQ(days_to_date(-1), -1);
    TM_FIELDS next = date(10000, 1, 1);
    EXPECT_EQ(date_to_days(&next), -1);
    date_record() = date(9999, 12, 31, 10, 20);
    // One day past the end is refused, and the record must not be left half changed.
    EXPECT_EQ(date_add_days(1), -1);
    EXPECT_EQ(ymd(), "9999-12-31 10:20"); /* left as it was */
    // 9999 has 365 days, so this lands on the same day a year earlier.
    EXPECT_EQ(date_add_days(-365), 0);
    EXPECT_EQ(ymd(), "9998-12-31 10:20"); /* the time is kept */
    date_record() = date(10000, 1, 1);
    EXPECT_EQ(date_check(), -1);
    date_record() = date(1753, 1, 1);
    // The lower end is closed as well: there is no day before 1 January 1753.
    EXPECT_EQ(date_add_days(-1), -1);
}

TEST_F(DateTime, DateCheck)
{
    // 1900 is no leap year but 2000 is, by the century rule. 1752 is refused although the date
    // itself is well formed, because the range starts with 1753.
    struct Case {
        int year, month, day;
        int want;
    } cases[] = {
        {1900, 2, 29, -1}, {2000, 2, 29, 0},  {2004, 2, 29, 0},  {2003, 4, 31, -1},
        {1752, 12, 31, -1}, {1753, 1, 1, 0}, {2003, 13, 1, -1}, {2003, 1, 0, -1},
        {2003, 1, 32, -1},
    };
    for (const Case &c : cases) {
        date_record() = date(c.year, c.month, c.day);
        EXPECT_EQ(date_check(), c.want) << c.year << "-" << c.month << "-" << c.day;
    }
    /* Fields not given are skipped; with no month, 31 days at most. */
    date_record() = TM_FIELDS{0, 0, 0, 31, TM_NOT_GIVEN, TM_NO_YEAR, TM_NOT_GIVEN, TM_NOT_GIVEN, 0};
    EXPECT_EQ(date_check(), 0);
    date_record().tm_mon = 1;
    date_record().tm_mday = 29;
    EXPECT_EQ(date_check(), 0); /* no year: February has 29 */
    /* Weekday and day of year must agree with the date. 5 March 2003 was a Wednesday. */
    date_record() = date(2003, 3, 5);
    date_record().tm_wday = 3;
    EXPECT_EQ(date_check(), 0);
    date_record().tm_wday = 2;
    EXPECT_EQ(date_check(), -1);
    date_record() = date(2003, 3, 5);
    // 5 March is the 64th day of a common year, which is 63 when counted from 0.
    date_record().tm_yday = 31 + 28 + 4;
    EXPECT_EQ(date_check(), 0);
    date_record().tm_yday = 31 + 28 + 5;
    EXPECT_EQ(date_check(), -1);
    date_record() = TM_FIELDS{0, 0, 0, TM_NOT_GIVEN, TM_NOT_GIVEN, 103, TM_NOT_GIVEN, 365, 0};
    EXPECT_EQ(date_check(), -1); /* day 366 of a common year */
}

TEST_F(DateTime, TimeCheck)
{
    date_record() = date(2003, 3, 5, 23, 59, 59);
    // 23:59:59 is the last time accepted. Each field has its own error below: -12 for the hour,
    // -13 for the minute, -14 for the second.
    EXPECT_EQ(time_check(), 0);
    date_record().tm_hour = 24;
    EXPECT_EQ(time_check(), -12);
    date_record() = date(2003, 3, 5, 1, 60);
    EXPECT_EQ(time_check(), -13);
    date_record() = date(2003, 3, 5, 1, 0, 60);
    EXPECT_EQ(time_check(), -14);
}

TEST_F(DateTime, FormatTokens)
{
    TM_FIELDS tm = date(2003, 3, 5, 7, 8, 9);
    // The mark after % picks the form: 0 pads to two digits, * gives the full name, 3 the short
    // one, + the day of year and a dot the weekday number. Weekdays are worked out from the date,
    // as the record does not give one. They print counted from 1 for Sunday, so Wednesday, 3 in
    // the record, shows as 4.
    struct Case {
        const char *format;
        const char *want;
    } cases[] = {
        {"n%0m/%0d/%4y", "03/05/2003"},
        {"n%m/%d/%2y", "3/5/03"},
        {"n%h:%0M:%0s %M %s", "7:08:09 8 9"},
        {"n%0h", "07"},
        {"n%*d %3d %*m %3m %.d", "Wednesday Wed March Mar 4"},
        {"n%+d", "000"}, /* day of year not given */
        {"n100%% %q%4y", "100% 2003"}, /* unknown tokens are dropped */
        {"n%0f", "03/05/2003"},
        {"n%1f", "07:08"},
        {"n", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format(tm, c.format), c.want) << c.format;
    tm.tm_yday = 63;
    // Stored from 0 but printed from 1 in three digits: 63 becomes 064.
    EXPECT_EQ(format(tm, "n%+d"), "064");
    /* Numbers not given are 0; names that cannot be known are nothing. */
    TM_FIELDS empty{TM_NOT_GIVEN, TM_NOT_GIVEN, TM_NOT_GIVEN, TM_NOT_GIVEN, TM_NOT_GIVEN,
                    TM_NO_YEAR,   TM_NOT_GIVEN, TM_NOT_GIVEN, 0};
    EXPECT_EQ(format(empty, "n%4y-%m-%d %h:%M:%s [%*d][%3m] %.d"), "0000-0-0 0:0:0 [][] 0");
}

TEST_F(DateTime, TwelveHourClock)
{
    // On the 12-hour clock both midnight and noon show as 12, and the name after it tells them
    // apart.
    EXPECT_EQ(format(date(2003, 3, 5, 0, 30), "y%h:%0M %p"), "12:30 AM");
    EXPECT_EQ(format(date(2003, 3, 5, 13, 0), "y%h:%0M %p"), "1:00 PM");
    EXPECT_EQ(format(date(2003, 3, 5, 12, 0), "y%h %p"), "12 PM");
    // With n the hour stays 13, yet the PM is still written.
    EXPECT_EQ(format(date(2003, 3, 5, 13, 0), "n%h %p"), "13 PM");
    struct Case {
        const char *text;
        int hour;
    } cases[] = {{"12:30 AM", 0}, {"12:30 pm", 12}, {"1:00 PM", 13}, {"11:00 am", 11}};

    for (const Case &c : cases) {
        // The way back: 12 AM becomes hour 0, 12 PM stays 12, and other PM hours gain 12. The case
        // of the name does not matter.
        ASSERT_EQ(date_parse("y%h:%0M %p", c.text), 0) << c.text;
        EXPECT_EQ(date_record().tm_hour, c.hour) << c.text;
    }
    /* With a 24-hour clock AM/PM is read but does not move the hour. */
    EXPECT_EQ(date_parse("y%h:%0M %p", "12:00"), -1); /* the text ends before the name */
    ASSERT_EQ(date_parse("n%h %p", "1 PM"), 0);
    EXPECT_EQ(date_record().tm_hour, 1);
}

TEST_F(DateTime, ParseNumbersAndSeparators)
{
    // The separator in the text need not be the one in the format, and %0m also reads a single
    // digit. Formatting the record again gives the padded form.
    ASSERT_EQ(date_parse("n%0m/%0d/%4y", "3.5.2003"), 0);
    EXPECT_EQ(ymd().substr(0, 10), "2003-03-05");
    EXPECT_EQ(format(date_record(), "n%0m/%0d/%4y"), "03/05/2003");
    EXPECT_EQ(date_parse("n%0m/%0d/%4y", "03052003"), -1); /* no separator */
    EXPECT_EQ(date_parse("n%0m/%0d/%4y", "3/5/2003x"), -1);
    // Blanks after the last field are accepted, other characters are not.
    EXPECT_EQ(date_parse("n%0m/%0d/%4y", "3/5/2003  "), 0);
    EXPECT_EQ(date_parse("n%0m/%0d/%4y", "3/5"), -1);
    EXPECT_EQ(date_parse("n%0m/%0d/%4y", "3/5/199"), -1); /* a single third digit */
    EXPECT_EQ(date_parse("n%0m/%0d/%4y", "3/5/7"), -1);   /* years need two digits */
    /* Without a clock flag the first character belongs to the format. */
    ASSERT_EQ(date_parse("%d.%m", "5.3"), 0);
    EXPECT_EQ(date_record().tm_mday, 5);
    EXPECT_EQ(date_record().tm_mon, 2);
    // What the format does not mention is left marked as not given instead of keeping an earlier
    // value.
    EXPECT_EQ(date_record().tm_year, TM_NO_YEAR);
    EXPECT_EQ(date_record().tm_hour, TM_NOT_GIVEN);
    // Both numbers are written from 1 and stored from 0: 64 becomes 63 and 4 becomes 3.
    ASSERT_EQ(date_parse("n%+d %.d", "64 4"), 0);
    EXPECT_EQ(date_record().tm_yday, 63);
    EXPECT_EQ(date_record().tm_wday, 3);
}

TEST_F(DateTime, CenturyBreak)
{
    // Two-digit years below the break belong to 20xx, the others to 19xx: with 50, 49 is 2049 and
    // 50 is 1950. A four-digit year is taken as it stands. %2y reads one at the end of the format,
    // but not when another field follows.
    struct Case {
        const char *format;
        const char *text;
        int centbreak;
        int year; /* -1: does not parse */
    } cases[] = {
        {"n%2y", "49", 50, 2049},      {"n%2y", "50", 50, 1950},     {"n%2y", "1999", 50, 1999},
        {"n%2y", "00", 50, 2000},      {"n%2y", "49", 30, 1949},     {"n%2y", "29", 30, 2029},
        {"n%4y", "99", 50, 1999},      {"n%4y", "2049", 50, 2049},   {"n%2y/%m", "1999/3", 50, -1},
        {"n%2y/%m", "99/3", 50, 1999},
    };
    for (const Case &c : cases) {
        sm_option(DA_CENTBREAK, c.centbreak);
        int rc = date_parse(c.format, c.text);
        if (c.year < 0) {
            EXPECT_EQ(rc, -1) << c.format << " " << c.text;
            // After a failed parse the record holds no year worth comparing.
            continue;
        }
        ASSERT_EQ(rc, 0) << c.format << " " << c.text;
        EXPECT_EQ(date_record().tm_year + 1900, c.year) << c.format << " " << c.text;
    }
}

TEST_F(DateTime, Names)
{
    ASSERT_EQ(date_parse("n%*d %d %*m %4y", "Wednesday 5 March 2003"), 0);
    EXPECT_EQ(date_record().tm_wday, 3);
    EXPECT_EQ(date_record().tm_mon, 2);
    // The weekday was read from the text, so the check also compares it with the date.
    EXPECT_EQ(date_check(), 0);
    /* A weekday that contradicts the date fails the check. */
    ASSERT_EQ(date_parse("n%*d %d %*m %4y", "tuesday 5 march 2003"), 0);
    EXPECT_EQ(date_check(), -1);
    /* Abbreviated and full names are both read; other text before a name is skipped. */
    ASSERT_EQ(date_parse("n%3m %d", "x-Sep 9"), 0);
    EXPECT_EQ(date_record().tm_mon, 8);
    ASSERT_EQ(date_parse("n%3m %d", "September 9"), 0);
    EXPECT_EQ(date_record().tm_mon, 8);
    EXPECT_EQ(date_parse("n%3m", "Xyz"), -1);
    ASSERT_EQ(date_parse("n%3m", "Smarch"), 0); /* a name is looked for at every letter */
    // Nothing matches at the S, but "march" is found from the next letter on, giving month 2.
    EXPECT_EQ(date_record().tm_mon, 2);
    EXPECT_EQ(date_parse("n%d %3m", "9Sep"), -1); /* no separator before the name */
}

TEST_F(DateTime, MidnightAs2400)
{
    // With this setting midnight belongs to the day that ends: it is written as 24:00 of the day
    // before, and 24:00 is read as 00:00 of the day after.
    edit_state().no_time_00_00_00 = true;
    EXPECT_EQ(format(date(2003, 3, 6, 0, 0), "n%0d.%0m.%4y %0h:%0M"), "05.03.2003 24:00");
    // Stepping back from 1 March has to know that 2000 is a leap year.
    EXPECT_EQ(format(date(2000, 3, 1, 0, 0), "n%0d.%0m.%4y %0h:%0M"), "29.02.2000 24:00");
    EXPECT_EQ(ymd(), "2000-03-01 00:00"); /* the record is restored */
    // One minute past midnight is written as usual, and in the next line so is midnight on a
    // 12-hour clock.
    EXPECT_EQ(format(date(2003, 3, 6, 0, 1), "n%0d %0h:%0M"), "06 00:01");
    EXPECT_EQ(format(date(2003, 3, 6, 0, 0), "y%0d %0h:%0M"), "06 12:00");
    ASSERT_EQ(date_parse("n%0d.%0m.%4y %0h:%0M", "05.03.2003 24:00"), 0);
    EXPECT_EQ(ymd(), "2003-03-06 00:00");
    // The step forward carries over the month and the year.
    ASSERT_EQ(date_parse("n%0d.%0m.%4y %0h:%0M", "31.12.2003 24:00"), 0);
    EXPECT_EQ(ymd(), "2004-01-01 00:00");
    /* An impossible date is not carried into a real one by the rollover. */
    char *canonical = nullptr;
    int msgno = 0;
    EXPECT_EQ(date_value_check("31.02.2003 24:00", "n%0d.%0m.%4y %0h:%0M", false, &canonical, &msgno), -2);
    EXPECT_EQ(msgno, SM_DATINV);
    // Day 0 would become a real 1 March if the day were added before the date was checked.
    EXPECT_EQ(date_value_check("00.03.2003 24:00", "n%0d.%0m.%4y %0h:%0M", false, &canonical, &msgno), -2);
    edit_state().no_time_00_00_00 = false;
    EXPECT_EQ(format(date(2003, 3, 6, 0, 0), "n%0d %0h:%0M"), "06 00:00");
    // Without the setting the hour 24 still parses, but nothing rolls over and time_check refuses
    // it.
    ASSERT_EQ(date_parse("n%0d.%0m.%4y %0h:%0M", "05.03.2003 24:00"), 0);
    EXPECT_EQ(time_check(), -12);
}

TEST_F(DateTime, FieldsFarOutOfRangeFormatWithoutOverflow)
{
    // The smallest int is written as a difference, because 2147483648 does not fit an int and so
    // cannot simply be negated.
    const int big = 2147483647, small = -2147483647 - 1;
    TM_FIELDS tm = date(2003, 3, 5);
    tm.tm_mday = big;
    EXPECT_EQ(date_to_days(&tm), -1);
    EXPECT_EQ(format(tm, "n[%3d]%.d"), "[]0"); /* no weekday for a day that is none */
    tm.tm_mday = small;
    EXPECT_EQ(date_to_days(&tm), -1);
    tm = date(2003, 3, 5);
    tm.tm_yday = big;
    EXPECT_EQ(date_to_days(&tm), -1);
    // The printed value is one more than the stored one, beyond the range of int, and must not
    // wrap to a negative number.
    EXPECT_EQ(format(tm, "n%+d"), "2147483648");
    tm.tm_yday = small;
    EXPECT_EQ(date_to_days(&tm), -1);
    tm = date(2003, 3, 5);
    tm.tm_year = big;
    // 2147483647 + 1900 is 2147485547, and the short form shows its last two digits.
    EXPECT_EQ(format(tm, "n%4y %2y"), "2147485547 47");
    date_record() = tm;
    EXPECT_EQ(date_check(), -1);
    tm = date(2003, 3, 5);
    tm.tm_mon = big;
    EXPECT_EQ(format(tm, "n%m[%3m]"), "2147483648[]");
}

TEST_F(DateTime, OutputIsBounded)
{
    // Each round adds "SeptemberWednesday", 18 characters, so 40 rounds would come to 720. The
    // output is cut at 255.
    std::string fmt = "n";
    for (int i = 0; i < 40; ++i)
        fmt += "%*m%*d";
    std::string out = format(date(2003, 9, 10), fmt.c_str());
    EXPECT_EQ(out.size(), 255u);
    EXPECT_EQ(out.substr(0, 18), "SeptemberWednesday");
}

TEST_F(DateTime, TokenScan)
{
    struct Item {
        std::string text;
        int length;
    };
    std::vector<Item> items;
    int n;
    // The first call passes the format and later calls pass null to go on from there, so the scan
    // keeps its place between calls. A literal character is reported with length 0, which is why
    // one character is copied then. The lone % at the end yields no item.
    for (const char *p = format_token_next("a%%b%0dx%-+d%", &n); p; p = format_token_next(nullptr, &n))
        items.push_back({std::string(p, static_cast<size_t>(n ? n : 1)), n});
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].text, "a");
    EXPECT_EQ(items[1].text, "%");
    EXPECT_EQ(items[1].length, 0);
    EXPECT_EQ(items[3].text, "0d");
    EXPECT_EQ(items[3].length, 2);
    EXPECT_EQ(items[5].text, "-+d");
    // The scan takes "-+d" as one token although no such token is known. Finding its extent and
    // recognising it are separate steps.
    EXPECT_EQ(token_lookup("-+d", 3), -1);
    EXPECT_EQ(token_lookup("+d", 2), TK_YRDAY);
}

TEST_F(DateTime, PredefinedExpand)
{
    // Predefined tokens are replaced by their formats, %% stays doubled for the later formatting,
    // and the unknown %q vanishes, which leaves two blanks.
    EXPECT_STREQ(predefined_expand("<%0f> %% %q %1f"), "<%0m/%0d/%4y> %%  %0h:%0M");
    /* A predefined format whose message is not loaded: the message layer's placeholder. */
    EXPECT_STREQ(predefined_expand("%9f"), "<8-206>");
    std::string long_format;
    // Each %0f grows to 11 characters, so 30 of them would need 330. The result is cut at 255.
    for (int i = 0; i < 30; ++i)
        long_format += "%0f";
    EXPECT_EQ(std::strlen(predefined_expand(long_format.c_str())), 255u);
}

TEST_F(DateTime, LocalNames)
{
    char out[256];
    ASSERT_EQ(format_to_local("%0m/%0d/%4y %% %*m %q%0f", out), 0);
    EXPECT_STREQ(out, "MM/DD/YYYY % MONTH DEF0");
    // On the way back %% is written double again. DEF0 has no counterpart in this direction and
    // passes through like the plain x.
    ASSERT_EQ(local_to_format("MM/DD/YYYY % MONTH DEF0 x", out), 0);
    EXPECT_STREQ(out, "%0m/%0d/%4y %% %*m DEF0 x");
    ASSERT_EQ(local_to_format("MONDD", out), 0);
    EXPECT_STREQ(out, "%3m%0d");
    const char *table[] = {"ab", "abc", "x"};
    // The last argument is the exact length to match: three characters of "abcd" find "abc", two
    // find "ab", and "ab" has no entry of length three.
    EXPECT_EQ(name_table_find(table, 3, "abcd", 3), 1);
    EXPECT_EQ(name_table_find(table, 3, "abcd", 2), 0);
    EXPECT_EQ(name_table_find(table, 3, "ab", 3), -1);
    EXPECT_EQ(local_to_format(std::string(251, 'q').c_str(), out), 0);
    // 251 characters still fit, 252 do not.
    EXPECT_EQ(local_to_format(std::string(252, 'q').c_str(), out), -2);
    // Each % is doubled, so 126 of them also come to 252. The limit applies to the result, not to
    // the input.
    EXPECT_EQ(local_to_format(std::string(126, '%').c_str(), out), -2);
}

TEST_F(DateTime, UnloadedMessagesGiveTheirPlaceholders)
{
    msgtable_remove();
    TM_FIELDS tm = date(2003, 1, 5, 13);
    // A name whose message is missing shows as its class and index, so the output tells which
    // message was looked for.
    EXPECT_EQ(format(tm, "n%*m|%3d|%p"), "<8-183>|<8-47>|<8-196>");
    char out[256];
    ASSERT_EQ(format_to_local("%4y", out), 0);
    EXPECT_STREQ(out, "<8-414>");
    /* The names are loaded once: loading messages later does not change them. */
    msgtable_set(FM_YR4, "YYYY");
    ASSERT_EQ(format_to_local("%4y", out), 0);
    EXPECT_STREQ(out, "<8-414>");
}

TEST_F(DateTime, ValueCheck)
{
    char *canonical = nullptr;
    int msgno = 0;
    // 0 means accepted, -1 that the text does not fit the format, and -2 that it was read but is
    // no real date or time. On success canonical holds the value written out in the format, with 3
    // and 5 padded to two digits.
    EXPECT_EQ(date_value_check("3.5.2003", "n%0m/%0d/%4y", false, &canonical, &msgno), 0);
    EXPECT_STREQ(canonical, "03/05/2003");
    EXPECT_EQ(date_value_check("3.5", "n%0m/%0d/%4y", false, &canonical, &msgno), -1);
    EXPECT_EQ(msgno, SM_DATFRM);
    // The same failure gives another message when the flag is true, so the flag changes what the
    // user is told and not the result.
    EXPECT_EQ(date_value_check("3.5", "n%0m/%0d/%4y", true, &canonical, &msgno), -1);
    EXPECT_EQ(msgno, SM_SYSDATE);
    EXPECT_EQ(date_value_check("2.30.2003", "n%0m/%0d/%4y", false, &canonical, &msgno), -2);
    EXPECT_EQ(msgno, SM_DATINV);
    EXPECT_EQ(date_value_check("25:00", "n%0h:%0M", true, &canonical, &msgno), -2);
    EXPECT_EQ(msgno, SM_DATCLR);
}

TEST_F(DateTime, CurrentTime)
{
    // The weekday is included so that date_check also compares it with the date. Formatting the
    // clock and parsing the text again must give a valid record.
    const char *fmt = "n%4y-%0m-%0d %0h:%0M:%0s %*d";
    std::string now = sm_sdtime(fmt);
    ASSERT_EQ(date_parse(fmt, now.c_str()), 0) << now;
    EXPECT_EQ(date_check(), 0) << now;
    EXPECT_EQ(time_check(), 0) << now;
    // A lower bound that catches a wrong year offset; it relies on the machine's clock being set.
    EXPECT_GE(date_record().tm_year + 1900, 2024);
}
} // namespace
