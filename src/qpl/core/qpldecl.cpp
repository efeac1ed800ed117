/*
 * qpldecl.cpp - declarations: vars, global, parms and the parameter list,
 * each a list of names with an optional length and occurrence count.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "korv/foundation/scan.h"
#include "qplstmtform.h"
#include "qplrec.h"

namespace {
// One parsed entry. A length or count that was not written stays 0 and is passed on as 0; the
// flags let decl_read refuse a repeated part.
struct Decl {
    std::string name;
    int length = 0;
    int occurrences = 0;
    bool has_length = false;
    bool has_second = false;
    bool has_occurrences = false;
};

/* End of a bracketed part: the matching closer, or null. */
const char *closer(const char *p, char open, char close)
{
    int depth = 0;
    char quote = 0;
    for (; *p; ++p) {
        if (quote) {
            if (*p == '\\' && p[1])
                ++p;
            else if (*p == quote)
                quote = 0;
            continue;
        }
        if (*p == '"' || *p == '\'' || *p == '`')
            quote = *p;
        else if (*p == open)
            ++depth;
        else if (*p == close && depth-- == 0)
            return p;
    }
    return nullptr;
}

/* One number of a declaration, up to any of the stop characters. */
int number_at(QPL_EXEC_CTX &ctx, const char *&p, const char *end, long &value)
{
    const char *q = p;
    while (q < end && std::isdigit(static_cast<unsigned char>(*q)))
        ++q;
    if (q > p && q < end + 1 && (*q == ')' || *q == ']' || *q == ',')) {
        value = std::strtol(std::string(p, static_cast<size_t>(q - p)).c_str(), nullptr, 10);
        p = q;
        return 0;
    }
    const char *stop = p;
    int depth = 0;
    while (stop < end && !(depth == 0 && *stop == ',')) {
        if (*stop == '(' || *stop == '[')
            ++depth;
        else if (*stop == ')' || *stop == ']')
            --depth;
        ++stop;
    }
    std::string expr(p, static_cast<size_t>(stop - p));
    QPL_VALUE v{};
    v.type = QV_INT;
    const char *c = expr.c_str();
    int rc = calc_expr_eval(&v, 0, 0, &c, 0, nullptr);
    bool ok = rc <= 1 && !*skip_blanks(c) && (v.type == QV_INT || v.type == QV_BOOL);
    value = ok ? v.v.integer : 0;
    calc_value_free(&v);
    if (!ok) {
        ctx.error_at = p;
        return SM_SYNTAX;
    }
    p = stop;
    return 0;
}

// Reads a name and then its bracketed parts in either order, each at most once: a(20)[3] and
// a[3](20) both give length 20 and 3 occurrences. A name over QPL_NAME_MAX is cut, yet p passes
// all of it. The first character that opens no part ends the entry and is left to the caller.
int decl_read(QPL_EXEC_CTX &ctx, const char *&p, Decl &d, bool second_allowed)
{
    p = skip_blanks(p);
    int n = identifier_length(p);
    if (n <= 0 || std::isdigit(static_cast<unsigned char>(*p))) {
        ctx.error_at = p;
        return SM_NONAME;
    }
    d.name.assign(p, static_cast<size_t>(n < QPL_NAME_MAX ? n : QPL_NAME_MAX));
    p += n;
    for (;;) {
        const char *q = skip_blanks(p);
        if (*q == '(') {
            const char *end = closer(q + 1, '(', ')');
            if (d.has_length || !end) {
                ctx.error_at = q;
                return SM_SYNTAX;
            }
            const char *r = skip_blanks(q + 1);
            long length = 0;
            if (int rc = number_at(ctx, r, end, length))
                return rc;
            if (length < 1 || length > VAR_LENGTH_MAX) {
                ctx.error_at = q;
                return SM_SYNTAX;
            }
            r = skip_blanks(r);
            if (*r == ',' && second_allowed) {
                r = skip_blanks(r + 1);
                long second = 0;
                if (int rc = number_at(ctx, r, end, second))
                    return rc;
                // The second number is checked for range, but only the fact that it was given is
                // kept.
                if (second < 1 || second > VAR_LENGTH_MAX) {
                    ctx.error_at = q;
                    return SM_SYNTAX;
                }
                d.has_second = true;
                r = skip_blanks(r);
            }
            if (r != end) {
                ctx.error_at = r;
                return SM_SYNTAX;
            }
            d.length = static_cast<int>(length);
            d.has_length = true;
            p = end + 1;
        } else if (*q == '[') {
            const char *end = closer(q + 1, '[', ']');
            if (d.has_occurrences || !end) {
                ctx.error_at = q;
                return SM_SYNTAX;
            }
            const char *r = skip_blanks(q + 1);
            long count = 0;
            if (int rc = number_at(ctx, r, end, count))
                return rc;
            if (count < 1 || skip_blanks(r) != end) {
                ctx.error_at = q;
                return SM_SYNTAX;
            }
            d.occurrences = static_cast<int>(count);
            d.has_occurrences = true;
            p = end + 1;
        } else {
            return 0;
        }
    }
}

/* After an entry: an optional ",". */
void separator(const char *&p)
{
    p = skip_blanks(p);
    if (*p == ',')
        p = skip_blanks(p + 1);
}

// Entries are declared one by one, so those before a failing entry stay declared. The cursor is
// set before each declaration and read back after it, because qpl_var_declare may move it past
// more of the text.
int declare_list(QPL_EXEC_CTX &ctx)
{
    const char *p = ctx.cursor;
    while (*skip_blanks(p)) {
        Decl d;
        if (int rc = decl_read(ctx, p, d, false))
            return rc;
        ctx.cursor = p;
        if (int rc = qpl_var_declare(ctx, d.name.c_str(), d.length, d.occurrences)) {
            if (!ctx.error_at)
                ctx.error_at = p;
            return rc;
        }
        p = ctx.cursor;
        separator(p);
    }
    return 0;
}

const char *argument(QPL_FRAME *f, int i, size_t &length)
{
    const char *a = qpl_frame_args(f)[i];
    length = std::strlen(a);
    return a;
}

// Hands the call's arguments out in order, with next running on across names. For arguments a, b,
// c and the new names x[2], y, x takes a and b and y takes c. On an existing variable the bracket
// is an index instead: x[2] takes one argument into occurrence 2, and a bare name takes one for
// each occurrence it has. When the arguments run out, the remaining occurrences are not written.
int bind(QPL_EXEC_CTX &ctx, bool always_new)
{
    QPL_FRAME *f = ctx.frame;
    const char *p = ctx.cursor;
    int next = 0;
    while (*skip_blanks(p)) {
        Decl d;
        if (int rc = decl_read(ctx, p, d, true))
            return rc;
        QPL_VAR *var = nullptr;
        uint16_t h = qpl_global_hash(d.name.c_str());
        if (!always_new) {
            var = qpl_local_find(f, d.name.c_str(), h);
            if (!var && (f->call_kind & CK_OWN_SCOPE) && f->module_scope)
                var = qpl_scope_find(*f->module_scope, d.name.c_str(), h);
        }
        size_t length = 0;
        if (!var) {
            if (d.has_second) {
                ctx.error_at = p;
                return SM_FNUM;
            }
            // With an empty text the declaration cannot consume any of the parameter list; p keeps
            // the real place and goes back into the cursor at the end.
            ctx.cursor = "";
            if (int rc = qpl_var_declare(ctx, d.name.c_str(), d.length, d.occurrences))
                return rc;
            // The lookup has to search the scope the declaration wrote to, or the new variable is
            // not found and the statement fails.
            QPL_SCOPE &scope = (f->call_kind & CK_OWN_SCOPE) && f->module_scope ? *f->module_scope : f->locals;
            var = qpl_scope_find(scope, d.name.c_str(), h);
            if (!var)
                return SM_MALLOC;
            int n = d.has_occurrences ? d.occurrences : 1;
            for (int k = 1; k <= n && next < f->argc; ++k, ++next) {
                const char *a = argument(f, next, length);
                qpl_var_put(var, k, a, length);
            }
        } else if (d.has_occurrences) {
            if (next < f->argc) {
                if (d.occurrences > var->desc.count) {
                    ctx.error_at = p;
                    return SM_FNUM;
                }
                const char *a = argument(f, next++, length);
                qpl_var_put(var, d.occurrences, a, length);
            }
        } else {
            for (int k = 1; k <= var->desc.count && next < f->argc; ++k, ++next) {
                const char *a = argument(f, next, length);
                qpl_var_put(var, k, a, length);
            }
        }
        separator(p);
    }
    ctx.cursor = p;
    return 0;
}
} // namespace

int st_vars(QPL_EXEC_CTX &ctx)
{
    QPL_STMT *st = ctx.frame ? ctx.frame->stmt : nullptr;
    if (st && ctx.text == st->text && qpl_form_vars(qpl_stmt_form(st, FAST_VARS), ctx))
        return 0;
    return declare_list(ctx);
}

// The flag reaches qpl_var_declare through ctx. The result is held in rc so that the flag is
// cleared after a failure as well.
int st_global(QPL_EXEC_CTX &ctx)
{
    ctx.global = true;
    int rc = declare_list(ctx);
    ctx.global = false;
    return rc;
}

int st_parms(QPL_EXEC_CTX &ctx) { return bind(ctx, false); }
int st_deref(QPL_EXEC_CTX &ctx) { return bind(ctx, true); }
