/*
 * comvalue.h - the numbers and texts of calculator values as automation
 * arguments take them: a field's amount formatting removed before a text
 * is read as a number, reals formatted the engine's default way.
 */
#ifndef KORV_INTEGRATION_COMVALUE_H
#define KORV_INTEGRATION_COMVALUE_H

#include <cstdint>
#include <string>

#include "korv/qpl/calc.h"

enum { SM_MALLOC_MSG = 32769, SM_FNUM_MSG = 32776, SM_MISMATCH_MSG = 32894 };

/* 0, or SM_MISMATCH_MSG for a value with no number (an object, none). */
int com_value_int(const QPL_VALUE &value, int64_t *out);
int com_value_real(const QPL_VALUE &value, double *out);
/* The object id of an object value (QV_OBJECT), 0 for none. */
int32_t com_value_object_id(const QPL_VALUE &value);
/* 0, or SM_MISMATCH_MSG for an object or no value. */
int com_value_text(const QPL_VALUE &value, std::string &out);

#endif
