/*
 * qplexec.cpp - a procedure's run: its result type, then its plan
 * (qplrunner.cpp); a statement run by its handler (colon expansion, the
 * database prefix, the debugger hook); the block stack of open loops and
 * if chains; skipping a statement with its body, and statement errors.
 */
#include <cstring>
#include <string>

#include "korv/foundation/osterm.h"
#include "korv/emsg.h"
#include "korv/executive/exec.h"
#include "korv/messages.h"
#include "korv/model/colon.h"
#include "korv/model/numbers.h"
#include "korv/model/fieldacc.h"
#include "korv/qpl/fnbridge.h"
#include "qplstmtform.h"
#include "qplrunner.h"
#include "qplrec.h"

namespace {
constexpr int TEXT_SHOWN_MAX = 1600;
constexpr int TEXT_SHOWN_CUT = 1580;
constexpr uint32_t RESULT_TYPE_BITS = 0xff;
constexpr int DBG_STATEMENT = 12;

void value_int(QPL_VALUE *v, int32_t n)
{
    qpl_value_release(v);
    v->type = QV_INT;
    v->v.integer = n;
}

/* Unlinks and frees the newest block node. */
void node_free(BLOCK_NODE *n)
{
    qpl_value_release(&n->value);
    // A target still in the node's own room goes away with the node; only one stored elsewhere is
    // freed separately.
    if (n->target != n->target_room)
        sm_ffree(n->target);
    qpl_block_node_delete(n);
}

/* Skips one statement with everything that belongs to it; *last is the
   last statement skipped. */
int skip_unit(QPL_STMT *st, QPL_STMT **last)
{
    if (!st)
        return SM_EOT;
    switch (st->kind) {
    case K_LBRACE: {
        int count = 1;
        for (QPL_STMT *s = st->next; s; s = s->next) {
            if (s->kind == K_LBRACE)
                ++count;
            else if (s->kind == K_RBRACE && --count == 0) {
                *last = s;
                return 0;
            }
        }
        return SM_EOT;
    }
    case K_RBRACE: return SM_RCURLY;
    case K_FOR: {
        // A for is followed by two more statements of its head, so the body starts at the third
        // one after it.
        QPL_STMT *step = st->next;
        QPL_STMT *loop = step ? step->next : nullptr;
        if (!loop)
            return SM_EOT;
        return skip_unit(loop->next, last);
    }
    case K_WHILE: return skip_unit(st->next, last);
    case K_IF: {
        QPL_STMT *l = nullptr;
        if (int rc = skip_unit(st->next, &l))
            return rc;
        while (l->next && l->next->kind == K_ELSEIF)
            if (int rc = skip_unit(l->next->next, &l))
                return rc;
        if (l->next && l->next->kind == K_ELSE)
            if (int rc = skip_unit(l->next->next, &l))
                return rc;
        *last = l;
        return 0;
    }
    default: *last = st; return 0;
    }
}

/* An escaped comment opener outside quotes loses its backslash, in place. */
void comment_escapes_drop(char *text)
{
    char quote = 0;
    char *out = text;
    for (char *p = text; *p; ++p) {
        if (quote) {
            if (*p == quote)
                quote = 0;
        } else if (*p == '\'' || *p == '"' || *p == '`') {
            quote = *p;
        } else if (p[0] == '\\' && p[1] == '/' && p[2] == '*') {
            continue;
        }
        *out++ = *p;
    }
    *out = 0;
}

/* A vars statement its form declares: it makes variables of the frame
   (or module), which a call's check sees for itself, and runs nothing
   else. */
bool declares_only(QPL_STMT *st)
{
    return st->kind == K_VARS && !st->colons && st->fast_state == 1 && st->fast_use == FAST_VARS &&
           qpl_form_state().enabled;
}

// Statements of these kinds do not raise slow_generation in statement_calc. A kind whose handler
// can change what a name is found as must not be added here.
bool bookkeeping(int kind)
{
    switch (kind) {
    case K_BREAK:
    case K_NEXT:
    case K_ELSE:
    case K_LBRACE:
    case K_RBRACE:
    case K_EMPTY_BLOCK:
    case K_CLOSE_CHAIN:
    case K_NOTHING41:
    case K_NOTHING48: return true;
    default: return false;
    }
}

// A string procedure empties and reuses the caller's text buffer when there is one, so that buffer
// must not be released first. In the other cases the old value is released and the result starts
// out blank, typed as string, real or integer by the procedure's flags.
void result_type_set(QPL_FRAME *f, QPL_VALUE *result, uint32_t want)
{
    uint32_t flags = f->proc ? f->proc->flags : 0;
    if (flags & PF_STRING) {
        if (want & (QV_STRING | QV_TEXT)) {
            if ((result->type & (QV_STRING | QV_TEXT)) && result->v.text && result->size > 0)
                result->v.text[0] = 0;
            else
                *result = QPL_VALUE{};
        } else {
            calc_value_free(result);
            *result = QPL_VALUE{};
        }
        result->type = QV_STRING;
        return;
    }
    qpl_value_release(result);
    *result = QPL_VALUE{};
    result->type = (flags & PF_REAL) ? QV_REAL : QV_INT;
}
} // namespace

int qpl_skip_unit(QPL_STMT *st, QPL_STMT **last) { return skip_unit(st, last); }

void qpl_block_pop(QPL_FRAME *frame)
{
    if (BLOCK_NODE *n = frame->blocks) {
        frame->blocks = n->next;
        node_free(n);
    }
}

// Works on the current frame of the global state. Besides popping the blocks it clears the current
// statement, which is how query and an ending statement leave the procedure without an error.
void qpl_blocks_free()
{
    QPL_FRAME *f = qpl_state().frame;
    if (!f)
        return;
    while (f->blocks)
        qpl_block_pop(f);
    f->stmt = nullptr;
}

// Moves the current statement to the last one skipped, so that its next is the first statement
// after the body. If the skip fails, the current statement stays where it was.
int qpl_block_skip(QPL_EXEC_CTX &ctx)
{
    QPL_FRAME *f = ctx.frame;
    QPL_STMT *last = nullptr;
    int rc = skip_unit(f->stmt ? f->stmt->next : nullptr, &last);
    if (rc)
        return rc;
    f->stmt = last;
    return 0;
}

int qpl_for_raise(BLOCK_NODE *node)
{
    QPL_FRAME *f = qpl_state().frame;
    if (qpl_form_for_raise(node, f))
        return 0;
    ++qpl_state().slow_generation;
    DATA_REF ref{};
    PARSED_REF parsed{};
    int rc = qpl_target_resolve(node->target, f, &parsed, &ref);
    if (rc)
        return rc;
    double value = dataref_double(&ref) + node->step;
    if (value == static_cast<double>(static_cast<int32_t>(value)))
        rc = dataref_store_int(&ref, static_cast<int32_t>(value)) < 0 ? SM_FNUM : 0;
    else
        rc = dataref_store_double(&ref, value, "%g") < 0 ? SM_FNUM : 0;
    dataref_release(&ref, 0);
    return rc;
}

namespace {
bool statement_heard(qpl_debugger_hook_fn hook, QPL_FRAME *f, QPL_STMT *st, QPL_VALUE *result)
{
    // The hook runs before the statement, and the break state is read after it, so a break set
    // during the hook stops the procedure here with result 0.
    hook(DBG_STATEMENT, 0, f, st->line);
    if (exec_break_state() > 0) {
        value_int(result, 0);
        return true;
    }
    return false;
}

/* Runs statement st of frame f by its handler, where no compiled form
   finished it: the debugger hook, colon expansion, the database prefix and
   the handler. True when the procedure stops there (its error shown, or
   the debugger's break); else ctx tells what the handler did. */
bool statement_calc(QPL_FRAME *f, QPL_STMT *st, QPL_VALUE *result, qpl_debugger_hook_fn hook, QPL_EXEC_CTX &ctx,
                    stmt_handler_fn handler = nullptr)
{
    QplState &s = qpl_state();
    ctx.frame = f;
    ctx.result = result;
    ctx.text = st->text;
    char *expanded = nullptr;
    if (hook && statement_heard(hook, f, st, result))
        return true;
    bool database = st->kind == K_SQL || st->kind == K_DBMS;
    // The text is changed in place, so the mark limits this to the first run. Dropping backslashes
    // moves the characters behind them, hence the offset of the last colon is worked out again.
    if (database && !(st->marks & MARK_ESCAPES_DROPPED)) {
        comment_escapes_drop(st->text);
        if (const char *last = std::strrchr(st->text, ':'))
            st->last_colon = static_cast<uint16_t>(last - st->text);
        st->marks |= MARK_ESCAPES_DROPPED;
    }
    /* An include was spliced when the module was read, its name taken
       as written: a colon in it (a drive letter) is no reference. */
    if (st->colons && st->kind != K_INCLUDE) {
        // When an earlier branch of the same if chain was taken, this elseif is left unexpanded,
        // so its references are not evaluated. Comparing depth with the open braces tells the
        // chain from an outer one.
        bool taken = st->kind == K_ELSEIF && f->blocks && f->blocks->kind == BK_IF_TAKEN && f->blocks->depth == f->braces;
        if (!taken) {
            int at = 0;
            int rc = 0;
            if (st->kind == K_SYSTEM || st->kind == K_SHELL) {
                /* A substituted value never becomes part of the command. */
                rc = colon_expand_quoted(&expanded, st->text, f->field_number, f->occurrence, os_shell_quote);
            } else {
                rc = colon_expand_text(&expanded, st->text, f->field_number, f->occurrence, st->colons,
                                       st->last_colon, &at);
                if (!rc && database && expanded) {
                    rc = qpl_database_prefix(ctx, expanded, true);
                    // Unless the prefix step set ctx.kept, the first expansion served only that
                    // step. It is freed, and the statement's own text is expanded anew for the
                    // handler.
                    if (!rc && !ctx.kept) {
                        sm_ffree(expanded);
                        expanded = nullptr;
                        rc = colon_expand_text(&expanded, st->text, f->field_number, f->occurrence, st->colons,
                                               st->last_colon, &at);
                    }
                }
            }
            // Here ctx.text is still the statement's own text, so the expansion can be freed
            // before the error is shown. The error offset also counts in that text and falls back
            // to its start when out of range.
            if (rc) {
                sm_ffree(expanded);
                value_int(result, -1);
                ctx.error_at = st->text + (at >= 0 && at <= static_cast<int>(std::strlen(st->text)) ? at : 0);
                qpl_error_show(ctx, rc);
                return true;
            }
            if (expanded) {
                ctx.text = expanded;
                ctx.expanded = !ctx.kept;
            }
        }
    } else if (database) {
        if (int rc = qpl_database_prefix(ctx, st->text, false)) {
            value_int(result, -1);
            qpl_error_show(ctx, rc);
            return true;
        }
    }
    ctx.cursor = skip_blanks(ctx.text);
    ctx.error_at = nullptr;
    if (!handler)
        handler = qpl_handler(st->kind);
    FormState &fs = qpl_form_state();
    // Cleared first so that a mark left by an earlier statement cannot pass for this one. The test
    // after the handler compares the frame as well, since the same statement may have run in
    // another frame meanwhile.
    fs.done_stmt = nullptr;
    int rc = handler ? handler(ctx) : SM_VERB_UNKNOWN;
    fs.tried_stmt = nullptr;
    /* Anything but a compiled form or block bookkeeping may have
       changed what a call's name is found as. */
    if (!(fs.done_stmt == st && fs.done_frame == f) && !bookkeeping(st->kind) &&
        !declares_only(st))
        ++s.slow_generation;
    if (fs.replay_count)
        qpl_form_replay_clear();
    if (rc) {
        value_int(result, -1);
        // The message is built from ctx.text and error_at, which may point into the expansion, so
        // the expansion is freed only afterwards.
        qpl_error_show(ctx, rc);
        sm_ffree(expanded);
        return true;
    }
    // An ending statement is no error: the blocks and the current statement are dropped, the end
    // result is stored, and the function still returns false.
    if (ctx.end_after) {
        qpl_blocks_free();
        value_int(result, ctx.end_result);
    }
    sm_ffree(expanded);
    return false;
}

} // namespace

// The debugger hook is called only with heard set. A caller that has already run
// qpl_statement_heard for this statement passes false, or the hook would fire twice.
bool qpl_statement_calc(QPL_FRAME *f, QPL_STMT *st, QPL_VALUE *result, QPL_EXEC_CTX &ctx, bool heard)
{
    return statement_calc(f, st, result, heard ? qpl_debugger_hook_cell() : nullptr, ctx);
}

bool qpl_statement_heard(QPL_FRAME *f, QPL_STMT *st, QPL_VALUE *result)
{
    qpl_debugger_hook_fn hook = qpl_debugger_hook_cell();
    return hook && statement_heard(hook, f, st, result);
}

// Evaluates a condition through the same steps as any statement, with its own handler. skip is the
// code to raise when the condition is false: with 0 a false condition just gives truth 0, with an
// error code it stops the procedure and shows that error. A true condition ignores skip. *truth is
// meaningful only when false is returned.
bool qpl_condition_calc(QPL_FRAME *f, QPL_STMT *st, QPL_VALUE *result, int *truth, bool heard, int skip)
{
    QPL_EXEC_CTX ctx{};
    qpl_debugger_hook_fn hook = heard ? qpl_debugger_hook_cell() : nullptr;
    /* The handler reads what skipping gives from the truth it answers in. */
    ctx.truth = skip;
    bool stopped = statement_calc(f, st, result, hook, ctx, [](QPL_EXEC_CTX &c) {
        // Read before the evaluation, because ctx.truth serves as input here and as output below.
        // Values above 1 from the evaluation are error codes, not truths.
        int skip_rc = c.truth;
        int t = qpl_condition_eval(c);
        if (t > 1)
            return t;
        if (!t && skip_rc)
            return skip_rc;
        c.truth = t;
        return 0;
    });
    *truth = ctx.truth;
    return stopped;
}

int qpl_proc_execute(QPL_VALUE *result)
{
    QPL_FRAME *f = qpl_state().frame;
    uint32_t want = result->type & RESULT_TYPE_BITS;
    // A string procedure cannot serve a caller that asks for a type without a string bit; the plan
    // is not run and the mismatch code becomes the result. A want of 0 asks for nothing and
    // passes.
    if (f->proc && (f->proc->flags & PF_STRING) && want && !(want & (QV_STRING | QV_TEXT))) {
        value_int(result, SM_MISMATCH);
        return -1;
    }
    result_type_set(f, result, want);
    qpl_plan_run(f, result);
    return 0;
}

/* ---- statement errors ---- */

std::string qpl_message_format(int number, const char *const *texts, const int *numbers)
{
    const char *format = sm_msg_get(number);
    std::string out;
    if (!format)
        return out;
    int ti = 0, ni = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        if (p[1] == '%') {
            out.push_back('%');
            ++p;
        } else if (p[1] == 's') {
            const char *t = texts[ti] ? texts[ti] : "";
            if (texts[ti])
                ++ti;
            out += t;
            ++p;
        } else if (p[1] == 'd') {
            if (numbers[ni] != NUMBERS_END)
                out += std::to_string(numbers[ni++]);
            ++p;
        } else {
            out.push_back('%');
        }
    }
    return out;
}

namespace {
// Names the module, or the frame when the procedure has no module name. The procedure itself is
// added only if it is not the first one of the frame's list.
std::string module_part(QPL_FRAME *f)
{
    QPL_PROC *p = f->proc;
    std::string m = p && p->module ? p->module : f->name;
    if (p && p != f->procs && p->header)
        m += std::string(" (proc ") + p->header + ") ";
    return m;
}

void error_text_show(QPL_EXEC_CTX &ctx, int code)
{
    QPL_FRAME *f = ctx.frame;
    const char *message = sm_msg_get(code);
    std::string mod = module_part(f);
    QPL_STMT *st = f->stmt;
    std::string shown;
    if (!st) {
        const char *texts[] = {message ? message : "", mod.c_str(), nullptr};
        const int numbers[] = {NUMBERS_END};
        shown = qpl_message_format(SM_2QPL_ERR, texts, numbers);
    } else {
        std::string part;
        const char *kw = qpl_keyword_name(st->kind);
        if (kw && std::strncmp(kw, "math", 4) != 0) {
            part = kw;
            part += ' ';
        }
        // The error offset counts from the start of the text, but the keyword is shown before it.
        // With "cat " in front, offset 3 becomes 7, and the line is split there into head and
        // tail.
        size_t prefix = part.size();
        const char *text = ctx.text ? ctx.text : st->text;
        std::string body = text;
        if (body.size() > static_cast<size_t>(TEXT_SHOWN_MAX))
            body.resize(TEXT_SHOWN_CUT);
        part += body;
        long at = -1;
        // error_at may be unset or point into another buffer; such a position is dropped and the
        // statement is shown unsplit. The same happens when the position lies behind the cut of a
        // long text.
        if (ctx.error_at && ctx.error_at >= text && ctx.error_at <= text + std::strlen(text))
            at = static_cast<long>(prefix) + (ctx.error_at - text);
        const int numbers[] = {st->line, NUMBERS_END};
        if (at >= 0 && static_cast<size_t>(at) <= part.size()) {
            std::string head = part.substr(0, static_cast<size_t>(at));
            std::string tail = part.substr(static_cast<size_t>(at));
            const char *texts[] = {message ? message : "", mod.c_str(), head.c_str(), tail.c_str(), nullptr};
            shown = qpl_message_format(SM_3QPL_ERR, texts, numbers);
        } else {
            const char *texts[] = {message ? message : "", mod.c_str(), part.c_str(), nullptr};
            shown = qpl_message_format(SM_1QPL_ERR, texts, numbers);
        }
    }
    sm_qui_msg(shown.c_str());
}
} // namespace

// Code -1 stops the procedure silently, and nothing is shown unless the break state is negative.
// The message comes first because it needs the current statement, which is cleared below along
// with the blocks whether or not anything was shown. The return value is -1 in every case.
int qpl_error_show(QPL_EXEC_CTX &ctx, int code)
{
    QPL_FRAME *f = ctx.frame;
    bool show = f && code != -1 && exec_break_state() < 0;
    if (show)
        error_text_show(ctx, code);
    if (f) {
        while (f->blocks)
            qpl_block_pop(f);
        f->stmt = nullptr;
    }
    return -1;
}

// For errors raised without a statement context. at is searched for as text, so it need not point
// into the statement; the first match marks the place, and without a match the error is shown
// without one.
int qpl_error_report(int code, const char *at)
{
    QPL_FRAME *f = qpl_state().frame;
    QPL_EXEC_CTX ctx{};
    ctx.frame = f;
    if (f && f->stmt) {
        ctx.text = f->stmt->text;
        if (at && *at)
            ctx.error_at = std::strstr(f->stmt->text, at);
    }
    return qpl_error_show(ctx, code);
}
