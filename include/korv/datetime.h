/*
 * datetime.h - exported date and time formatting of the screen executive.
 */
#ifndef KORV_DATETIME_H
#define KORV_DATETIME_H

#ifdef __cplusplus
extern "C" {
#endif

/* Broken-down date and time. A field that is not given holds -2; a year that
 * is not given holds -2000. */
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

/* The current local date and time in a format whose first character is the
 * clock flag ('y' 12-hour clock). The text lives in a rotating scratch buffer. */
char *sm_sdtime(const char *format);
/* The caller's date and time in such a format. */
char *sm_udtime(const TM_FIELDS *tm, const char *format);

#ifdef __cplusplus
}
#endif

#endif
