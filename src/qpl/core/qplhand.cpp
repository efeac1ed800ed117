/*
 * qplhand.cpp - statements handed to other layers: database statements,
 * the middleware and transaction-processing verbs, reports, bundles.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "korv/foundation/hookcells.h"
#include "korv/foundation/settings.h"
#include "korv/bundle.h"
#include "korv/qpl/qplhooks.h"
#include "qplbind.h"
#include "qplrec.h"

namespace {
enum { DBI_DBMS = 0, DBI_SQL = 1, DBI_PREFIX = 4 };
enum { DBI_KEEP_EXPANDED = -3, DBI_IGNORE = -1, DBI_FAILED = -2 };
enum { XA_RECEIVE_ARGS = 1, XA_RETURN_ARGS = 2, XA_RAISE = 22, XA_LOG = 23 };
enum { MW_TPI = 100, MW_RECEIVE = 47 };
enum { RW_RUN = 42, RW_BATCH = 0, RW_REPORT = 1 };
constexpr int MSG_FLAGS = 0x14;

/* The answer of a hook ends the procedure with it as the result. */
void end_with(QPL_EXEC_CTX &ctx, int answer)
{
    // The old result is released before it is overwritten, as it may own a text. block_handled
    // tells the code running the statements that the blocks are dealt with.
    qpl_blocks_free();
    calc_value_free(ctx.result);
    *ctx.result = QPL_VALUE{};
    ctx.result->type = QV_INT;
    ctx.result->v.integer = answer;
    ctx.block_handled = true;
}

// An answer of 0 lets the procedure go on. Any other ends it with that answer as its result, and a
// negative one is also returned as the statement's error. The return variable is stored first in
// each case.
int middleware(QPL_EXEC_CTX &ctx, int operation)
{
    if (qpl_hooks().suppressed)
        return 0;
    middleware_hook_fn hook = hook_cells().middleware_hook;
    if (!hook)
        return SM_TPI_NOT_INST;
    int answer = hook(operation, const_cast<char *>(ctx.cursor));
    if (int rc = qpl_retvar_store(ctx, answer))
        return rc;
    if (answer) {
        end_with(ctx, answer);
        if (answer < 0)
            return answer;
    }
    return 0;
}

int st_middleware(QPL_EXEC_CTX &ctx)
{
    int kind = ctx.frame->stmt->kind;
    // Apart from K_TPI, the statement kind itself is the operation number the hook receives.
    return middleware(ctx, kind == K_TPI ? MW_TPI : kind);
}

int st_database(QPL_EXEC_CTX &ctx)
{
    dbi_hook_fn hook = dbi_hook();
    if (!hook)
        return SM_DBI_NOT_INST;
    int answer = 0;
    std::string pasted;
    // Above 1 is an error. Zero means the statement was not run here, so the hook gets the pasted
    // text, or the cursor's when none was made. Otherwise it has run and answer is already set.
    int bound = qpl_sql_bound_run(ctx, &answer, &pasted);
    if (bound > 1)
        return bound;
    if (!bound) {
        int kind = ctx.frame->stmt->kind;
        const char *text = pasted.empty() ? ctx.cursor : pasted.c_str();
        answer = hook(kind == K_SQL ? DBI_SQL : DBI_DBMS, 0, const_cast<char *>(text));
    }
    if (int rc = qpl_retvar_store(ctx, answer))
        return rc;
    // A non-zero answer becomes the procedure's result and ends it, though the statement itself
    // counts as done.
    if (answer)
        end_with(ctx, answer);
    return 0;
}

int st_service_return(QPL_EXEC_CTX &ctx)
{
    if (xa_hook_fn xa = hook_cells().xa_hook) {
        int answer = xa(XA_RETURN_ARGS, const_cast<char *>(ctx.cursor));
        // 1 means the hook has done the work and a negative answer is an error; with anything
        // else, or no hook, the middleware gets its turn.
        if (answer == 1)
            return 0;
        if (answer < 0)
            return answer;
    }
    return middleware(ctx, ctx.frame->stmt->kind);
}

int st_log(QPL_EXEC_CTX &ctx)
{
    xa_hook_fn xa = hook_cells().xa_hook;
    // Without a middleware hook the message goes straight to xa. With both, xa is first asked with
    // a null text, and only an answer of 1 makes it the taker.
    if (xa && (!hook_cells().middleware_hook || xa(XA_LOG, nullptr) == 1)) {
        QPL_VALUE v{};
        v.type = QV_STRING;
        QPL_FRAME *f = ctx.frame;
        const char *err = nullptr;
        // Up to 1 is success. The value is freed on both ways out, and err shows where in the text
        // the evaluation failed.
        int rc = calc_expr_eval(&v, f->field_number, f->occurrence, &ctx.cursor, MSG_FLAGS, &err);
        if (rc > 1) {
            calc_value_free(&v);
            ctx.error_at = err;
            return rc;
        }
        if ((v.type & QV_STRING) && v.v.text)
            xa(XA_LOG, v.v.text);
        calc_value_free(&v);
        return 0;
    }
    return middleware(ctx, ctx.frame->stmt->kind);
}

int xa_only(QPL_EXEC_CTX &ctx, int operation, bool ends)
{
    xa_hook_fn xa = hook_cells().xa_hook;
    if (!xa)
        return SM_TPI_NOT_INST;
    int answer = xa(operation, const_cast<char *>(ctx.cursor));
    // Any answer but 1 becomes the statement's own return code, and the procedure is not ended
    // here.
    if (answer != 1)
        return answer;
    if (ends)
        end_with(ctx, 0);
    return 0;
}

int st_receive_args(QPL_EXEC_CTX &ctx) { return xa_only(ctx, XA_RECEIVE_ARGS, false); }
int st_return_args(QPL_EXEC_CTX &ctx) { return xa_only(ctx, XA_RETURN_ARGS, false); }
int st_raise(QPL_EXEC_CTX &ctx) { return xa_only(ctx, XA_RAISE, true); }

int st_report(QPL_EXEC_CTX &ctx)
{
    if (qpl_hooks().suppressed)
        return 0;
    report_writer_hook_fn hook = hook_cells().report_writer_hook;
    if (!hook)
        return SM_RW_NOT_INST;
    int which = ctx.frame->stmt->kind == K_RPTBAT ? RW_BATCH : RW_REPORT;
    // The answer only goes to the return variable; unlike the middleware's, it does not end the
    // procedure.
    int answer = hook(RW_RUN, which, const_cast<char *>(ctx.cursor));
    return qpl_retvar_store(ctx, answer);
}

// Matches whole words in any case: "ARGS" fits "args x" but not "argsx". p[n] is read only after
// the n characters before it have matched.
bool starts_word(const char *p, const char *word)
{
    size_t n = std::strlen(word);
    return nocase_compare(p, word, static_cast<int>(n)) == 0 && (!p[n] || std::isspace(static_cast<unsigned char>(p[n])));
}

int bundle_statement(QPL_EXEC_CTX &ctx, int (*parse)(const char *, const char **))
{
    const char *at = nullptr;
    int rc = parse(ctx.cursor, &at);
    if (rc)
        ctx.error_at = at;
    return rc;
}

int st_send(QPL_EXEC_CTX &ctx) { return bundle_statement(ctx, bundle_send_parse); }

int st_receive(QPL_EXEC_CTX &ctx)
{
    // p serves only to choose the receiver. The hooks and the bundle parser get ctx.cursor, with
    // the keyword still in it.
    const char *p = skip_blanks(ctx.cursor);
    if (starts_word(p, "ARGUMENTS") || starts_word(p, "ARGS")) {
        if (xa_hook_fn xa = hook_cells().xa_hook) {
            int answer = xa(XA_RECEIVE_ARGS, const_cast<char *>(ctx.cursor));
            if (answer == 1)
                return 0;
            if (answer < 0)
                return answer;
        }
        return middleware(ctx, MW_RECEIVE);
    }
    if (starts_word(p, "MESSAGE") || starts_word(p, "MSGS"))
        return middleware(ctx, MW_RECEIVE);
    return bundle_statement(ctx, bundle_receive_parse);
}
} // namespace

/* The database hook sees every database statement first (operation 4): it
   may keep the colon-expanded text, or end the procedure with its answer. */
int qpl_database_prefix(QPL_EXEC_CTX &ctx, const char *text, bool expanded_offered)
{
    dbi_hook_fn hook = dbi_hook();
    if (!hook)
        return 0;
    // Keeping the expanded text works only if one was offered. Ignore counts as 0, and failed
    // becomes -1, so the procedure ends with -1; any other answer, such as 3, passes through
    // unchanged.
    int answer = hook(DBI_PREFIX, 0, const_cast<char *>(text));
    if (answer == DBI_KEEP_EXPANDED) {
        ctx.kept = expanded_offered;
        answer = 0;
    } else if (answer == DBI_IGNORE) {
        answer = 0;
    } else if (answer == DBI_FAILED) {
        answer = -1;
    }
    if (int rc = qpl_retvar_store(ctx, answer))
        return rc;
    if (answer) {
        // The end is only noted here with its result and left for the caller to carry out.
        ctx.end_after = true;
        ctx.end_result = answer;
    }
    return 0;
}

// Null means that the kind is not handled in this group. Kinds 50 to 73 go to the middleware
// except 56 and 66, which try the xa hook first.
stmt_handler_fn qpl_handoff_handler(int kind)
{
    switch (kind) {
    case K_SQL:
    case K_DBMS: return st_database;
    case K_TPI:
    case 50: case 51: case 52: case 53: case 54: case 55: case 57: case 58: case 59: case 60: case 61:
    case 62: case 63: case 64: case 65: case 67: case 68: case 69: case 70: case 71: case 72: case 73:
        return st_middleware;
    case 56: return st_service_return;
    case 66: return st_log;
    case 74: return st_receive_args;
    case 75: return st_return_args;
    case 76: return st_raise;
    case K_RPTBAT:
    case K_RUNREPORT: return st_report;
    case K_SEND: return st_send;
    case K_RECEIVE: return st_receive;
    default: return nullptr;
    }
}
