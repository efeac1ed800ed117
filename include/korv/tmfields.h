/*
 * tmfields.h - the broken-down date and time that the date formatting takes
 * (sm_udtime) and the status line's clock hands it.
 */
#ifndef KORV_TMFIELDS_H
#define KORV_TMFIELDS_H

/* A field that is not given holds -2; a year that is not given holds -2000. */
typedef struct TM_FIELDS {
    int tm_sec;
    int tm_min;
    int tm_hour; /* 0-23 */
    int tm_mday; /* 1-31 */
    int tm_mon;  /* 0-11 */
    int tm_year; /* year minus 1900 */
    int tm_wday; /* 0 Sunday - 6 Saturday */
    int tm_yday; /* 0-365 */
    int tm_isdst;
} TM_FIELDS;

#endif
