/*
 * dtime.h - date and time formats: day numbers, the %-token language, the
 * localised token names, formatting, parsing and checking. Formatting and
 * parsing work on one process-wide TM_FIELDS record.
 */
#ifndef KORV_DTIME_H
#define KORV_DTIME_H

#include "korv/datetime.h"

enum { TM_NOT_GIVEN = -2, TM_NO_YEAR = -2000 };
enum { DA_CENTBREAK = 45 };
enum { SDATETIME = 45, UDATETIME = 46 };
enum { PR_NO_TIME_00_00_00 = 534 };

/* Day numbers count from 1 January 1753 (day 0, a Monday) to 31 December 9999. */
enum { DAY_LAST = 3012153 };

/* Tokens, in the order of their localised names (FM_YR4 + index). */
enum {
    TK_YR4, TK_YR2, TK_MON, TK_MON2, TK_DATE, TK_DATE2, TK_HOUR, TK_HOUR2, TK_MIN, TK_MIN2,
    TK_SEC, TK_SEC2, TK_YRDAY, TK_AMPM, TK_DAYA, TK_DAYL, TK_MONA, TK_MONL, TK_DEF0,
    TK_DEF9 = TK_DEF0 + 9, TK_DAY, TK_COUNT
};

TM_FIELDS &date_record();
int is_leap(int year);
int date_to_days(const TM_FIELDS *tm);
/* Fills the record's date (time 00:00:00); -1, leaving it, when n is no day. */
int days_to_date(int n);
/* Moves the record's date by n days, keeping its time; -1 when it cannot. */
int date_add_days(int n);
int date_check();
int time_check();

/* Formatting and parsing; formats begin with the clock flag ('y' 12-hour). */
char *date_format(const char *format);
int date_parse(const char *format, const char *text);
/* date_field_check without the field: 0, -1 (text does not fit the format)
 * or -2 (impossible date or time) with the message to report; on 0 the
 * canonical text in a scratch buffer. system_date: the field has SDATETIME. */
int date_value_check(const char *text, const char *format, bool system_date, char **canonical,
                     int *msgno);

/* The token language. */
const char *format_token_next(const char *text, int *length);
/* Index (TK_) of the token of that length, -1 when it is no token. */
int token_lookup(const char *token, int length);
char *predefined_expand(const char *format);
int format_to_local(const char *format, char *out);
int local_to_format(const char *text, char *out);
int name_table_find(const char *const *table, int count, const char *text, int n);

#endif
