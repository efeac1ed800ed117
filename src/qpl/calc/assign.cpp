/*
 * assign.cpp - the statements of sm_calc and math edits: "[%fmt] target =
 * expression [; ...]", and how a value is written back into its target as
 * text, integer, real, date or substring.
 */
#include <cstring>
#include <string>

#include "calcint.h"
#include "korv/executive/daycalc.h"
#include "korv/foundation/smmem.h"
#include "korv/model/datacells.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "korv/qpl.h"
#include "korv/props/request.h"
#include "korv/qpl/calcshared.h"

namespace {
// Runs semicolon-separated assignments: each statement may begin with a number format, then its
// target and its expression are parsed in separate contexts and the value is written to the
// target. The kind of value, the target's edits, the format and the substring bounds decide
// whether text, an integer, a real or a formatted date is stored. Errors from the inner contexts
// are carried to an outer one, whose message number is the result. Statements take effect one
// after another, so those before a failing one stay done.
constexpr int SDATETIME = 45, UDATETIME = 46, CURRED = 47;
constexpr int FORMAT_MAX = 32;
constexpr int TEXT_MAX = 256;
constexpr int DAY_STORE_LAST = 3012154;

// Plain ASCII tests, so the result does not depend on the locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/* The format of "%..." at the cursor, into ctx.format. */
int read_format(CALC_CTX &ctx, const char *&p)
{
    const char *start = p;
    const char *q = p + 1;
    // The t has to be stepped over here, because the scan below stops at the first letter.
    // Something other than a blank or letter must follow it.
    if (*q == 't') {
        ++q;
        if (!*q || is_blank(*q) || is_letter(*q))
            return calc_fail(ctx, SM_FORMAT, start);
    }
    // A letter ends the format without needing a blank and is left for the target to begin with.
    while (*q && !is_blank(*q) && !is_letter(*q))
        ++q;
    size_t n = static_cast<size_t>(q - p);
    // Two bytes are needed beyond the copied text, for the f and the terminator, so at most 30
    // characters including the percent sign fit.
    if (n + 2 > FORMAT_MAX)
        return calc_fail(ctx, SM_FORMAT, start);
    sm_ffree(ctx.format);
    ctx.format = static_cast<char *>(sm_fmalloc(n + 2));
    if (!ctx.format)
        return calc_fail(ctx, SM_MALLOC, start);
    // "%8.2 total = x" copies the 4 characters "%8.2" and yields "%8.2f".
    std::memcpy(ctx.format, p, n);
    ctx.format[n] = 'f';
    ctx.format[n + 1] = 0;
    p = q;
    return 0;
}

bool has_date_edit(DATA_REF &ref, const unsigned char **edit)
{
    if (!dataref_is_field(&ref))
        return false;
    const unsigned char *e = dataref_edit_find(&ref, SDATETIME);
    if (!e)
        e = dataref_edit_find(&ref, UDATETIME);
    *edit = e;
    return e != nullptr;
}

/* The text to store for a substring target; false when nothing is stored. */
bool substring_text(DATA_REF &ref, const PARSED_REF &target, const char *value, std::string &out)
{
    int32_t start = target.sub_start, length = target.sub_length;
    // No start, or a start of 1 with an open length, replaces the whole text, so the current
    // content need not be read.
    if (!start || (start == 1 && length < 0)) {
        out = value;
        return true;
    }
    // A zero length, like a start past the field's end below, stores nothing; store_text reports
    // that as success.
    if (length == 0)
        return false;
    int field_length = dataref_is_field(&ref) ? ref.length : TEXT_MAX - 1;
    if (start > field_length)
        return false;
    char current[TEXT_MAX];
    current[0] = 0;
    dataref_copy_text(current, &ref);
    std::string piece = value;
    if (length > 0 && piece.size() > static_cast<size_t>(length))
        piece.resize(static_cast<size_t>(length));
    // A start of 8 in a field of 10 leaves room for 10 - 8 + 1 = 3 characters.
    size_t room = static_cast<size_t>(field_length - start + 1);
    if (piece.size() > room)
        piece.resize(room);
    out = current;
    size_t at = static_cast<size_t>(start - 1);
    // Fills the gap when the current text ends before the start: "ab" with "X" at 5 becomes "ab",
    // two blanks and "X".
    if (out.size() < at)
        out.append(at - out.size(), ' ');
    // Meaningless for a negative length, which is why the next test looks at the sign first.
    size_t end = at + static_cast<size_t>(length);
    if (length < 0 || out.size() < end) {
        out.resize(at);
        out += piece;
    } else {
        // A short piece is padded so that it overwrites the full substring: "X" put at start 3,
        // length 2 of "abcdef" gives "abX ef".
        if (piece.size() < static_cast<size_t>(length))
            piece.append(static_cast<size_t>(length) - piece.size(), ' ');
        out.replace(at, piece.size(), piece);
    }
    return true;
}

int store_text(DATA_REF &ref, const PARSED_REF &target, const char *text)
{
    std::string whole;
    if (!substring_text(ref, target, text, whole))
        return 0;
    // The merged text already contains the parts outside the substring, so the reference must now
    // stand for the whole target.
    ref.sub_start = ref.sub_length = 0;
    return dataref_store(&ref, whole.c_str());
}

int store_real(DATA_REF &ref, double d, const char *format) { return dataref_store_double(&ref, d, format); }

/* Writes the value (already read) into the target reference. */
int assign_value(CALC_CTX &ctx, CALC_OPERAND &target, CALC_OPERAND &value, const char *statement)
{
    PARSED_REF *parsed = target.value.v.ref;
    bool substring = parsed->sub_start != 0;
    // A substring target needs text, so even a number is turned into a string before it is placed.
    if (calc_value_coerce(ctx, value, substring ? QV_STRING : QV_BASIC))
        return -1;
    uint32_t type = value.value.type & QV_BASIC;
    int kind = type == QV_TEXT ? calc_number_kind(value.value.v.text, value.value.amount) : 0;
    // Checking ends here, after the conversion but before the target is resolved or written.
    if (ctx.mode & CM_CHECK)
        return 0;
    DATA_REF ref{};
    if (!dataref_from_parsed(parsed, &ref, ctx.occurrence, DR_WRITE)) {
        parsed->ref = nullptr;
        dataref_release(&ref, 0);
        int message = SM_DESTINATION;
        // A property target reports its own last error if that hook is set, and the general
        // destination message otherwise.
        if (parsed->prop_id) {
            auto last = data_cells().prop_last_error;
            if (last)
                message = sm_prop_error_msgno(last());
        }
        return calc_fail(ctx, message, statement);
    }
    parsed->ref = nullptr;
    const unsigned char *date_edit = nullptr;
    bool dated = has_date_edit(ref, &date_edit);
    int rc = 0;
    const char *text = (type == QV_TEXT || type == QV_STRING) && value.value.v.text ? value.value.v.text : "";
    // The order of the cases matters: text that is not a number is stored as it stands, unless a
    // format is given and the target has no date edit. On a date target the format is ignored and
    // the text goes in unchanged.
    if ((type == QV_STRING || kind == QV_TEXT) && (!ctx.format || dated)) {
        rc = store_text(ref, *parsed, text);
    } else if (dated) {
        // A number going to a date target is a day number, so it is made an integer and then
        // formatted with the target's own date edit.
        if (calc_value_coerce(ctx, value, QV_INT)) {
            dataref_release(&ref, 0);
            return -1;
        }
        int32_t day = value.value.v.integer;
        char format[TEXT_MAX];
        // The edit's format text starts at its third byte, and the first byte less 2 gives its
        // length: 10 means 8 characters. One byte holds at most 255, so 253 characters and the
        // terminator fit the buffer.
        size_t n = date_edit[0] >= 2 ? static_cast<size_t>(date_edit[0] - 2) : 0;
        std::memcpy(format, date_edit + 2, n);
        format[n] = 0;
        // A day outside the range is not handed to the formatter and ends as an invalid date, as
        // does a null from the formatter.
        const char *formatted = (day >= 0 && day <= DAY_STORE_LAST) ? day_number_format(day, format) : nullptr;
        if (!formatted) {
            dataref_release(&ref, 0);
            return calc_fail(ctx, SM_INVDATE, statement);
        }
        rc = store_text(ref, *parsed, formatted);
    } else if (type == QV_REAL) {
        rc = store_real(ref, value.value.v.real, ctx.format);
    } else {
        bool amount = dataref_is_field(&ref) && dataref_edit_find(&ref, CURRED);
        bool empty = (type == QV_TEXT || type == QV_STRING) && !*text;
        // An empty value is then stored as empty text instead of being converted to a real for the
        // amount edit, unless a format or the numeric setting below still asks for one.
        if (amount && empty && calc_blank_not_numeric())
            amount = false;
        if (ctx.format || amount || calc_fmt_is_numeric()) {
            if (calc_value_coerce(ctx, value, QV_REAL)) {
                dataref_release(&ref, 0);
                return -1;
            }
            rc = store_real(ref, value.value.v.real, ctx.format);
        } else if (type == QV_INT || type == QV_BOOL) {
            rc = dataref_store_int(&ref, value.value.v.integer);
        } else {
            rc = store_text(ref, *parsed, text);
        }
    }
    bool property = parsed->prop_id != 0;
    dataref_release(&ref, 0);
    // Only negative results are failures; the release above comes first so that both ways out have
    // given up the reference.
    if (rc < 0) {
        int message = SM_DESTINATION;
        if (property) {
            auto last = data_cells().prop_last_error;
            if (last)
                message = sm_prop_error_msgno(last());
        }
        return calc_fail(ctx, message, statement);
    }
    return 0;
}

/* Field occurrence of the context: kept only for a field that has more
   than one. */
int context_occurrence(int field_number, int occurrence)
{
    // Without both a field and an occurrence there is nothing to check, and a field that does not
    // resolve also keeps the occurrence passed in.
    if (!field_number || !occurrence)
        return occurrence;
    DATA_REF ref{};
    if (!dataref_resolve(&ref, nullptr, field_number, 0, 0, DR_READ))
        return occurrence;
    int most = dataref_max_occurs(&ref);
    dataref_release(&ref, 0);
    return most > 1 ? occurrence : 0;
}

// Runs the statement at p and moves p past it and its semicolon, but only on success. The outer
// context carries the format in and the error out.
int one_statement(CALC_CTX &outer, int field_number, int occurrence, const char *&p, const char **error_position)
{
    const char *statement = p;
    if (*p == '%' && read_format(outer, p))
        return -1;
    CALC_CTX target_ctx;
    calc_ctx_init(target_ctx, field_number, occurrence, CM_TARGET, OF_ENDS_TARGET, error_position, statement);
    target_ctx.statement = outer.statement;
    const char *q = calc_parse_expr(target_ctx, p);
    if (target_ctx.error)
        return calc_fail(outer, target_ctx.error, error_position ? *error_position : q);
    CALC_OPERAND *target = target_ctx.top;
    // The left side must be exactly one reference; a linked further argument is refused.
    if (!operand_is_ref(target) || target->next_arg)
        return calc_fail(outer, SM_DESTINATION, p);
    q = skip_blanks(q);
    // A double equals sign is a comparison, so it is not accepted as the assignment.
    if (*q != '=' || q[1] == '=')
        return calc_fail(outer, SM_EQUALS, q);
    q = skip_blanks(q + 1);
    CALC_CTX value_ctx;
    calc_ctx_init(value_ctx, field_number, occurrence, CM_VALUE, OF_ENDS_EXPR, error_position, q);
    value_ctx.statement = outer.statement;
    const char *end = calc_parse_expr(value_ctx, q);
    if (value_ctx.error)
        return calc_fail(outer, value_ctx.error, error_position ? *error_position : end);
    end = skip_blanks(end);
    // A semicolon after the last statement is allowed: skipping it and the blanks leaves p at the
    // end, and the caller's loop stops.
    if (*end == ';')
        end = skip_blanks(end + 1);
    else if (*end)
        return calc_fail(outer, SM_EXCESS, end);
    // The format is only lent for this call. It is taken back before the result is checked, so
    // that the outer context remains its one holder on failure too.
    value_ctx.format = outer.format;
    int rc = assign_value(value_ctx, *target, *value_ctx.top, outer.statement);
    value_ctx.format = nullptr;
    if (rc)
        return calc_fail(outer, value_ctx.error, error_position ? *error_position : statement);
    p = end;
    return 0;
}
} // namespace

int calc_assign_run(int field_number, int occurrence, const char *text, const char **error_position)
{
    const char *p = text ? skip_blanks(text) : "";
    if (!*p) {
        if (error_position)
            *error_position = p;
        return SM_NOARGS;
    }
    if (occurrence == -1) {
        if (error_position)
            *error_position = p;
        return SM_FNUM;
    }
    // One leading backslash is skipped and is not part of the first statement.
    if (*p == '\\')
        ++p;
    occurrence = context_occurrence(field_number, occurrence);
    CALC_CTX ctx;
    ctx.field_number = field_number;
    ctx.occurrence = occurrence;
    ctx.statement = p;
    ctx.error_cell = error_position;
    while (*p) {
        // A format applies to its own statement only: in "%8.2 a = 1; b = 2" the second assignment
        // runs without one.
        sm_ffree(ctx.format);
        ctx.format = nullptr;
        if (one_statement(ctx, field_number, occurrence, p, error_position))
            break;
        p = skip_blanks(p);
    }
    return ctx.error;
}

extern "C" int sm_calc(int field_number, int occurrence, const char *text)
{
    // No C++ exception, such as a failed string allocation, may pass into a C caller, so it
    // becomes the ordinary -1.
    try {
        return calc_assign_run(field_number, occurrence, text, nullptr) ? -1 : 0;
    } catch (...) {
        return -1;
    }
}
