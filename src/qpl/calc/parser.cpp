/*
 * parser.cpp - the priority parser: reads tokens, keeps the operator and
 * operand stacks of a context and applies each operator when a token of
 * lower priority arrives. Token recognition is replayed from the parse
 * cache while the parse follows the path on which it was first read.
 */
#include "calcstate.h"
#include "korv/foundation.h"
#include "korv/foundation/smmem.h"

namespace {
// Evaluates an expression while reading it, without a syntax tree. calc_parse_expr alternates
// between waiting for an operand and waiting for an operator; token_row names the next row, the
// row's lexer handles it if there is one, and operators wait on ctx.ops until a row of equal or
// lower priority makes calc_op_pop run their apply functions on the operand stack. The first
// failure is recorded in ctx.error, which ends the loop. Operands come from a pool in the shared
// CalcState and go back to it through calc_operand_free.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* The row of the token at p, through the cache when it still applies. */
int token_row(CALC_CTX &ctx, const char *p, bool operand_state)
{
    ctx.token = nullptr;
    uint32_t offset = static_cast<uint32_t>(p - ctx.text_start);
    ParseMemo *memo = ctx.memo;
    if (memo && ctx.replaying) {
        if (ctx.memo_next < memo->tokens.size()) {
            MemoToken &t = memo->tokens[ctx.memo_next];
            // The offset alone is not enough: an empty argument reads the same "," twice, first in
            // the operand state and then as an operator.
            if (t.offset == offset && t.operand == operand_state) {
                ++ctx.memo_next;
                ctx.token = &t;
                return t.row;
            }
        }
        /* The parse took another path: read the rest live. */
        ctx.replaying = false;
        // Dropping the memo along with the replay keeps tokens read live from being appended
        // behind the recorded ones.
        memo = ctx.memo = nullptr;
    }
    bool range = ctx.mode & CM_RANGE;
    int row = calc_token_find(p, operand_state, range);
    if (row == R_NONE) {
        if (operand_state) {
            // With "." as the decimal character, ".5" becomes a number here while ".x" falls
            // through to a name.
            if (calc_is_decimal_char(static_cast<unsigned char>(*p)) && is_digit(p[1]))
                row = R_NUMBER;
            else if (*p == ',')
                row = R_COMMA; /* an empty argument: pushed below */
            else if (*p != '.' && sm_ispunct(static_cast<unsigned char>(*p)))
                row = R_NONE;
            else
                row = R_NAME;
        } else {
            // No operator fits, so two operands stand side by side. The juxtaposition rows have
            // length 0: the parser pushes such a row without moving and reads the same text again
            // as an operand.
            row = ctx.juxt_row;
        }
    }
    if (memo && row != R_NONE) {
        // The row is stored as found, before its lexer runs, so a replay spares the search but
        // still calls the lexer.
        memo->tokens.push_back(MemoToken{offset, row, operand_state, false, 0, 0, 0, 0.0, 0, 0, {}});
        ctx.memo_next = memo->tokens.size();
        ctx.token = &memo->tokens.back();
    }
    return row;
}

bool is_opener(int row) { return row == R_GROUP || row == R_CALL || row == R_SUBSTR || row == R_BUILTIN ||
                                 row == R_BOPEN || row == R_DOPEN; }
} // namespace

// The first error wins; later ones leave message and position alone. The result is always -1, so
// callers can return it directly.
int calc_fail(CALC_CTX &ctx, int message, const char *position)
{
    if (!ctx.error) {
        ctx.error = message;
        if (ctx.error_cell)
            *ctx.error_cell = position;
    }
    return -1;
}

CALC_OPERAND *calc_operand_push(CALC_CTX &ctx, const char *position)
{
    CalcState &s = calc_state();
    CALC_OPERAND *op = s.operand_pool;
    if (op) {
        s.operand_pool = op->below;
        --s.operands_pooled;
    } else {
        op = static_cast<CALC_OPERAND *>(sm_fmalloc(sizeof(CALC_OPERAND)));
        if (!op) {
            calc_fail(ctx, SM_MALLOC, position);
            return nullptr;
        }
    }
    *op = CALC_OPERAND{};
    op->position = position;
    // A lone operand counts as a list of one; further members hang on next_arg.
    op->count = 1;
    op->below = ctx.top;
    ctx.top = op;
    ++ctx.operands;
    ctx.call_opened = nullptr;
    return op;
}

// The caller owns the result, with its next_arg chain still attached; an empty stack gives null.
CALC_OPERAND *calc_operand_pop(CALC_CTX &ctx)
{
    CALC_OPERAND *op = ctx.top;
    if (op) {
        ctx.top = op->below;
        op->below = nullptr;
        --ctx.operands;
    }
    return op;
}

void calc_operand_free(CALC_OPERAND *op)
{
    while (op) {
        // Read before op goes to the pool or the heap, because the loop frees the whole argument
        // list.
        CALC_OPERAND *next = op->next_arg;
        calc_value_free(&op->value);
        CalcState &s = calc_state();
        if (s.operands_pooled < OPERAND_POOL_MAX) {
            op->below = s.operand_pool;
            s.operand_pool = op;
            ++s.operands_pooled;
        } else {
            sm_ffree(op);
        }
        op = next;
    }
}

int calc_op_push(CALC_CTX &ctx, int row, const char *position)
{
    try {
        ctx.ops.push_back(CALC_OPITEM{row, calc_op_rows()[row].push, position});
    } catch (...) {
        return calc_fail(ctx, SM_MALLOC, position);
    }
    return 0;
}

int calc_op_pop(CALC_CTX &ctx)
{
    if (ctx.ops.empty())
        return -1;
    CALC_OPITEM item = ctx.ops.back();
    // The item leaves the stack before its function runs, so calc_op_below, called from there,
    // shows the enclosing operator.
    ctx.ops.pop_back();
    calc_apply_fn apply = calc_op_rows()[item.row].apply;
    if (!apply)
        return 0;
    return apply(ctx, item.row, item.position) ? -1 : 0;
}

int calc_op_below(const CALC_CTX &ctx) { return ctx.ops.empty() ? R_NONE : ctx.ops.back().row; }

bool operand_is_ref(const CALC_OPERAND *op) { return op && (op->value.type & QV_REF) && op->value.v.ref; }

// Returns the place where reading stopped, whether at an error, a terminator or an unmatched
// closer, so callers must look at ctx.error. On success the result is the single entry left at
// ctx.top.
const char *calc_parse_expr(CALC_CTX &ctx, const char *text)
{
    ++calc_state().parses;
    const CALC_OP_ROW *rows = calc_op_rows();
    const char *p = text;
    bool operand_state = true;
    while (is_blank(*p))
        ++p;
    for (;;) {
        if (ctx.error)
            return p;
        if (is_blank(*p)) {
            // A blank ends the text just when no operator is pending: "a b" stops after a, while
            // "a+ b" reads on.
            if ((ctx.mode & CM_BLANK_ENDS) && ctx.ops.empty())
                break;
            while (is_blank(*p))
                ++p;
            continue;
        }
        int row = token_row(ctx, p, operand_state);
        if (row == R_NONE) {
            calc_fail(ctx, SM_ORAND, p);
            return p;
        }
        if (row == R_COMMA && operand_state) {
            /* An empty argument: an empty name, then the "," as operator. */
            CALC_OPERAND *op = calc_operand_push(ctx, p);
            if (!op)
                return p;
            op->value.v.ref = calc_ref_new();
            if (!op->value.v.ref) {
                calc_fail(ctx, SM_MALLOC, p);
                return p;
            }
            op->value.type = QV_REF;
            // The "," is not consumed; the next pass reads it again as the list operator.
            operand_state = false;
            continue;
        }
        const CALC_OP_ROW *r = &rows[row];
        if (r->lex) {
            int next = r->lex(ctx, row, p);
            operand_state = false;
            // R_NONE says the lexer has dealt with the token completely; another row replaces the
            // one found and goes on below.
            if (next == R_NONE)
                continue;
            row = next;
            r = &rows[row];
        }
        // In -2^2 the "^" compares 28 with the 22 of the minus, which therefore waits until the
        // power is taken; in -2*3 the compare is 18 and the minus is applied at once.
        while (!ctx.ops.empty() && ctx.ops.back().push >= r->compare) {
            if (calc_op_pop(ctx))
                return p;
        }
        if (ctx.error)
            return p;
        if (r->flags & OF_CLOSER) {
            // A closer with nothing open belongs to the caller, so p stays on it.
            if (ctx.ops.empty())
                break;
            int open = ctx.ops.back().row;
            unsigned group = r->flags & OF_GROUPS;
            int length = r->length;
            bool fits = is_opener(open) && (rows[open].flags & group);
            // In a[b[1]] the "]]" meets a single "[", so one character closes it and the next pass
            // reads the other.
            if (!fits && row == R_DCLOSE && open == R_BOPEN) {
                fits = true;
                length = 1;
            }
            if (!fits) {
                calc_fail(ctx, SM_SYNTAX, p);
                return p;
            }
            p += length;
            // Popping the opener runs its apply function on the finished contents. operand_state
            // stays false, so an operator may follow.
            if (calc_op_pop(ctx))
                return p;
            continue;
        }
        // With a "(" still open the stack is not empty, so a "," is pushed as a list operator even
        // when stop_mask names it.
        if (ctx.ops.empty() && (r->flags & ctx.stop_mask))
            break;
        if (calc_op_push(ctx, row, p))
            return p;
        // call_opened is non-null just while the last push was the "(" of a call;
        // calc_operand_push clears it too.
        if (row == R_CALL || row == R_BUILTIN)
            ctx.call_opened = p;
        else
            ctx.call_opened = nullptr;
        p += r->length;
        if (r->flags & OF_OPERATOR)
            operand_state = true;
    }
    if (ctx.error)
        return p;
    // One operand must remain, with no operator waiting for its right side. Several entries mean
    // operands that nothing joined, and the error then points at the last one.
    if (operand_state)
        calc_fail(ctx, SM_ORAND, p);
    else if (ctx.operands == 0)
        calc_fail(ctx, SM_NOARGS, p);
    else if (ctx.operands > 1)
        calc_fail(ctx, SM_ORATOR, ctx.top->position);
    return p;
}
