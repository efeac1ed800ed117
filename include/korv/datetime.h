/*
 * datetime.h - exported date and time formatting of the screen executive.
 */
#ifndef KORV_DATETIME_H
#define KORV_DATETIME_H

#include "korv/tmfields.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The current local date and time in a format whose first character is the
 * clock flag ('y' 12-hour clock). The text lives in a rotating scratch buffer. */
char *sm_sdtime(const char *format);
/* The caller's date and time in such a format. */
char *sm_udtime(const TM_FIELDS *tm, const char *format);

#ifdef __cplusplus
}
#endif

#endif
