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

int qpl_call_statement(QPL_EXEC_CTX &ctx, const char *text)
{
    if (std::strlen(text) > static_cast<size_t>(CALL_TEXT_MAX))
        return SM_EOL;
    QPL_VALUE v{};
    if (!qpl_value_reserve(&v, RESULT_BUFFER))
        return SM_MALLOC;
    if (ctx.expanded)
        v.type |= QV_NOEXPAND;
    int rc = qpl_call_text(text, &v, CALL_QUIET, 0, 0, 0, false);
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

int st_qpl(QPL_EXEC_CTX &ctx) { return qpl_call_statement(ctx, ctx.cursor); }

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
    std::string name(text, static_cast<size_t>(p - text));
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
    FNC_ENTRY *entry = installed_func_lookup(CT_CONTROL, name.c_str());
    if (entry && entry->kind != FNC_NOT_FOUND) {
        if (ctx.expanded)
            entry->call_flags |= CALL_EXPANDED;
        FNC_ENTRY row = *entry;
        std::string call(text);
        row.name = &call[0];
        QPL_VALUE v{};
        if (row.call_flags & CALL_TEXT) {
            const char *t = installed_func_call_string(CT_CONTROL, &row, 0, nullptr);
            v.type = QV_STRING;
            v.v.text = const_cast<char *>(t ? t : "");
            return qpl_retvar_store_value(ctx, v);
        }
        if (row.call_flags & CALL_DOUBLE) {
            v.type = QV_REAL;
            v.v.real = installed_func_call_real(CT_CONTROL, &row, 0, nullptr);
        } else {
            v.type = QV_INT;
            v.v.integer = static_cast<int32_t>(installed_func_call(CT_CONTROL, &row, 0, nullptr));
        }
        return qpl_retvar_store_value(ctx, v);
    }
    return qpl_call_statement(ctx, text);
}
