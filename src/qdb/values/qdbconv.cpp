/*
 * qdbconv.cpp - conversion of values between engine types, and transfers
 * between host buffers, values and column slots.
 *
 * A converted value that is not a plain copy points into one of the rotating
 * scratch buffers of the evaluator's state and lives until that buffer comes
 * round again.
 */
#include "qdbconv.h"
#include "qdbmem.h"
#include "qdbstate.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

/* Largest magnitude a double may have and still truncate into an int32. */
constexpr double INT32_LIMIT = 2147483648.0;
/* Seconds far beyond any calendar the platform keeps, but inside int64. */
constexpr double SECONDS_LIMIT = 9.0e18;

// Numbers, date texts and date records each rotate through their own set of buffers, so formatting
// numbers does not use up the buffers that hold dates.
char *number_buffer()
{
    QdbEvalState &es = qdb_eval_state();
    char *b = es.number_text[es.next_number];
    es.next_number = (es.next_number + 1) % QDB_SCRATCH_COUNT;
    return b;
}

char *date_text_buffer()
{
    QdbEvalState &es = qdb_eval_state();
    char *b = es.date_text[es.next_date_text];
    es.next_date_text = (es.next_date_text + 1) % QDB_SCRATCH_COUNT;
    return b;
}

int32_t *date_buffer()
{
    QdbEvalState &es = qdb_eval_state();
    int32_t *b = es.dates[es.next_date];
    es.next_date = (es.next_date + 1) % QDB_SCRATCH_COUNT;
    // A reused buffer still holds an older date. source_date hands this one out unfilled for a
    // null date, so it must start as zeros.
    std::memset(b, 0, QDB_DATE_SIZE);
    return b;
}

/* A text read as a number. A text that is not a number, or names infinity or
 * not-a-number, gives 0 with warning 16; a number too large for a double is
 * error 29. */
bool text_number(const char *text, const char *first_chars, double *out)
{
    *out = 0;
    // Only the first character is checked against the list. Integer targets pass a list without
    // the point, so ".5" gives 0 with the warning there but 0.5 for a real target. The test for an
    // empty text has to come before strchr, which would find the list's own terminator.
    if (!text || !*text || !std::strchr(first_chars, *text)) {
        qdb_state().warning = QDB_ERR_TYPE_MISMATCH;
        return true;
    }
    const char *end = text + std::strlen(text);
    double d = 0;
    // Parsing stops at the first character that does not fit, without a warning: "12abc" reads as
    // 12. The result does not depend on the locale.
    auto [ptr, ec] = std::from_chars(text, end, d, std::chars_format::general);
    // from_chars reports too large and too small alike and leaves d unchanged, so the sign of the
    // exponent in the text tells them apart: "1e-400" stays 0, while "1e400" is an error.
    if (ec == std::errc::result_out_of_range) {
        /* too small rounds to zero; too large is out of range */
        const char *e = std::find_if(text, ptr, [](char c) { return c == 'e' || c == 'E'; });
        if (e < ptr && e + 1 < ptr && e[1] == '-')
            return true;
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return false;
    }
    // The first-character list lets "-inf" through, so a parsed infinity is caught here.
    if (ec != std::errc() || !std::isfinite(d)) {
        qdb_state().warning = QDB_ERR_TYPE_MISMATCH;
        return true;
    }
    *out = d;
    return true;
}

bool truncate_int32(double d, int32_t *out)
{
    // The bounds apply before truncation: 2147483647.9 and -2147483648.9 both pass and lose their
    // fraction. The condition is written as a negation so that not-a-number fails too, and it must
    // precede the cast, which is undefined for values out of range.
    if (!(d > -INT32_LIMIT - 1.0 && d < INT32_LIMIT)) {
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return false;
    }
    *out = static_cast<int32_t>(d);
    return true;
}

bool narrow_float(double d, float *out)
{
    // Anything above FLT_MAX is refused, even a value that would round down to it.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return false;
    }
    *out = static_cast<float>(d);
    return true;
}

bool truncate_seconds(double d, int64_t *out)
{
    // As in truncate_int32, the negated test also turns away not-a-number before the cast.
    if (!(d > -SECONDS_LIMIT && d < SECONDS_LIMIT)) {
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return false;
    }
    *out = static_cast<int64_t>(d);
    return true;
}

/* The source as a double; false on an error already set. */
bool source_number(const QDB_VALUE *s, const char *first_chars, double *out)
{
    switch (s->type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER:
        *out = s->data.i;
        return true;
    case QDB_T_FLOAT:
        *out = s->data.f;
        return true;
    case QDB_T_DOUBLE:
        *out = s->data.d;
        return true;
    case QDB_T_DATETIME: {
        // A date value without a record counts as 0 seconds and is not an error.
        if (!s->data.date) {
            *out = 0;
            return true;
        }
        *out = static_cast<double>(qdb_date_to_seconds(s->data.date));
        return true;
    }
    default:
        return text_number(s->data.s, first_chars, out);
    }
}

// Numbers and dates are written into rotating buffers, but a text is returned as the source's own
// pointer, so it lives only as long as the source's storage. The result is never null.
const char *source_text(const QDB_VALUE *s)
{
    char *b;
    switch (s->type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER: {
        b = number_buffer();
        *std::to_chars(b, b + QDB_NUMBER_TEXT_SIZE - 1, s->data.i).ptr = '\0';
        return b;
    }
    case QDB_T_FLOAT:
    case QDB_T_DOUBLE: {
        double d = s->type == QDB_T_FLOAT ? s->data.f : s->data.d;
        b = number_buffer();
        // Reals get six decimals and no exponent, so 2.5 becomes "2.500000". A number whose digits
        // do not fit the buffer becomes an empty text. The size passed is one less to leave room
        // for the NUL.
        auto r = std::to_chars(b, b + QDB_NUMBER_TEXT_SIZE - 1, d, std::chars_format::fixed, 6);
        *(r.ec == std::errc() ? r.ptr : b) = '\0';
        return b;
    }
    case QDB_T_DATETIME:
        b = date_text_buffer();
        if (s->data.date)
            qdb_date_format(b, s->data.date);
        else
            b[0] = '\0';
        return b;
    default:
        return s->data.s ? s->data.s : "";
    }
}

/* The source as a date record; nullptr on an error already set. */
const int32_t *source_date(const QDB_VALUE *s)
{
    int32_t *date;
    int64_t seconds = 0;
    // Numbers are taken as seconds and leave the switch to be turned into a record below; dates
    // and texts return from inside it.
    switch (s->type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER:
        seconds = s->data.i;
        break;
    case QDB_T_FLOAT:
    case QDB_T_DOUBLE:
        if (!truncate_seconds(s->type == QDB_T_FLOAT ? s->data.f : s->data.d, &seconds))
            return nullptr;
        break;
    case QDB_T_DATETIME:
        // The source's own record is returned without a copy, so the caller must not write through
        // it.
        if (s->data.date)
            return s->data.date;
        return date_buffer();
    default:
        date = date_buffer();
        if (qdb_date_parse(date, s->data.s)) {
            qdb_set_error(QDB_ERR_BAD_DATE);
            return nullptr;
        }
        return date;
    }
    date = date_buffer();
    if (qdb_date_from_seconds(date, seconds)) {
        qdb_set_error(QDB_ERR_BAD_DATE);
        return nullptr;
    }
    return date;
}

// Tells the two kinds of target apart: one with storage is filled in place, one without is made to
// point at the result.
bool has_buffer(const QDB_VALUE *v) { return v->data.p && v->length > 0; }

} // namespace

/* Answers false when the conversion failed with an error. */
static bool convert(QDB_VALUE *target, const QDB_VALUE *source_in)
{
    // A null pointer or a source type outside this range leaves the target untouched and still
    // answers true, so true does not prove that something was written.
    if (!target || !source_in || source_in->type < QDB_T_SMALLINT || source_in->type > QDB_T_CHAR)
        return true;
    const QDB_VALUE source = *source_in; /* the target may be the source */
    double d = 0;
    switch (target->type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER: {
        int32_t i = 0;
        // Integers skip the trip through double. No 16-bit check is made for a smallint target:
        // 70000 passes unchanged, as both types use the 32-bit field.
        if (source.type == QDB_T_SMALLINT || source.type == QDB_T_INTEGER)
            i = source.data.i;
        else if (!source_number(&source, "0123456789-", &d) || !truncate_int32(d, &i))
            return false;
        target->data = {};
        target->data.i = i;
        target->length = 4;
        return true;
    }
    case QDB_T_FLOAT: {
        float f = 0;
        if (source.type == QDB_T_FLOAT)
            f = source.data.f;
        else if (!source_number(&source, "0123456789-.", &d) || !narrow_float(d, &f))
            return false;
        target->data = {};
        target->data.f = f;
        target->length = 4;
        return true;
    }
    case QDB_T_DOUBLE:
        if (!source_number(&source, "0123456789-.", &d))
            return false;
        // A double source arrives here unchecked, so infinity and not-a-number are refused before
        // the target is touched.
        if (!std::isfinite(d)) {
            qdb_set_error(QDB_ERR_SMALLINT_RANGE);
            return false;
        }
        target->data = {};
        target->data.d = d;
        target->length = 8;
        return true;
    case QDB_T_DATETIME: {
        const int32_t *date = source_date(&source);
        if (!date)
            return false;
        if (has_buffer(target)) {
            // The source record may lie in the target's own buffer, hence memmove. A target
            // shorter than a full record receives only its first bytes, and its length is set to
            // what was copied.
            std::memmove(target->data.p, date, static_cast<size_t>(std::min(target->length, int(QDB_DATE_SIZE))));
            target->length = std::min(target->length, int(QDB_DATE_SIZE));
        } else if (source.type == QDB_T_DATETIME) {
            *target = source;
        } else {
            // The target now borrows a scratch buffer, so it has to be used or copied before that
            // buffer comes round again.
            target->data.date = const_cast<int32_t *>(date);
            target->length = QDB_DATE_SIZE;
        }
        return true;
    }
    case QDB_T_CHAR: {
        const char *text = source_text(&source);
        if (has_buffer(target)) {
            // The length of a text target does not count the NUL, so its storage must have length
            // + 1 bytes.
            qdb_strcopy(target->data.s, text, static_cast<size_t>(target->length) + 1);
        } else if (source.type == QDB_T_CHAR) {
            *target = source;
        } else {
            target->data.s = const_cast<char *>(text);
            target->length = static_cast<int>(std::strlen(text));
        }
        return true;
    }
    default:
        return true;
    }
}

int qdb_value_convert(QDB_VALUE *target, const QDB_VALUE *source)
{
    // The outcome is dropped and the answer is 1 even on failure. A caller learns of a failed
    // conversion from the error state; the target then keeps its former contents.
    convert(target, source);
    return 1;
}

namespace {

/* Converts a value into a buffer of the given type and byte length. */
void convert_into(int type, int length, void *buffer, const QDB_VALUE *value)
{
    // A null value writes nothing, so callers must mark or clear the buffer themselves.
    if (!buffer || length <= 0 || qdb_value_is_null(value))
        return;
    QDB_VALUE v{type, length, {}};
    switch (type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER:
    case QDB_T_FLOAT:
    case QDB_T_DOUBLE: {
        /* a number of the buffer's own type is only copied (a double that
         * is not finite still goes through the conversion, which refuses it) */
        if (value->type == type && (type != QDB_T_DOUBLE || std::isfinite(value->data.d))) {
            size_t n = type == QDB_T_DOUBLE ? 8 : 4;
            // The copy is bounded by the buffer's length as well as by the size of the type.
            std::memcpy(buffer, &value->data, std::min(n, static_cast<size_t>(length)));
            return;
        }
        // The number is converted into the local v first, so a failed conversion leaves the
        // caller's buffer as it was.
        v.length = 0;
        if (!convert(&v, value))
            return;
        size_t n = type == QDB_T_DOUBLE ? 8 : 4;
        std::memcpy(buffer, &v.data, std::min(n, static_cast<size_t>(length)));
        return;
    }
    case QDB_T_DATETIME:
    case QDB_T_CHAR:
        // With the buffer and its length set in v, the conversion writes straight into it instead
        // of lending a scratch pointer.
        v.data.p = buffer;
        qdb_value_convert(&v, value);
        return;
    default:
        return;
    }
}

} // namespace

void qdb_value_from_host(const QDB_BINDING *b, QDB_VALUE *value)
{
    *value = {};
    // A zero length means NULL for the other types, but for text it is an empty string, which is a
    // value of its own.
    if ((b->indicator && *b->indicator == -1) || !b->data || (b->length == 0 && b->type != QDB_T_CHAR)) {
        value->type = QDB_T_NULL;
        return;
    }
    value->type = b->type;
    value->length = b->length;
    switch (b->type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER:
    case QDB_T_FLOAT:
        // A smallint also takes four bytes on the host side, like an integer or a float.
        std::memcpy(&value->data, b->data, 4);
        break;
    case QDB_T_DOUBLE:
        std::memcpy(&value->data, b->data, 8);
        break;
    case QDB_T_DATETIME:
        // Dates and texts are copied into new blocks, so the value does not depend on the host
        // buffer afterwards.
        value->data.p = qdb_mem_alloc(QDB_DATE_SIZE);
        if (value->data.p)
            std::memcpy(value->data.p, b->data, static_cast<size_t>(std::clamp(int(b->length), 0, int(QDB_DATE_SIZE))));
        break;
    case QDB_T_CHAR: {
        /* the host text ends at its NUL or at the bound length */
        size_t limit = b->length > 0 ? static_cast<size_t>(b->length) : 0;
        // The search stays within the bound length, so host text needs no NUL. With length 10 and
        // "abc" followed by a NUL, n is 3, and the block and the value's length are both 4.
        const void *nul = std::memchr(b->data, 0, limit);
        size_t n = nul ? static_cast<size_t>(static_cast<const char *>(nul) - static_cast<const char *>(b->data)) : limit;
        value->data.s = static_cast<char *>(qdb_mem_alloc(n + 1));
        if (value->data.s)
            std::memcpy(value->data.s, b->data, n);
        value->length = static_cast<int>(n) + 1;
        break;
    }
    default:
        break;
    }
    // A failed allocation turns the value into NULL, so later code does not meet a date or text
    // type with a null pointer.
    if ((b->type == QDB_T_DATETIME || b->type == QDB_T_CHAR) && !value->data.p)
        *value = {QDB_T_NULL, 0, {}};
}

void qdb_value_to_host(const QDB_BINDING *b, const QDB_VALUE *value)
{
    bool buffer = b->data && b->length > 0;
    // Clearing first means that a NULL or a failed conversion leaves zeros rather than the
    // previous row's data. Text buffers have one byte beyond their length for the NUL, and it is
    // cleared too.
    if (buffer)
        std::memset(b->data, 0, static_cast<size_t>(b->length) + (b->type == QDB_T_CHAR ? 1 : 0));
    if (b->indicator) {
        // NULL is reported through the indicator; a binding without one sees just the cleared
        // buffer.
        if (value && value->type == QDB_T_NULL) {
            *b->indicator = -1;
            return;
        }
        *b->indicator = 0;
    }
    if (buffer && value)
        convert_into(b->type, b->length, b->data, value);
}

void qdb_value_from_slot(const QDB_COLUMN *slot, QDB_VALUE *value)
{
    *value = {};
    if (slot->indicator == -1 || !slot->data) {
        value->type = QDB_T_NULL;
        return;
    }
    value->type = slot->type;
    value->length = slot->width;
    switch (slot->type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER:
    case QDB_T_FLOAT:
        std::memcpy(&value->data, slot->data, 4);
        break;
    case QDB_T_DOUBLE:
        std::memcpy(&value->data, slot->data, 8);
        break;
    case QDB_T_DATETIME:
    case QDB_T_CHAR:
        // Unlike qdb_value_from_host, this borrows the slot's storage for texts and dates, so the
        // value changes when the slot is filled again. The pointer is set through one union member
        // for both types.
        value->data.s = slot->data;
        break;
    default:
        break;
    }
}

void qdb_value_to_slot(QDB_COLUMN *slot, const QDB_VALUE *value)
{
    // Only the indicator marks a NULL. The slot's data keeps its old bytes, so readers must test
    // the indicator first, as qdb_value_from_slot does.
    if (!value || value->type == QDB_T_NULL || value->type == QDB_T_NOVALUE || value->type == QDB_T_NONE) {
        slot->indicator = -1;
        return;
    }
    slot->indicator = 0;
    convert_into(slot->type, slot->width, slot->data, value);
}
