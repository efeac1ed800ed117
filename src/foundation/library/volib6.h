/*
 * volib6.h - the version-6 library driver: libraries of earlier generations
 * (the pooled layout, with or without a kinds table, and the record-per-
 * member layout), opened for reading only.
 */
#ifndef KORV_VOLIB6_H
#define KORV_VOLIB6_H

#include "volibcore.h"

enum { LIB6_REFUSED_VERSION = 0x0602, LIB6_KINDS_VERSION = 0x0601, LIB6_NAME_MAX = 255 };

QLIB *volib6_open(QFILE *stream, LIB_ERROR *error);
/* A member head's time text: the first form "YYYYMMDD hhmmss", else the
 * second "YY/MM/DD@ hh:mm"; -1 when neither fits. Local time. */
int64_t volib6_time_parse(const char *text);

#endif
