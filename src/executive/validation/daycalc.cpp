/*
 * daycalc.cpp - day numbers through the date/time formats, for the
 * calculator's dates.
 */
#include "korv/executive/daycalc.h"

#include "dtime.h"

int day_number_parse(const char *format, const char *text)
{
    if (date_parse(format, text) != 0 || date_check() != 0)
        return -1;
    return date_to_days(&date_record());
}

char *day_number_format(int n, const char *format)
{
    if (days_to_date(n) != 0)
        return nullptr;
    return date_format(format);
}
