/*
 * wwtext.cpp - the whole text of a word-wrapped array through a resolved
 * data reference: reading, measuring and writing it as one string.
 */
#include <algorithm>
#include <cstring>

#include "arraystate.h"
#include "korv/model/arrays.h"
#include "refinternal.h"
#include "wwstate.h"

namespace {
// Treats a wrapped array's text as one string, reached through a reference to one of its
// occurrences. A reference to a field that is not wrapped gives no state, and the entry points
// then answer without reaching the text store. A negative position stands for the start of the
// referenced occurrence's line. After a write the text is laid out, and what would need more lines
// than the array's maximum is cut off.
WW_STATE *ref_state(const DATA_REF *ref)
{
    FIELD_REC *e = ref ? dataref_element(ref) : nullptr;
    if (!e || !element_wrap(e))
        return nullptr;
    return widget_ww_state(e->widget);
}

/* A negative position is the start of the reference's occurrence's line. */
int position_of(WW_STATE *state, const DATA_REF *ref, int position)
{
    if (position >= 0)
        return position;
    return ww_line_offset(state, ref->occurrence > 1 ? ref->occurrence : 1);
}
} // namespace

// The size includes the terminator, and the buffer becomes an empty string even when there is no
// wrapped text.
int dataref_scroll_read(DATA_REF *ref, char *buffer, int size, int position)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    WW_STATE *state = ref_state(ref);
    if (!state)
        return 0;
    int n = ww_store_read(state, buffer, size - 1, position_of(state, ref, position));
    buffer[n] = 0;
    return n;
}

int dataref_scroll_length(DATA_REF *ref)
{
    WW_STATE *state = ref_state(ref);
    return state ? ww_text_length(state) : -1;
}

int dataref_ww_write(DATA_REF *ref, const char *text, int count, int position)
{
    WW_STATE *state = ref_state(ref);
    if (!state || !text || count <= 0)
        return 0;
    FIELD_REC *e = dataref_element(ref);
    data_change_notify(DCH_STORE, ref->length, e->field_no, ref->occurrence, e);
    int at = position_of(state, ref, position);
    int written = ww_store_call(state, TS_WRITE, const_cast<char *>(text), count, at);
    if (written < 0)
        written = 0;
    if (written > 0)
        ww_mark_changed(state);
    ww_relayout(state);
    /* what the array's lines cannot show is taken back */
    int fits = ww_line_offset(state, state->info->maximum < INT32_MAX ? state->info->maximum + 1 : INT32_MAX);
    // Here fits is where the first line over the maximum starts, or the end of the text. Writing
    // 20 characters at 10 with fits at 24 deletes the 6 from 24 on and answers 14.
    int result = std::min(count, written);
    if (fits - at < result) {
        int cut = std::max(fits, at);
        if (at + written > cut) {
            ww_store_call(state, TS_DELETE, nullptr, at + written - cut, cut);
            ww_relayout(state);
        }
        result = std::max(0, fits - at);
    }
    ww_platform_change(e, at, at + result, result);
    return result;
}

int dataref_wrap_write(DATA_REF *ref, const char *text)
{
    if (!ref_state(ref))
        return 0;
    // A write to the first occurrence clears first, even when the text is blank or null and
    // nothing follows; a later occurrence keeps what stands before its line.
    if (ref->occurrence <= 1)
        dataref_clear(ref, 1);
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return dataref_ww_write(ref, text, n, -1);
}
