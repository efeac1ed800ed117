/*
 * qplcallst.cpp - the call and qpl statements: an expression call, an
 * installed control or prototyped function, or a QPL procedure, with the
 * result stored into the return variable.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "korv/qpl/fnbridge.h"
#include "qplrec.h"

namespace {
constexpr int CALL_TEXT_MAX = 2048;
constexpr int RESULT_BUFFER = 256;

/* A call by text into the return variable: an installed function of the
   name, else a QPL procedure (installed_first false: a QPL procedure
   only). */
int call_statement(QPL_EXEC_CTX &ctx, const char *text, bool installed_first)
{
    if (std::strlen(text) > static_cast<size_t>(CALL_TEXT_MAX))
        return SM_EOL;
    QPL_VALUE v{};
    if (!qpl_value_reserve(&v, RESULT_BUFFER))
        return SM_MALLOC;
    if (ctx.expanded)
        v.type |= QV_NOEXPAND;
    int rc = installed_first ? qpl_call_function_or_proc(text, &v) : qpl_call_into_value(text, &v, CALL_QUIET);
    if (rc) {
        int code = (v.type & QV_INT) ? v.v.integer : SM_MALLOC;
        calc_value_free(&v);
        return code ? code : -1;
    }
    rc = qpl_retvar_store_value(ctx, v);
    calc_value_free(&v);
    return rc;
}
} // namespace

int st_qpl(QPL_EXEC_CTX &ctx) { return call_statement(ctx, ctx.cursor, false); }

int st_call(QPL_EXEC_CTX &ctx)
{
    const char *text = ctx.cursor;
    if (!*text)
        return SM_NOARGS;
    if (std::strlen(text) > static_cast<size_t>(CALL_TEXT_MAX))
        return SM_EOL;
    const char *p = text;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
        ++p;
    p = skip_blanks(p);
    if (*p == '(') {
        QPL_VALUE v{};
        if (ctx.expanded)
            v.type |= QV_NOEXPAND;
        const char *err = nullptr;
        const char *c = text;
        int rc = calc_expr_eval(&v, 0, 0, &c, 0, &err);
        if (rc > 1) {
            calc_value_free(&v);
            ctx.error_at = err ? err : text;
            return rc;
        }
        if (*skip_blanks(c)) {
            calc_value_free(&v);
            ctx.error_at = skip_blanks(c);
            return SM_EXCESS;
        }
        rc = qpl_retvar_store_value(ctx, v);
        calc_value_free(&v);
        return rc;
    }
    return call_statement(ctx, text, true);
}
