/*
 * compath.cpp - one segment of a member path and its arguments.
 */
#include "compath.h"

#include <cmath>
#include <cstring>

#include "korv/foundation/scan.h"
#include "korv/foundation/smmem.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/qpl.h"
#include "korv/qpl/extobj.h"

namespace {
enum { SM_MALLOC = 32769 };

const char *blanks(const char *p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return p;
}

bool ends_name(char c) { return !c || c == '(' || c == '[' || c == '.' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/* A decimal character in the text of the evaluated expression keeps a
 * whole real a real: 3 passes an integer, 3.0 a real. */
bool has_decimal(const char *from, const char *to)
{
    int configured = scan_decimal_char();
    for (const char *p = from; p < to; ++p)
        if (*p == '.' || *p == configured)
            return true;
    return false;
}

/* The arguments up to the closing character: 0 or 1 after a shown error. */
int parse_args(const char **cursor, char closing, COM_SEGMENT &segment)
{
    // The end of the text closes the list as well as the closing character, because the argument
    // text of a method call arrives without its parentheses.
    const char *p = blanks(*cursor);
    while (*p && *p != closing) {
        COM_ARG arg{};
        arg.at = p;
        int rc = sm_com_arg_eval(&p, &arg.value);
        if (rc == 0 && *p != ',' && *p && *p != ')' && *p != ']')
            rc = SM_SYNTAX;
        if (rc != 0) {
            // This value is not in the segment yet, so it is freed here. Arguments already stored
            // are freed by com_segment_parse when it sees the result 1.
            calc_value_free(&arg.value);
            qpl_error_report(rc, p);
            return 1;
        }
        // An omitted argument keeps its place: (1,,3) yields three entries, the middle one empty
        // and marked as not present.
        arg.present = arg.value.type != QV_EMPTY;
        try {
            segment.args.push_back(arg);
        } catch (...) {
            calc_value_free(&arg.value);
            qpl_error_report(SM_MALLOC, p);
            return 1;
        }
        if (*p == ',')
            p = blanks(p + 1);
    }
    if (*p == closing)
        ++p;
    *cursor = blanks(p);
    return 0;
}
} // namespace

int sm_com_arg_eval(const char **cursor, QPL_VALUE *value)
{
    const char *start = blanks(*cursor);
    *value = QPL_VALUE{};
    if (*start == ',') {
        *cursor = start;
        return 0;
    }
    /* A field or variable named alone is passed as a reference, so that
       the object can read an array and write back an [out] argument. */
    if (auto parse = data_cells().ref_parse) {
        PARSED_REF parsed{};
        const char *c = start;
        const char *error_at = nullptr;
        // The name must be the whole argument: "total" can pass as a reference, while in "total +
        // 1" the plus sign follows and the text goes to the expression evaluator.
        if (parse(&parsed, &c, 0, 0, REF_BLANK_ENDS, &error_at) == 0 && c != start) {
            const char *after = blanks(c);
            DATA_REF probe{};
            bool resolves = (!*after || *after == ',' || *after == ')' || *after == ']') &&
                            dataref_from_parsed(&parsed, &probe, 0, DR_WRITE);
            // The probe only tests whether the name resolves for writing. It and the parsed
            // reference are released either way, so the kept copy carries no open reference.
            dataref_release(&probe, 0);
            if (parsed.ref) {
                dataref_release(parsed.ref, 0);
                parsed.ref = nullptr;
            }
            if (resolves) {
                auto *kept = static_cast<PARSED_REF *>(sm_fmalloc(sizeof(PARSED_REF)));
                if (!kept)
                    return SM_MALLOC;
                *kept = parsed;
                value->type = QV_REF;
                value->v.ref = kept;
                *cursor = after;
                return 0;
            }
        }
    }
    const char *p = start;
    const char *error_at = nullptr;
    int was_inside = sm_set_inqpl(1);
    // The flag set just before is put back right after the evaluation, ahead of every return. Only
    // results above 1 count as errors.
    int rc = calc_expr_eval(value, 0, 0, &p, 0, &error_at);
    sm_set_inqpl(was_inside);
    if (rc > 1) {
        calc_value_free(value);
        *cursor = error_at && *error_at ? error_at : p;
        return rc;
    }
    if (p == start) {
        calc_value_free(value);
        *cursor = p;
        return SM_SYNTAX;
    }
    if ((value->type & QV_REAL) && !has_decimal(start, p)) {
        double d = value->v.real;
        // The range is tested before the cast, which would be undefined outside int32_t. A result
        // of 3.5 or 3000000000 stays real; 3 becomes an integer.
        if (std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0) {
            value->type = QV_INT;
            value->v.integer = static_cast<int32_t>(d);
        }
    }
    *cursor = blanks(p);
    return 0;
}

// Returns 0 for a segment, -1 when the path has no valid one, and 1 for an argument error that has
// already been shown.
int com_segment_parse(const char **cursor, const char *call_args, COM_SEGMENT &segment)
{
    segment.name[0] = 0;
    segment.args.clear();
    if (!*cursor)
        return -1;
    const char *p = blanks(*cursor);
    int n = 0;
    while (!ends_name(*p)) {
        // Tested before storing, so a name of exactly COM_NAME_MAX characters is accepted and one
        // more fails.
        if (n == COM_NAME_MAX)
            return -1;
        segment.name[n++] = *p++;
    }
    segment.name[n] = 0;
    p = blanks(p);
    if (n == 0)
        return -1;
    int rc = 0;
    switch (*p) {
    case 0:
        // The separate argument text applies only where the path ends after a bare name. A segment
        // with its own brackets uses those instead.
        if (call_args) {
            const char *a = call_args;
            rc = parse_args(&a, ')', segment);
        }
        break;
    // The dot is left under the cursor for the caller, as the sign that another segment follows.
    case '.': break;
    case '(':
        ++p;
        rc = parse_args(&p, ')', segment);
        break;
    case '[':
        ++p;
        rc = parse_args(&p, ']', segment);
        break;
    default: *cursor = p; return -1;
    }
    *cursor = p;
    if (rc != 0)
        com_segment_free(segment);
    return rc;
}

void com_segment_free(COM_SEGMENT &segment)
{
    // The list is emptied after the values are freed, so a second call finds nothing to free
    // twice.
    for (COM_ARG &a : segment.args)
        calc_value_free(&a.value);
    segment.args.clear();
}
