/*
 * subscripts.cpp - occurrence and element subscripts, occurrence ranges and
 * substrings of references.
 */
#include <climits>

#include "calcint.h"
#include "korv/props/objid.h"
#include "korv/qpl/calcshared.h"

namespace {
// Applies ranges, subscripts and substrings to the entry beneath them on the operand stack. The
// apply functions pop their argument, check it, write what it says into that entry and free the
// argument, while the entry itself stays on the stack. A range is first noted on its start
// operand, where apply_subscript finds it when the bracket closes. In CM_CHECK mode fixed numbers
// replace computed starts and lengths, and no object id is converted.
bool names_something(const PARSED_REF *r) { return r->kind || r->object_id; }

/* An integer from an operand, or -1 with the error recorded. */
int operand_integer(CALC_CTX &ctx, CALC_OPERAND &op, int32_t &n)
{
    if (calc_value_coerce(ctx, op, QV_INT))
        return -1;
    n = op.value.v.integer;
    return 0;
}

// A signed subscript counts from ctx.occurrence: with occurrence 5, -2 gives 3. The sum is taken
// unsigned, so it wraps instead of overflowing.
int32_t relative(const CALC_CTX &ctx, int32_t n, bool is_signed)
{
    if (is_signed && ctx.occurrence)
        return static_cast<int32_t>(static_cast<uint32_t>(n) + static_cast<uint32_t>(ctx.occurrence));
    return n;
}
} // namespace

int apply_range(CALC_CTX &ctx, int, const char *position)
{
    int below = calc_op_below(ctx);
    // The range operator is already off the stack, so a bracket must lie directly beneath it.
    if (below != R_BOPEN && below != R_DOPEN)
        return calc_fail(ctx, SM_SYNTAX, position);
    CALC_OPERAND *end = calc_operand_pop(ctx);
    CALC_OPERAND *start = ctx.top;
    if (!end || !start) {
        calc_operand_free(end);
        return calc_fail(ctx, SM_ORAND, position);
    }
    int rc = 0;
    // In [1..2..3] the first range is applied when the second ".." arrives, so the start already
    // carries one.
    if (start->has_range) {
        rc = calc_fail(ctx, SM_SYNTAX, position);
    } else if (end->empty_sub) {
        start->has_range = true;
        // INT32_MAX marks an open end; apply_subscript passes it on without adding the occurrence.
        start->range_end = INT32_MAX;
    } else {
        int32_t n = 0;
        rc = operand_integer(ctx, *end, n);
        if (!rc) {
            start->has_range = true;
            start->range_end = n;
            // Kept because the occurrence is added later, in apply_subscript.
            start->range_signed = end->is_signed;
        }
    }
    calc_operand_free(end);
    return rc;
}

int apply_subscript(CALC_CTX &ctx, int row, const char *position)
{
    CALC_OPERAND *sub = calc_operand_pop(ctx);
    CALC_OPERAND *target = ctx.top;
    if (!sub || !operand_is_ref(target)) {
        calc_operand_free(sub);
        return calc_fail(ctx, SM_SYNTAX, position);
    }
    PARSED_REF *r = target->value.v.ref;
    int rc = 0;
    bool element = row == R_DOPEN;
    // Empty brackets set index 0 on a property and PS_EMPTY on a named reference that has no
    // subscript yet.
    if (sub->empty_sub) {
        if (sub->next_arg) {
            rc = calc_fail(ctx, SM_ORAND, sub->position);
        } else if (r->prop_id) {
            r->prop_index = 0;
        } else if (!names_something(r) || r->sub_kind) {
            rc = calc_fail(ctx, SM_SYNTAX, position);
        } else {
            r->sub_kind = PS_EMPTY;
            r->index = 0;
        }
        calc_operand_free(sub);
        return rc;
    }
    int32_t start = 0;
    if (operand_integer(ctx, *sub, start)) {
        calc_operand_free(sub);
        return -1;
    }
    int32_t end = 0;
    if (sub->has_range)
        end = sub->range_end == INT32_MAX ? INT32_MAX : relative(ctx, sub->range_end, sub->range_signed);
    // Copied out because the operand is freed on the next line.
    bool is_signed = sub->is_signed;
    calc_operand_free(sub);
    // The computed start is dropped in check mode, so the tests below do not depend on its value.
    if (ctx.mode & CM_CHECK)
        start = 1;
    start = relative(ctx, start, is_signed);
    // A plain 0 passes, but a signed subscript that arrives at 0 fails, such as -2 with occurrence
    // 2.
    if (start < 0 || (start == 0 && is_signed))
        return calc_fail(ctx, SM_SYNTAX, position);
    // After a property the brackets index that property and leave the reference's own subscript
    // alone.
    if (r->prop_id) {
        if (r->prop_index)
            return calc_fail(ctx, SM_SYNTAX, position);
        r->prop_index = start;
        r->range_end = end;
    } else {
        if (!names_something(r) || r->sub_kind)
            return calc_fail(ctx, SM_SYNTAX, position);
        r->sub_kind = PS_INDEX;
        r->index = start;
        r->range_end = end;
    }
    if (element) {
        r->sub_kind |= PS_ELEMENT;
        if (r->object_id && !(ctx.mode & CM_CHECK)) {
            // The element form needs the object id translated between two id spaces; a result of 0
            // or less is a failure.
            int id = sm_prop_objid_convert(CALC_ELEMENT_SPACE, CALC_ID_SPACE, r->object_id);
            if (id <= 0)
                return calc_fail(ctx, SM_PR_OBJECT, position);
            r->object_id = id;
        }
    }
    return 0;
}

// Takes a start and an optional length: 3,2 stores 3 and 2, while 3 alone stores length -1,
// meaning none was given. Its own errors are placed at the statement, not at the parenthesis.
int apply_substring(CALC_CTX &ctx, int, const char *)
{
    const char *at = ctx.statement;
    CALC_OPERAND *args = calc_operand_pop(ctx);
    CALC_OPERAND *target = ctx.top;
    int rc = 0;
    if (!args || args->count == 0 || args->count > 2 || !operand_is_ref(target)) {
        rc = calc_fail(ctx, SM_SYNTAX, at);
    } else {
        PARSED_REF *r = target->value.v.ref;
        CALC_OPERAND *second = args->next_arg;
        int32_t start = 0, length = -1;
        // A nonzero sub_start means a substring is already set, so a second one is refused.
        if (args->empty_sub || (second && second->empty_sub) || !names_something(r) || r->sub_start)
            rc = calc_fail(ctx, SM_SYNTAX, at);
        else if (calc_value_coerce(ctx, *args, QV_INT) || (second && calc_value_coerce(ctx, *second, QV_INT)))
            rc = -1;
        if (!rc) {
            start = args->value.v.integer;
            if (second)
                length = second->value.v.integer;
            if (ctx.mode & CM_CHECK) {
                start = 1;
                length = second ? 1 : -1;
            }
            // Positions count from 1; a given length of 0 is accepted.
            if (start < 1 || (second && length < 0))
                rc = calc_fail(ctx, SM_SYNTAX, at);
            else {
                r->sub_start = start;
                r->sub_length = length;
            }
        }
    }
    // Success and failure both end here, and null is accepted, so popped arguments are not lost on
    // an error.
    calc_operand_free(args);
    return rc;
}
