/*
 * qplvalue.cpp - the typed value: ownership, the buffer pools, setting
 * values, and the record of a parsed reference.
 */
#include <cstring>

#include "calcstate.h"
#include "korv/foundation/smmem.h"

// Manages values and the memory behind them, recycling text buffers and reference records through
// pools in one shared CalcState. A value owns its text when its type is text or string and its
// size is positive; the size also decides whether the buffer can return to the pool. The setters
// call calc_value_free to empty a value before new content goes in.
CalcState &calc_state()
{
    static CalcState s;
    return s;
}

namespace {
char *text_buffer_take(size_t n)
{
    CalcState &s = calc_state();
    if (n <= QV_POOL_BUFFER) {
        if (s.text_pooled > 0)
            return s.text_pool[--s.text_pooled];
        // Small requests are rounded up so that the buffer can later be pooled; larger ones are
        // allocated as asked.
        n = QV_POOL_BUFFER;
    }
    return static_cast<char *>(sm_fmalloc(n));
}

void text_buffer_give(char *buffer, int32_t size)
{
    CalcState &s = calc_state();
    if (size == QV_POOL_BUFFER && s.text_pooled < TEXT_POOL_MAX)
        s.text_pool[s.text_pooled++] = buffer;
    else
        sm_ffree(buffer);
}
} // namespace

PARSED_REF *calc_ref_new()
{
    CalcState &s = calc_state();
    PARSED_REF *r = s.refs_pooled > 0 ? s.ref_pool[--s.refs_pooled]
                                      : static_cast<PARSED_REF *>(sm_fmalloc(sizeof(PARSED_REF)));
    if (r)
        *r = PARSED_REF{};
    return r;
}

void calc_ref_free(PARSED_REF *ref)
{
    if (!ref)
        return;
    if (ref->ref) {
        dataref_release(ref->ref, 0);
        ref->ref = nullptr;
    }
    CalcState &s = calc_state();
    if (s.refs_pooled < REF_POOL_MAX)
        s.ref_pool[s.refs_pooled++] = ref;
    else
        sm_ffree(ref);
}

void calc_value_free(QPL_VALUE *value)
{
    if (!value)
        return;
    // Text with size 0 is not given back, since a positive size is what marks a buffer as owned.
    if ((value->type & (QV_TEXT | QV_STRING)) && value->size > 0 && value->v.text)
        text_buffer_give(value->v.text, value->size);
    else if ((value->type & (QV_REF | QV_OBJECT)) && value->v.ref)
        calc_ref_free(value->v.ref);
    value->v.text = nullptr;
    value->amount = nullptr;
    value->type = QV_EMPTY;
    value->size = 0;
}

char *qpl_value_reserve(QPL_VALUE *value, int n)
{
    if (!value || n < 0)
        return nullptr;
    bool owns_text = (value->type & (QV_TEXT | QV_STRING)) && value->size > 0 && value->v.text;
    if (owns_text && value->size >= n) {
        // There is room enough, so the text stays; of the old type just QV_NOEXPAND survives.
        value->type = QV_TEXT | (value->type & QV_NOEXPAND);
        return value->v.text;
    }
    size_t want = n < 1 ? 1 : static_cast<size_t>(n);
    char *buffer = text_buffer_take(want);
    if (!buffer)
        return nullptr;
    // Must match the rounding in text_buffer_take, or text_buffer_give would misjudge the buffer.
    int32_t size = want <= QV_POOL_BUFFER ? QV_POOL_BUFFER : static_cast<int32_t>(want);
    buffer[0] = 0;
    // Owned text is carried over into the larger buffer; any other content is dropped.
    if (owns_text) {
        std::strncpy(buffer, value->v.text, static_cast<size_t>(size) - 1);
        buffer[size - 1] = 0;
    }
    // Saved first, because calc_value_free resets the type.
    uint32_t keep = value->type & QV_NOEXPAND;
    calc_value_free(value);
    value->v.text = buffer;
    value->size = size;
    value->type = QV_TEXT | keep;
    return buffer;
}

void value_set_int(QPL_VALUE &v, int32_t n, uint32_t type)
{
    calc_value_free(&v);
    v.v.integer = n;
    v.type = type;
}

void value_set_real(QPL_VALUE &v, double d)
{
    calc_value_free(&v);
    v.v.real = d;
    v.type = QV_REAL;
}

// n leaves out the zero byte added here. The new buffer is filled before the old one is freed, so
// text may point into v itself, and on failure v is unchanged.
int value_set_text(QPL_VALUE &v, const char *text, size_t n, uint32_t type)
{
    char *buffer = text_buffer_take(n + 1);
    if (!buffer)
        return -1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    calc_value_free(&v);
    v.v.text = buffer;
    v.size = n + 1 <= QV_POOL_BUFFER ? QV_POOL_BUFFER : static_cast<int32_t>(n + 1);
    v.type = type;
    return 0;
}
