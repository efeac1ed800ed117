/*
 * wwflow.cpp - keeping the line list, the array's counts and the shown
 * elements in step with the text: the whole layout, the reflow from a
 * changed line, element refresh and the modified bits of the text.
 */
#include <algorithm>
#include <cstring>

#include "arraystate.h"
#include "korv/emsg.h"
#include "korv/foundation/fcells.h"
#include "korv/model/datacells.h"
#include "korv/model/nameindex.h"
#include "korv/model/fieldacc.h"
#include "refinternal.h"
#include "wwstate.h"

namespace {
// Keeps three views of a wrapped text in step: the line list with its lengths, the array's count
// of data, and the characters in the shown elements. A full relayout rebuilds the list from offset
// 0, while ww_reflow starts near a changed line and stops once the lines fit again. Both end in
// ww_element_refresh for display and in ww_bound_set when the number of lines may have changed.
// The modified and validated bits belong to the text as a whole, so they are held in the array
// block and copied to and from the elements.
enum : uint8_t { FLAG_BITS0 = FB0_MDT | FB0_VALIDED };

bool blank(const char *text, int n)
{
    for (int i = 0; i < n; ++i)
        if (text[i] != ' ')
            return false;
    return true;
}
} // namespace

void ww_mark_changed(WW_STATE *state)
{
    FIELD_REC *e = ww_first_element(state);
    SCREEN_REC *s = e->widget->h.owner;
    // A raised quiet counter or a screen with SF_NO_MDT lets text change without counting as
    // modified, as when initial text is loaded.
    if (wrap_state().quiet || (s && (s->flags & SF_NO_MDT)))
        return;
    // Both copies are changed, the first element's and the array block's, so that a later save or
    // load of flags does not bring back the old bits.
    for (uint8_t *f : {e->flags, state->info->element_flags})
        f[0] = static_cast<uint8_t>((f[0] & ~FB0_VALIDED) | FB0_MDT);
}

void ww_element_refresh(WW_STATE *state, int n, bool mark)
{
    ARRAY_INFO *info = state->info;
    WIDGET_REC *w = info->widget;
    int k = n - info->first_shown;
    if (k < 0 || k >= w->elem_count)
        return;
    FIELD_REC *e = &w->elements[k];
    int width = ww_width(state);
    // Elements below the last line are blanked, which clears what they showed before the text
    // became shorter.
    if (n > state->line_count) {
        if (blank(e->text, width))
            return;
        std::memset(e->text, ' ', static_cast<size_t>(width));
    } else {
        WW_LAYOUT *l = ww_layout_line(state, ww_line_offset(state, n));
        // Equal characters end the call before anything is marked, so a refresh that changes
        // nothing does not set the modified bit.
        if (std::memcmp(e->text, l->chars, static_cast<size_t>(width)) == 0)
            return;
        std::memcpy(e->text, l->chars, static_cast<size_t>(width));
    }
    field_mark_changed(e);
    if (mark)
        ww_mark_changed(state);
    if (w->ext_bits & 1)
        widget_shift_indicator_update(w);
}

void ww_elements_refresh(WW_STATE *state, bool mark)
{
    ARRAY_INFO *info = state->info;
    for (int k = 0; k < info->widget->elem_count; ++k)
        ww_element_refresh(state, info->first_shown + k, mark);
}

void ww_bound_set(WW_STATE *state, int lines, bool last_empty)
{
    ARRAY_INFO *info = state->info;
    // An empty last line is not counted as data: four lines with an empty last one give 3. The
    // clamp keeps the result within 0 and the array's maximum.
    int64_t bound = lines - (last_empty ? 1 : 0);
    bound = std::clamp<int64_t>(bound, 0, info->maximum);
    info->data_bound = static_cast<uint32_t>(bound);
    info->flags |= AF_COUNT_KNOWN;
    // The array holds at least one occurrence for each element on screen: ten elements with a
    // bound of 3 still need 10.
    uint32_t held = std::max<uint32_t>(info->data_bound, info->widget->elem_count);
    if (held != info->held_count)
        sync_arrays_set_count(info, static_cast<int>(bound));
    // Set again so that the bound and the known-count flag stand whatever sync_arrays_set_count
    // did to the block.
    info->data_bound = static_cast<uint32_t>(bound);
    info->flags |= AF_COUNT_KNOWN;
}

namespace {
void relayout(WW_STATE *state, bool mark)
{
    ww_lines_free(state);
    int position = 0;
    WW_LINE *tail = nullptr;
    for (;;) {
        WW_LINE *line = ww_line_append_after(state, tail);
        if (!line) {
            sm_fqui_msg(SM_MALLOC, nullptr);
            break;
        }
        tail = line;
        WW_LAYOUT *l = ww_layout_line(state, position);
        line->length = l->length;
        position += l->length;
        // A layout that takes no text would never advance the position, so it ends the loop just
        // as the end of the text does.
        if (l->ended || l->length == 0)
            break;
    }
    ww_bound_set(state, state->line_count, !tail || tail->length == 0);
    ww_elements_refresh(state, mark);
}
} // namespace

void ww_relayout(WW_STATE *state) { relayout(state, true); }

void ww_relayout_shown(WW_STATE *state) { relayout(state, false); }

void ww_reflow(WW_STATE *state, int n)
{
    if (!state->first_line) {
        ww_relayout(state);
        return;
    }
    int index = std::clamp(n > 1 ? n - 1 : 1, 1, state->line_count);
    int position = 0;
    WW_LINE *line = ww_line(state, index, false, &position);
    while (line) {
        WW_LAYOUT *l = ww_layout_line(state, position);
        int length = l->length;
        bool ended = l->ended;
        // Compared now, since line->length is overwritten before the test that uses the answer.
        bool stable = length == line->length;
        if (length < line->length) {
            WW_LINE *next = line->next ? line->next : ww_line_append_after(state, line);
            if (!next) {
                sm_fqui_msg(SM_MALLOC, nullptr);
                return;
            }
            // Text this line no longer holds passes to the next, keeping the sum of lengths: from
            // 20 down to 15 adds 5 to the next line.
            next->length += line->length - length;
        } else if (length > line->length) {
            // Growth is taken from the lines below in turn: from 20 to 26 with 4 and 9 following
            // leaves them 0 and 7. Later passes lay those lines out afresh.
            int need = length - line->length;
            for (WW_LINE *x = line->next; x && need > 0; x = x->next) {
                int take = std::min(need, x->length);
                x->length -= take;
                need -= take;
            }
        }
        line->length = length;
        ww_element_refresh(state, index, true);
        if (ended) {
            // Read before the list is cut, since the refresh below must also blank the elements
            // that showed the removed lines.
            int old_count = state->line_count;
            ww_lines_truncate(state, index);
            for (int k = index + 1; k <= old_count; ++k)
                ww_element_refresh(state, k, true);
            ww_bound_set(state, index, length == 0);
            return;
        }
        /* a last line that no longer ends the text needs the next one */
        if (stable && index >= n && line->next)
            return;
        position += length;
        ++index;
        line = line->next ? line->next : ww_line_append_after(state, line);
    }
    sm_fqui_msg(SM_MALLOC, nullptr);
}

void ww_elements_save_flags(FIELD_REC *e)
{
    ARRAY_INFO *info = elem_array_info(e);
    if (!info)
        return;
    FIELD_REC *first = &info->widget->elements[0];
    // Only the modified and validated bits are copied; the array block's other flag bits stay as
    // they are.
    info->element_flags[0] = static_cast<uint8_t>((info->element_flags[0] & ~FLAG_BITS0) | (first->flags[0] & FLAG_BITS0));
}

void ww_elements_load_flags(FIELD_REC *e)
{
    ARRAY_INFO *info = elem_array_info(e);
    if (!info)
        return;
    WIDGET_REC *w = info->widget;
    for (int k = 0; k < w->elem_count; ++k) {
        uint8_t &f = w->elements[k].flags[0];
        // The text has one set of these bits, so every element receives the same two while keeping
        // its others.
        f = static_cast<uint8_t>((f & ~FLAG_BITS0) | (info->element_flags[0] & FLAG_BITS0));
    }
    // Refreshed without marking, or a changed line would overwrite the bits just loaded.
    if (WW_STATE *state = widget_ww_state(w))
        ww_elements_refresh(state, false);
}

void ww_notify_text(WW_STATE *state, int code)
{
    FIELD_REC *e = ww_first_element(state);
    // Reported on occurrence 1 and the first element, whichever line changed.
    data_change_notify(code, array_data_length(state->info), e->field_no, 1, e);
}

void ww_platform_change(FIELD_REC *e, int start, int end, int count)
{
    if (!foundation_cells().ws_hook)
        return;
    // The record lives on the stack, so a hook may use the pointer only during the call.
    WS_WRAP_CHANGE change{e, start, end, count};
    ws_notice(WSR_WRAP_TEXT, 0, &change);
}
