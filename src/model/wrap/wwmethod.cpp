/*
 * wwmethod.cpp - the scroll method of a word-wrapped array: its
 * occurrences are the lines of the text, so reading, writing, inserting
 * and deleting occurrences edit the text; and the clearing of the text.
 */
#include <algorithm>
#include <cstring>

#include "arraystate.h"
#include "korv/foundation.h"
#include "korv/model/nameindex.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model.h"
#include "wwstate.h"

namespace {
// Serves an array whose occurrence n is line n of one wrapped text, so inserting, deleting or
// writing occurrences edits that text. The array's method handle is the WW_STATE; edits go to the
// text store first, and the line list is then brought into step by a reflow or a full relayout.
// Since reflowing moves words between neighbouring lines, writing a line pads with blanks until
// its start and end fall where they should. Freeing ends the state, while clearing keeps it and
// gives it a new store.
bool all_blank(const char *text, int n)
{
    for (int i = 0; i < n; ++i)
        if (text[i] != ' ')
            return false;
    return true;
}

// A missing line reads as blanks and is no error; a line longer than the request is cut, and no
// terminator is added.
int line_get(WW_STATE *state, SCROLL_REQ *r)
{
    std::memset(r->text, ' ', r->length);
    int start = 0;
    WW_LINE *line = ww_line(state, r->occurrence, false, &start);
    if (line)
        ww_store_read(state, r->text, std::min<int>(line->length, r->length), start);
    return 0;
}

/* Where line n + 1 starts, or the end of the text after the last line. */
int next_start(WW_STATE *state, int n) { return ww_line_offset(state, n + 1); }

int line_put(WW_STATE *state, int n, const char *text, int length)
{
    // Blank text past the last line adds no lines.
    if (all_blank(text, length) && n > state->line_count)
        return 0;
    int start = 0;
    WW_LINE *line = ww_line(state, n, true, &start);
    if (!line)
        return -1;
    FIELD_REC *e = ww_first_element(state);
    ww_notify_text(state, DCH_STORE);
    int old = line->length;
    if (old > 0) {
        int gone = ww_store_call(state, TS_DELETE, nullptr, old, start);
        line->length -= gone < 0 ? 0 : gone;
        ww_platform_change(e, start, start + old, 0);
    }
    int put = ww_store_call(state, TS_INSERT, const_cast<char *>(text), length, start);
    if (put > 0) {
        line->length += put;
        ww_platform_change(e, start, start + put, put);
    }
    ww_reflow(state, n);
    ww_mark_changed(state);
    if (put != length)
        return -1;
    // Each round adds one blank, so this limit ends the padding even if the lines never part where
    // wanted.
    const int bound = ww_width(state) + 2;
    char blank = ' ';
    /* the line before took part of the new text: push it back */
    for (int i = 0; i < bound && ww_line_offset(state, n) > start; ++i) {
        // If the text was put at 4 but line n now starts at 7, a blank goes in at 4 and the start
        // moves to 5, and so on until both agree.
        if (ww_store_call(state, TS_INSERT, &blank, 1, start) != 1)
            break;
        int at = 0;
        if (WW_LINE *before = ww_line(state, n - 1, false, &at))
            before->length += 1;
        ++start;
        ww_reflow(state, n - 1);
    }
    int end = start + length;
    int next = next_start(state, n);
    // With the text ending at 32 and the next line starting at 30, the two characters from 30 on
    // are deleted.
    if (next < end && n < state->line_count) {
        /* the new text does not fit the line: the overflow goes */
        int gone = ww_store_call(state, TS_DELETE, nullptr, end - next, next);
        ww_lines_remove(state, next, gone < 0 ? 0 : gone);
        ww_platform_change(e, next, end, 0);
        ww_reflow(state, n + 1);
    }
    // In the opposite case words of the next line moved up behind the new text, so blanks at its
    // end push them back down.
    for (int i = 0; i < bound && n < state->line_count && next_start(state, n) > end; ++i) {
        if (ww_store_call(state, TS_INSERT, &blank, 1, end) != 1)
            break;
        line = ww_line(state, n, false, nullptr);
        line->length += 1;
        ++end;
        ww_reflow(state, n);
    }
    return 0;
}

int lines_insert(WW_STATE *state, int n, int count)
{
    FIELD_REC *e = ww_first_element(state);
    int position = n <= state->line_count ? ww_line_offset(state, n) : ww_text_length(state);
    ww_notify_text(state, DCH_WRAP_TEXT);
    char lf = '\n';
    int done = 0;
    for (; done < count; ++done) {
        if (ww_store_call(state, TS_INSERT, &lf, 1, position) != 1)
            break;
        ww_platform_change(e, position, position + 1, 1);
    }
    if (done)
        ww_mark_changed(state);
    ww_relayout(state);
    return done;
}

int lines_delete(WW_STATE *state, int n, int count)
{
    FIELD_REC *e = ww_first_element(state);
    int done = 0;
    for (; done < count; ++done) {
        int start = 0;
        // After each relayout the following line has become line n, so the same number is looked
        // up again; an empty or missing line ends the deleting.
        WW_LINE *line = ww_line(state, n, false, &start);
        if (!line || line->length == 0)
            break;
        ww_notify_text(state, DCH_WRAP_TEXT);
        int length = line->length;
        ww_store_call(state, TS_DELETE, nullptr, length, start);
        ww_platform_change(e, start, start + length, 0);
        ww_mark_changed(state);
        ww_relayout(state);
    }
    return done;
}

void state_free(WW_STATE *state)
{
    ARRAY_INFO *info = state->info;
    // The notices need the text's length, so they go out before the store and the lines are freed.
    ww_notify_text(state, DCH_STORE);
    ww_platform_change(ww_first_element(state), 0, ww_text_length(state), 0);
    TEXT_STORE_REQ r{state->store_handle, nullptr, 0, 0};
    state->store(TS_FREE, &r);
    if (info->method_handle == state) {
        info->scroll_method = nullptr;
        info->method_handle = nullptr;
    }
    ww_lines_free(state);
    sm_ffree(state);
}
} // namespace

int ww_scroll_method(SCROLL_REQ *r, int operation)
{
    auto *state = r ? static_cast<WW_STATE *>(r->handle) : nullptr;
    if (!state)
        return -1;
    switch (operation) {
    case SCROLL_GET: return r->text ? line_get(state, r) : -1;
    case SCROLL_PUT: return r->text ? line_put(state, r->occurrence, r->text, r->length) : -1;
    case SCROLL_INSERT: return lines_insert(state, r->occurrence, r->count);
    case SCROLL_DELETE: return lines_delete(state, r->occurrence, r->count);
    case SCROLL_SET_COUNT: return r->count;
    case SCROLL_FREE: state_free(state); return 0;
    default: return -1;
    }
}

int ww_clear(ARRAY_INFO *info)
{
    // The handle is taken for a WW_STATE only while this method is the array's scroll method, so
    // that is checked before the cast.
    auto *state = info && info->scroll_method == ww_scroll_method ? static_cast<WW_STATE *>(info->method_handle) : nullptr;
    if (!state)
        return -1;
    WIDGET_REC *w = info->widget;
    ww_notify_text(state, DCH_STORE);
    ww_platform_change(&w->elements[0], 0, ww_text_length(state), 0);
    TEXT_STORE_REQ r{state->store_handle, nullptr, 0, 0};
    state->store(TS_FREE, &r);
    ww_lines_free(state);
    r = TEXT_STORE_REQ{nullptr, nullptr, ww_width(state), info->maximum};
    int created = state->store(TS_CREATE, &r);
    // A failed create leaves a null handle; the rest of the clearing still runs and -1 is returned
    // at the end.
    state->store_handle = created == 0 ? r.handle : nullptr;
    array_held_set(info, w->elem_count);
    state->flags &= ~WW_MARKERS;
    ww_relayout(state);
    // The cursor's old place may be gone with the text, so a cursor in this widget goes to its
    // first element.
    SCREEN_REC *s = w->h.owner;
    if (s && s == model().current_screen && s->cur_field && s->cur_field->widget == w)
        sm_o_gofield(w->elements[0].field_no, 1);
    return created == 0 ? 0 : -1;
}
