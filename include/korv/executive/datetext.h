/*
 * datetext.h - the executive's date and time texts as the layers above read
 * them: parsing by a date/time format into the process-wide broken-down
 * record, the checks of that record, and day numbers.
 */
#ifndef KORV_EXECUTIVE_DATETEXT_H
#define KORV_EXECUTIVE_DATETEXT_H

#include "korv/datetime.h"

/* The record that parsing fills and day numbers turn into. */
TM_FIELDS &date_record();
/* Reads text by format (clock flag first) into the record; 0 or -1. */
int date_parse(const char *format, const char *text);
/* 0 when the record's date, or its time, is possible; negative otherwise. */
int date_check();
int time_check();
/* Day numbers from 1 January 1753 (day 0); -1 when there is none. */
int date_to_days(const TM_FIELDS *tm);
/* Fills the record's date from a day number (time 00:00:00); -1 when n is
 * no day. */
int days_to_date(int n);

/* A %-code format as the localised token text a developer sees, and back
   (out holds 256 bytes). local_to_format answers -2 when the format would
   exceed 251 characters; both answer -1 when the names cannot be loaded. */
int format_to_local(const char *format, char *out);
int local_to_format(const char *text, char *out);

#endif
