/*
 * qplctl.cpp - the control statements (for, step, while, break, next, if,
 * else if, else, braces, return), assignments, retvar, and the helpers
 * every handler shares: expressions, targets and the return variable.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "calcref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "qplstmtform.h"
#include "qplrec.h"

// Evaluates the expression at the cursor. The value is freed before use, so the caller must pass
// an initialised one and free it afterwards. Results above 1 are errors; 0 and 1 both count as
// success. The cursor is left where the evaluator stopped, and checking for leftover text is up to
// the caller.
int qpl_eval(QPL_EXEC_CTX &ctx, QPL_VALUE &value, uint32_t type)
{
    QPL_FRAME *f = ctx.frame;
    calc_value_free(&value);
    value = QPL_VALUE{};
    value.type = type;
    const char *err = nullptr;
    const char *start = ctx.cursor;
    int rc = calc_expr_eval(&value, f->field_number, f->occurrence, &ctx.cursor, 0, &err);
    if (rc > 1) {
        ctx.error_at = err ? err : start;
        return rc;
    }
    return 0;
}

// Turns target text into a writable reference. On success the caller must release ref. Without a
// frame the field number and occurrence default to 0.
int qpl_target_resolve(const char *text, QPL_FRAME *frame, PARSED_REF *parsed, DATA_REF *ref)
{
    const char *c = text;
    int fn = frame ? frame->field_number : 0, occ = frame ? frame->occurrence : 0;
    if (calc_reference_eval(parsed, &c, fn, occ, REF_BLANK_ENDS, nullptr) != 0)
        return SM_FNUM;
    // A reference to a part of a field is refused as a target.
    if (parsed->sub_start || parsed->sub_length)
        return SM_FNUM;
    if (!dataref_from_parsed(parsed, ref, occ, DR_WRITE))
        return SM_FNUM;
    return 0;
}

int qpl_target_parse(QPL_EXEC_CTX &ctx, std::string &target)
{
    const char *start = skip_blanks(ctx.cursor);
    const char *c = start;
    PARSED_REF parsed{};
    QPL_FRAME *f = ctx.frame;
    if (calc_reference_eval(&parsed, &c, f->field_number, f->occurrence, REF_BLANK_ENDS, nullptr) != 0 ||
        c == start) {
        ctx.error_at = start;
        return SM_FNUM;
    }
    target.assign(start, static_cast<size_t>(c - start));
    // The target is resolved once here just to prove that it can be written, then released. The
    // text is what gets kept, and it is resolved afresh at each store. The cursor moves on only
    // after this has succeeded.
    DATA_REF ref{};
    PARSED_REF again{};
    int rc = qpl_target_resolve(target.c_str(), f, &again, &ref);
    if (rc) {
        ctx.error_at = start;
        return rc;
    }
    dataref_release(&ref, 0);
    ctx.cursor = c;
    return 0;
}

namespace {
// Picks the store call by the value's basic type: integers and booleans as integers, reals as
// doubles, the rest as text. A null text, or a value of no known type, stores an empty string.
int store_into(const std::string &target, QPL_FRAME *f, const QPL_VALUE &value)
{
    DATA_REF ref{};
    PARSED_REF parsed{};
    int rc = qpl_target_resolve(target.c_str(), f, &parsed, &ref);
    if (rc)
        return rc;
    uint32_t t = value.type & QV_BASIC;
    int stored = 0;
    if (t == QV_INT || t == QV_BOOL)
        stored = dataref_store_int(&ref, value.v.integer);
    else if (t == QV_REAL)
        stored = dataref_store_double(&ref, value.v.real, nullptr);
    else
        stored = dataref_store(&ref, (t & (QV_STRING | QV_TEXT)) && value.v.text ? value.v.text : "");
    dataref_release(&ref, 0);
    return stored < 0 ? SM_FNUM : 0;
}
} // namespace

int qpl_retvar_store(QPL_EXEC_CTX &ctx, int32_t value)
{
    // Without a retvar statement in effect there is nothing to store, and that is not an error.
    if (ctx.frame->retvar.empty())
        return 0;
    QPL_VALUE v{};
    v.type = QV_INT;
    v.v.integer = value;
    return store_into(ctx.frame->retvar, ctx.frame, v);
}

int qpl_retvar_store_value(QPL_EXEC_CTX &ctx, const QPL_VALUE &value)
{
    if (ctx.frame->retvar.empty())
        return 0;
    return store_into(ctx.frame->retvar, ctx.frame, value);
}

namespace {
/* The compiled form of the running statement for a use, when its text is
   the one being run (not a colon-expanded copy). */
StmtForm *fast_form(QPL_EXEC_CTX &ctx, int use)
{
    QPL_STMT *st = ctx.frame->stmt;
    if (!st || ctx.text != st->text)
        return nullptr;
    return qpl_stmt_form(st, use);
}

// Used after a compiled form has run, since it works without the cursor; moving to the end shows
// that the whole text was used.
void cursor_to_end(QPL_EXEC_CTX &ctx) { ctx.cursor += std::strlen(ctx.cursor); }

bool leftover(QPL_EXEC_CTX &ctx)
{
    const char *p = skip_blanks(ctx.cursor);
    if (*p) {
        ctx.error_at = p;
        return true;
    }
    return false;
}

// Puts a block on top of the frame's list, newest first. The brace depth noted here lets break and
// next restore the count, and lets an else find the if of its own level.
BLOCK_NODE *node_push(QPL_FRAME *f, int kind)
{
    BLOCK_NODE *n = qpl_block_node_new();
    if (!n)
        return nullptr;
    n->kind = kind;
    n->depth = f->braces;
    n->next = f->blocks;
    f->blocks = n;
    return n;
}

/* A condition at the cursor: 1 true, 0 false, or an error code above 1. */
int condition(QPL_EXEC_CTX &ctx)
{
    int truth = 0;
    // The compiled form is tried first. If it declines, the calculator evaluates the text from the
    // unchanged cursor.
    if (qpl_form_condition(fast_form(ctx, FAST_CONDITION), ctx.frame, &truth)) {
        cursor_to_end(ctx);
        return truth;
    }
    QPL_VALUE v{};
    v.type = QV_BOOL;
    const char *err = nullptr;
    const char *start = ctx.cursor;
    QPL_FRAME *f = ctx.frame;
    int rc = calc_expr_eval(&v, f->field_number, f->occurrence, &ctx.cursor, 0, &err);
    // The value itself is not needed, because the return code already carries the truth as 0 or 1.
    calc_value_free(&v);
    if (rc > 1)
        ctx.error_at = err ? err : start;
    return rc;
}

} // namespace

int qpl_condition_eval(QPL_EXEC_CTX &ctx) { return condition(ctx); }

namespace {
/* A for loop's start by the calculator: the target, then the value. */
int for_start(QPL_EXEC_CTX &ctx, std::string &target)
{
    if (int rc = qpl_target_parse(ctx, target))
        return rc;
    const char *p = skip_blanks(ctx.cursor);
    // After the target there must be an "=" with something behind it, so "i =" fails with SM_FOR
    // at the equals sign.
    if (*p != '=' || !*skip_blanks(p + 1)) {
        ctx.error_at = p;
        return SM_FOR;
    }
    ctx.cursor = p + 1;
    QPL_VALUE v{};
    if (int rc = qpl_eval(ctx, v, QV_REAL))
        return rc;
    double start = (v.type == QV_REAL) ? v.v.real : (v.type == QV_INT ? v.v.integer : 0);
    calc_value_free(&v);
    DATA_REF ref{};
    PARSED_REF parsed{};
    if (int rc = qpl_target_resolve(target.c_str(), ctx.frame, &parsed, &ref))
        return rc;
    /* A whole start is stored as an integer, as each step stores it: "%g"
       would write 1000000 as "1e+06", which no longer reads as a number. */
    bool whole = std::fabs(start) < 2147483648.0 && start == std::trunc(start);
    int stored = whole
                     ? dataref_store_int(&ref, static_cast<int32_t>(start))
                     : dataref_store_double(&ref, start, "%g");
    dataref_release(&ref, 0);
    return stored < 0 ? SM_FNUM : 0;
}

// Stores the start value and opens the loop's block. The step and while statements that follow
// complete it: st_step fills in the step and the loop head, and st_while tests the condition.
int st_for(QPL_EXEC_CTX &ctx)
{
    std::string target;
    const char *name = nullptr;
    if (qpl_form_for_start(fast_form(ctx, FAST_FOR), ctx.frame, &name)) {
        cursor_to_end(ctx);
        target = name;
    } else if (int rc = for_start(ctx, target)) {
        return rc;
    }
    BLOCK_NODE *n = node_push(ctx.frame, BK_FOR);
    if (!n)
        return SM_MALLOC;
    // A name that fits with its closing zero uses the room inside the node; a longer one gets its
    // own allocation.
    n->target = target.size() < sizeof n->target_room ? n->target_room
                                                      : static_cast<char *>(sm_fmalloc(target.size() + 1));
    if (!n->target)
        return SM_MALLOC;
    std::memcpy(n->target, target.c_str(), target.size() + 1);
    ctx.block_handled = true;
    return 0;
}

int st_step(QPL_EXEC_CTX &ctx)
{
    BLOCK_NODE *n = ctx.frame->blocks;
    // A step makes sense only directly on top of the block that st_for has just pushed.
    if (!n || n->kind != BK_FOR)
        return SM_FOR;
    double step = 0;
    if (qpl_form_number(fast_form(ctx, FAST_NUMBER), ctx.frame, &step)) {
        cursor_to_end(ctx);
        n->step = step;
    } else {
        QPL_VALUE v{};
        if (int rc = qpl_eval(ctx, v, QV_REAL))
            return rc;
        n->step = v.type == QV_REAL ? v.v.real : (v.type == QV_INT ? v.v.integer : 0);
        calc_value_free(&v);
        if (leftover(ctx))
            return SM_EXCESS;
    }
    // Points the loop at the while that the compiler emits right after the step. st_while
    // recognises its block by this pointer.
    n->loop = ctx.frame->stmt->next;
    ctx.block_handled = true;
    return 0;
}

int st_while(QPL_EXEC_CTX &ctx)
{
    QPL_FRAME *f = ctx.frame;
    BLOCK_NODE *n = f->blocks;
    // On a repeated pass, or in a for loop, the newest block already points at this statement.
    // Without this test each pass would push another block.
    if (!(n && n->loop == f->stmt && (n->kind == BK_FOR || n->kind == BK_WHILE))) {
        n = node_push(f, BK_WHILE);
        if (!n)
            return SM_MALLOC;
        n->loop = f->stmt;
    }
    int truth = condition(ctx);
    if (truth > 1)
        return truth;
    if (truth) {
        ctx.block_handled = true;
        return 0;
    }
    // The body is skipped first, and the loop's block is dropped afterwards.
    int rc = qpl_block_skip(ctx);
    qpl_block_pop(f);
    return rc;
}

/* The n-th newest loop node, or null. */
BLOCK_NODE *loop_node(QPL_FRAME *f, long n)
{
    // If and else blocks are passed over without being counted. Inside an if within two nested
    // loops, n = 2 gives the outer loop.
    for (BLOCK_NODE *b = f->blocks; b; b = b->next)
        if ((b->kind == BK_FOR || b->kind == BK_WHILE) && --n == 0)
            return b;
    return nullptr;
}

int st_break(QPL_EXEC_CTX &ctx)
{
    QPL_FRAME *f = ctx.frame;
    // Without a number the innermost loop is meant, and "break 0" is treated the same way.
    long n = *ctx.cursor ? std::strtol(ctx.cursor, nullptr, 10) : 1;
    if (n < 1)
        n = 1;
    BLOCK_NODE *loop = loop_node(f, n);
    if (!loop)
        return SM_BREAK;
    // Position and brace depth are read from the loop before its block is popped. Going back to
    // the loop's head lets qpl_block_skip pass over the whole body, and braces opened inside it no
    // longer count.
    f->stmt = loop->loop;
    f->braces = static_cast<uint16_t>(loop->depth);
    while (f->blocks != loop)
        qpl_block_pop(f);
    qpl_block_pop(f);
    return qpl_block_skip(ctx);
}

int st_next(QPL_EXEC_CTX &ctx)
{
    QPL_FRAME *f = ctx.frame;
    BLOCK_NODE *loop = loop_node(f, 1);
    if (!loop)
        return SM_NEXT;
    // Blocks opened inside the loop are dropped, but the loop's own block stays for the next pass.
    while (f->blocks != loop)
        qpl_block_pop(f);
    // A for loop goes through qpl_for_raise before control returns to its while, so the condition
    // sees the updated target.
    if (loop->kind == BK_FOR)
        if (int rc = qpl_for_raise(loop))
            return rc;
    f->stmt = loop->loop;
    f->braces = static_cast<uint16_t>(loop->depth);
    ctx.next_set = true;
    ctx.block_handled = true;
    return 0;
}

int st_if(QPL_EXEC_CTX &ctx)
{
    int truth = condition(ctx);
    if (truth > 1)
        return truth;
    // A block is pushed whether or not the condition holds. Its kind tells a later else if or else
    // whether a branch has already run.
    if (!node_push(ctx.frame, truth ? BK_IF_TAKEN : BK_IF_OPEN))
        return SM_MALLOC;
    if (truth) {
        ctx.block_handled = true;
        return 0;
    }
    return qpl_block_skip(ctx);
}

BLOCK_NODE *chain_node(QPL_FRAME *f)
{
    BLOCK_NODE *n = f->blocks;
    // The depth must match, so an else pairs with the if at its own brace level and not with one
    // from an outer block.
    if (!n || n->depth != f->braces)
        return nullptr;
    if (n->kind != BK_IF_TAKEN && n->kind != BK_IF_OPEN && n->kind != BK_ELSE)
        return nullptr;
    return n;
}

int st_else_if(QPL_EXEC_CTX &ctx)
{
    BLOCK_NODE *n = chain_node(ctx.frame);
    if (!n || n->kind == BK_ELSE)
        return SM_ILLELSE;
    // Once a branch has run, later conditions are not even evaluated.
    if (n->kind == BK_IF_TAKEN)
        return qpl_block_skip(ctx);
    int truth = condition(ctx);
    if (truth > 1)
        return truth;
    if (truth) {
        // Marks the chain as done, so the branches after this one are skipped. A false condition
        // leaves it open for them.
        n->kind = BK_IF_TAKEN;
        ctx.block_handled = true;
        return 0;
    }
    return qpl_block_skip(ctx);
}

int st_else(QPL_EXEC_CTX &ctx)
{
    BLOCK_NODE *n = chain_node(ctx.frame);
    if (!n)
        return SM_ILLELSE;
    if (n->kind == BK_IF_TAKEN)
        return qpl_block_skip(ctx);
    // The chain already had its else, so a second one is refused.
    if (n->kind != BK_IF_OPEN)
        return SM_ILLELSE;
    calc_value_free(&n->value);
    n->value = QPL_VALUE{};
    n->kind = BK_ELSE;
    ctx.block_handled = true;
    return 0;
}

int st_open_brace(QPL_EXEC_CTX &ctx)
{
    ++ctx.frame->braces;
    return 0;
}

int st_close_brace(QPL_EXEC_CTX &ctx)
{
    // Tested before the decrement, so the count cannot drop below zero.
    if (ctx.frame->braces == 0)
        return SM_RCURLY;
    --ctx.frame->braces;
    return 0;
}

int st_nothing(QPL_EXEC_CTX &) { return 0; }

int st_return(QPL_EXEC_CTX &ctx)
{
    // A bare return skips both branches and leaves the result as it was.
    if (*ctx.cursor && qpl_form_return(fast_form(ctx, FAST_RETURN), ctx.frame, ctx.result)) {
        cursor_to_end(ctx);
    } else if (*ctx.cursor) {
        QPL_VALUE *r = ctx.result;
        // The wanted type is saved before the result is reset, because the evaluator is told
        // through this field which type to produce.
        uint32_t type = r->type & QV_BASIC;
        const char *err = nullptr;
        const char *start = ctx.cursor;
        calc_value_free(r);
        *r = QPL_VALUE{};
        r->type = type;
        int rc = calc_expr_eval(r, ctx.frame->field_number, ctx.frame->occurrence, &ctx.cursor, 0, &err);
        if (rc > 1) {
            ctx.error_at = err ? err : start;
            return rc;
        }
        if (leftover(ctx))
            return SM_EXCESS;
    }
    // Reached only when the expression succeeded; an error returns earlier with the blocks still
    // in place.
    qpl_blocks_free();
    ctx.block_handled = true;
    return 0;
}

int st_math(QPL_EXEC_CTX &ctx)
{
    // When the compiled form declines, the calculator runs the assignment from its text.
    if (qpl_form_assign(fast_form(ctx, FAST_ASSIGN), ctx.frame))
        return 0;
    const char *err = nullptr;
    int rc = calc_assign_run(ctx.frame->field_number, ctx.frame->occurrence, ctx.cursor, &err);
    if (rc)
        ctx.error_at = err;
    return rc;
}

int st_retvar(QPL_EXEC_CTX &ctx)
{
    // A bare retvar clears the target, after which qpl_retvar_store has nothing to do.
    if (!*ctx.cursor) {
        ctx.frame->retvar.clear();
        return 0;
    }
    std::string target;
    if (int rc = qpl_target_parse(ctx, target))
        return rc;
    // Checked before the assignment below, so a faulty statement leaves the earlier target in
    // force.
    if (leftover(ctx))
        return SM_EXCESS;
    ctx.frame->retvar = target;
    return 0;
}
} // namespace

int st_vars(QPL_EXEC_CTX &ctx);
int st_global(QPL_EXEC_CTX &ctx);
int st_parms(QPL_EXEC_CTX &ctx);
int st_deref(QPL_EXEC_CTX &ctx);
int st_call(QPL_EXEC_CTX &ctx);
int st_qpl(QPL_EXEC_CTX &ctx);
int st_cat(QPL_EXEC_CTX &ctx);
int st_length(QPL_EXEC_CTX &ctx);
int st_message(QPL_EXEC_CTX &ctx);
int st_query(QPL_EXEC_CTX &ctx);
int st_flush(QPL_EXEC_CTX &ctx);
int st_system(QPL_EXEC_CTX &ctx);
int st_atch(QPL_EXEC_CTX &ctx);
int st_load(QPL_EXEC_CTX &ctx);
int st_public(QPL_EXEC_CTX &ctx);
int st_unload(QPL_EXEC_CTX &ctx);

// Maps a statement kind to the function that runs it. Kinds not listed here go to
// qpl_handoff_handler.
stmt_handler_fn qpl_handler(int kind)
{
    switch (kind) {
    case K_FOR: return st_for;
    case K_WHILE: return st_while;
    case K_STEP: return st_step;
    case K_BREAK: return st_break;
    case K_NEXT: return st_next;
    case K_IF: return st_if;
    case K_ELSE: return st_else;
    case K_ELSEIF: return st_else_if;
    case K_CALL: return st_call;
    case K_QPL: return st_qpl;
    case K_MATH:
    case K_ASSIGN: return st_math;
    case K_RETURN: return st_return;
    case K_PARMS: return st_parms;
    case K_RETVAR: return st_retvar;
    case K_VARS: return st_vars;
    case K_LBRACE: return st_open_brace;
    case K_RBRACE: return st_close_brace;
    // These kinds have no effect at run time. The empty block belongs here because it leaves the
    // brace count unchanged, as it does in the compiler.
    case K_EMPTY_BLOCK:
    case K_INCLUDE:
    case K_NOTHING41:
    case K_NOTHING48:
    case K_CLOSE_CHAIN: return st_nothing;
    case K_GLOBAL: return st_global;
    case K_DEREF: return st_deref;
    case K_CAT: return st_cat;
    case K_LENGTH: return st_length;
    case K_MSG:
    case K_D_MSG:
    case K_EMSG:
    case K_ERR_RESET:
    case K_QUI_MSG:
    case K_QUIET:
    case K_SETBKSTAT: return st_message;
    case K_QUERY: return st_query;
    case K_FLUSH: return st_flush;
    case K_SYSTEM:
    case K_SHELL: return st_system;
    case K_ATCH: return st_atch;
    case K_LOAD: return st_load;
    case K_PUBLIC: return st_public;
    case K_UNLOAD: return st_unload;
    default: return qpl_handoff_handler(kind);
    }
}
