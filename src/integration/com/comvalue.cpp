/*
 * comvalue.cpp - numbers and texts of calculator values for automation.
 */
#include "comvalue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korv/model/numbers.h"

namespace {
bool is_text(uint32_t type) { return type & (QV_TEXT | QV_STRING); }

/* The text with the amount formatting of the field it came from removed. */
std::string plain_number(const QPL_VALUE &value)
{
    char buffer[NUMBER_TEXT_MAX + 1];
    std::snprintf(buffer, sizeof buffer, "%s", value.v.text ? value.v.text : "");
    AMOUNT amount{};
    // The first byte of edit gives the length with the two leading bytes included: 10 means 8
    // bytes of format. The test for more than 2 keeps the subtraction from wrapping round, and min
    // keeps the copy inside amount. Without a format the zeroed amount is used.
    const unsigned char *edit = value.amount;
    if (edit && edit[0] > 2)
        std::memcpy(&amount, edit + 2, std::min<size_t>(edit[0] - 2u, sizeof amount));
    amount_format_load(&amount);
    amount_text_to_number(buffer, &amount, sizeof buffer);
    return buffer;
}
} // namespace

int com_value_int(const QPL_VALUE &value, int64_t *out)
{
    uint32_t type = value.type;
    if (type & (QV_INT | QV_BOOL)) {
        *out = value.v.integer;
    } else if (type & QV_REAL) {
        // The limits lie a little inside 2^63, about 9.22e18, so the cast is never given a value
        // it cannot hold. A NaN, the only value unequal to itself, becomes 0.
        double d = value.v.real;
        /* Truncated; beyond 64 bits the nearest end. */
        *out = d != d ? 0 : d >= 9.2e18 ? INT64_MAX : d <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(d);
    } else if (is_text(type)) {
        // strtoll stops at the first character that is no digit: a plain "12.7" gives 12, and a
        // text without a leading number gives 0 rather than an error.
        std::string text = plain_number(value);
        *out = std::strtoll(text.c_str(), nullptr, 10);
    } else {
        return SM_MISMATCH_MSG;
    }
    return 0;
}

int com_value_real(const QPL_VALUE &value, double *out)
{
    uint32_t type = value.type;
    if (type & (QV_INT | QV_BOOL))
        *out = value.v.integer;
    else if (type & QV_REAL)
        *out = value.v.real;
    else if (is_text(type)) {
        std::string text = plain_number(value);
        const char *p = text.c_str();
        *out = text_parse_double(&p);
    }
    else
        return SM_MISMATCH_MSG;
    return 0;
}

int32_t com_value_object_id(const QPL_VALUE &value)
{
    return (value.type & QV_OBJECT) && value.v.ref ? value.v.ref->object_id : 0;
}

int com_value_text(const QPL_VALUE &value, std::string &out)
{
    uint32_t type = value.type;
    try {
        // Text is tested first and taken as it stands, amount formatting included, unlike in the
        // two number functions. On a mismatch out is left unchanged.
        if (is_text(type)) {
            out = value.v.text ? value.v.text : "";
        } else if (type & QV_REAL) {
            const char *text = double_format(value.v.real, nullptr, PRECISION_ANY, nullptr);
            out = text ? text : "";
        } else if (type & (QV_INT | QV_BOOL)) {
            out = std::to_string(value.v.integer);
        } else {
            return SM_MISMATCH_MSG;
        }
    } catch (...) {
        return SM_MALLOC_MSG;
    }
    return 0;
}
