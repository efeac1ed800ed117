/*
 * eval.cpp - evaluation contexts, the parse cache, and calc_expr_eval: one
 * expression evaluated and its result converted for the caller.
 */
#include <cstring>

#include "calcstate.h"
#include "korv/foundation/smmem.h"

namespace {
/* Everything that changes how a text is tokenised chooses the map. */
int memo_mode(const CALC_CTX &ctx)
{
    // The index runs from 0 to 3: range mode adds 1 and concatenating juxtaposition adds 2, so a
    // range text that also concatenates uses map 3. A new setting that alters the tokens must
    // count here too, or a replay would use tokens recorded under other rules.
    return ((ctx.mode & CM_RANGE) ? 1 : 0) + (ctx.juxt_row == R_JUXT_CAT ? 2 : 0);
}

void memos_clear(CalcState &s)
{
    for (auto &map : s.memos)
        map.clear();
    s.memo_count = 0;
}
} // namespace

// Finds the memo of a text and replays it, or starts recording a new one. A context left without a
// memo still parses, by scanning. Each successful attach raises memo_users, and calc_memo_done
// lowers it again.
void calc_memo_attach(CALC_CTX &ctx, const char *text)
{
    CalcState &s = calc_state();
    if (!s.memo_enabled)
        return;
    try {
        auto &map = s.memos[memo_mode(ctx)];
        auto it = map.find(std::string_view(text));
        ParseMemo *memo = nullptr;
        if (it != map.end()) {
            memo = it->second.get();
            // Another context is still recording this text, as when an indirection yields the very
            // text that contains it; this one parses without a memo.
            if (memo->recording)
                return;
            ctx.replaying = true;
        } else {
            if (s.memo_count >= MEMO_MAX) {
                // Clearing destroys the memos, so a full table is emptied only while no context
                // holds one.
                if (s.memo_users)
                    return;
                memos_clear(s);
            }
            auto fresh = std::make_unique<ParseMemo>();
            memo = fresh.get();
            memo->text = text;
            memo->recording = true;
            // The key views the memo's own copy of the text, not the caller's buffer, so it lives
            // as long as the entry.
            map.emplace(std::string_view(memo->text), std::move(fresh));
            ++s.memo_count;
            ctx.replaying = false;
        }
        ctx.memo = ctx.memo_held = memo;
        ctx.memo_next = 0;
        ++s.memo_users;
    } catch (...) {
        ctx.memo = ctx.memo_held = nullptr;
    }
}

void calc_memo_done(CALC_CTX &ctx)
{
    if (ParseMemo *memo = ctx.memo_held) {
        if (memo->recording) {
            memo->recording = false;
            memo->complete = true;
        }
        --calc_state().memo_users;
    }
    ctx.memo = ctx.memo_held = nullptr;
}

CALC_CTX::~CALC_CTX()
{
    while (top)
        calc_operand_free(calc_operand_pop(*this));
    sm_ffree(format);
    calc_memo_done(*this);
}

// The caller sets juxt_row first, because calc_memo_attach picks the map from it and from the mode
// stored here.
void calc_ctx_init(CALC_CTX &ctx, int field_number, int occurrence, int mode, unsigned stop_mask,
                   const char **error_cell, const char *text)
{
    ctx.field_number = field_number;
    ctx.occurrence = occurrence;
    ctx.mode = mode;
    ctx.stop_mask = stop_mask;
    ctx.error_cell = error_cell;
    ctx.statement = text;
    ctx.text_start = text;
    calc_memo_attach(ctx, text);
}

// Returns the error code on failure, otherwise 1 for a nonzero integer or boolean and 0 for any
// other result. The two ranges can overlap, so callers look at ctx.error as well.
int calc_ctx_result(CALC_CTX &ctx, QPL_VALUE *value)
{
    CALC_OPERAND *op = ctx.top;
    if (!op)
        return calc_fail(ctx, SM_NOARGS, ctx.statement), ctx.error;
    uint32_t wanted = value ? (value->type & ~QV_TEXT) & (QV_BASIC | QV_OBJECT) : 0;
    if (!wanted || (value && (value->type & QV_TEXT)))
        wanted = QV_BASIC;
    if (calc_value_coerce(ctx, *op, wanted))
        return ctx.error;
    if (op->value.type & QV_TEXT) {
        int kind = calc_number_kind(op->value.v.text, op->value.amount);
        if (calc_value_coerce(ctx, *op, kind == QV_TEXT ? QV_STRING : QV_NUMBER))
            return ctx.error;
    }
    uint32_t type = op->value.type & QV_BASIC;
    int truth = (type == QV_INT || type == QV_BOOL) && op->value.v.integer != 0;
    if (!value)
        return truth;
    uint32_t keep = value->type & QV_NOEXPAND;
    bool owns = (value->type & (QV_TEXT | QV_STRING)) && value->size > 0 && value->v.text;
    // The caller's buffer is reused when the string and its terminator fit: a size of 8 takes up
    // to 7 characters.
    if (owns && type == QV_STRING) {
        size_t n = std::strlen(op->value.v.text ? op->value.v.text : "");
        if (n < static_cast<size_t>(value->size)) {
            std::memcpy(value->v.text, op->value.v.text ? op->value.v.text : "", n + 1);
            value->type = QV_STRING | keep;
            value->amount = nullptr;
            return truth;
        }
    }
    calc_value_free(value);
    *value = op->value;
    value->type |= keep;
    // The caller now owns the buffer; emptying the operand keeps the context's destructor from
    // freeing it again.
    op->value = QPL_VALUE{};
    return truth;
}

int calc_expr_eval(QPL_VALUE *value, int field_number, int occurrence, const char **cursor, int flags,
                   const char **error_position)
{
    const char *text = cursor && *cursor ? *cursor : "";
    const char *start = skip_blanks(text);
    if (!*start) {
        if (error_position)
            *error_position = start;
        return SM_NOARGS;
    }
    if (occurrence == -1) {
        if (error_position)
            *error_position = start;
        return SM_FNUM;
    }
    CALC_CTX ctx;
    int mode = CM_VALUE | ((flags & CE_BLANK_ENDS) ? CM_BLANK_ENDS : 0) | ((flags & CE_RANGE) ? CM_RANGE : 0);
    ctx.juxt_row = (flags & CE_CONCAT) ? R_JUXT_CAT : R_JUXT_LIST;
    calc_ctx_init(ctx, field_number, occurrence, mode, OF_ENDS_EXPR, error_position, start);
    const char *end = calc_parse_expr(ctx, start);
    if (ctx.error)
        return ctx.error;
    int rc = calc_ctx_result(ctx, value);
    if (ctx.error)
        return ctx.error;
    // The cursor moves only on success, so after an error the caller still has its starting point.
    if (cursor)
        *cursor = end;
    return rc;
}

// No context may be alive here, since the memos it could hold are destroyed and the user count
// restarts at 0.
void calc_state_reset()
{
    CalcState &s = calc_state();
    for (int i = 0; i < s.text_pooled; ++i)
        sm_ffree(s.text_pool[i]);
    for (int i = 0; i < s.refs_pooled; ++i)
        sm_ffree(s.ref_pool[i]);
    while (CALC_OPERAND *op = s.operand_pool) {
        s.operand_pool = op->below;
        sm_ffree(op);
    }
    s.text_pooled = s.refs_pooled = s.operands_pooled = 0;
    memos_clear(s);
    s.memo_users = 0;
    s.memo_enabled = true;
}
