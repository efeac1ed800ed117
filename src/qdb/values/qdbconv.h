/*
 * qdbconv.h - converting values between engine types, and moving them between
 * host buffers, engine values and column slots; date texts and seconds.
 */
#ifndef KORV_QDBCONV_H
#define KORV_QDBCONV_H

#include <cstdint>

#include "qdbvalue.h"

/* One entry of a column array: a host buffer the driver binds. The length is
 * the buffer's byte length, for character data without the NUL. */
struct QDB_BINDING {
    int16_t type;
    int16_t length;
    void *data;
    int16_t *indicator; /* -1 NULL, 0 a value; may be absent */
    char name[QDB_NAME_SIZE];
};

int qdb_value_convert(QDB_VALUE *target, const QDB_VALUE *source);
void qdb_value_from_host(const QDB_BINDING *binding, QDB_VALUE *value);
void qdb_value_to_host(const QDB_BINDING *binding, const QDB_VALUE *value);
void qdb_value_from_slot(const QDB_COLUMN *slot, QDB_VALUE *value);
void qdb_value_to_slot(QDB_COLUMN *slot, const QDB_VALUE *value);

int qdb_date_parse(int32_t *date, const char *text);
/* Writes at most QDB_DATE_TEXT_SIZE bytes. */
void qdb_date_format(char *buffer, const int32_t *date);
int64_t qdb_date_to_seconds(const int32_t *date);
/* Answers 0, or error 25 when the platform cannot represent the time. */
int qdb_date_from_seconds(int32_t *date, int64_t seconds);

#endif
