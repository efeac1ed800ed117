/*
 * daycalc.h - dates as day numbers for the calculator: a date text read by a
 * date/time format into its day number, and a day number written by one.
 */
#ifndef KORV_DAYCALC_H
#define KORV_DAYCALC_H

/* Day numbers count from 1 January 1753 (day 0) to 31 December 9999. */
enum { DAY_NUMBER_LAST = 3012153 };

/* The day number of text read by format (a date/time format, clock flag
   first); -1 when the text does not fit the format or is no valid date. */
int day_number_parse(const char *format, const char *text);
/* Day n written by format into a scratch buffer; null when n is no day. */
char *day_number_format(int n, const char *format);

#endif
