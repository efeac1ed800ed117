/*
 * selection.cpp - selection commands. The platform owns the selection; the
 * screen manager owns the data and understands only keys, so every
 * command ends as cursor moves and keys queued for the executive.
 */
#include "selection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fieldcursor.h"
#include "focusmarks.h"
#include "korv/executive/fieldselect.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/wrap.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "korv/pi/access.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "seltext.h"
#include "updates.h"

namespace {

// Indexes start at 0. A missing screen, a missing field array or an index out of range, -1
// included, gives null, which build turns into TS_NO_ELEMENT. The commands therefore use the field
// without a test once build has succeeded.
FIELD_REC *field_at(SCREEN_REC *s, int index)
{
    if (!s || !s->fields || index < 0 || index >= s->field_count)
        return nullptr;
    return s->fields[index];
}

SCREEN_REC *current() { return model().current_screen; }

bool rtjust(const FIELD_REC *f) { return (f->flags[2] & FB2_RTJUST) != 0; }

/* Characters of text[offset, offset + length) that are not data: the
   punctuation of a digits or letters edit, else the literals of the mask,
   which stand at the same positions in every occurrence. */
int nondata(FIELD_REC *f, const std::string &text, int offset, int length)
{
    if (length <= 0)
        return 0;
    // Chooses one of two tests for the whole range: by character for a digits or letters edit, by
    // mask position otherwise.
    bool punctuation = field_edit_alnum(f);
    int n = 0;
    // A negative offset is skipped, not shifted: offset -2 with length 5 looks at positions 0 to
    // 2. Positions past the end of the text are not counted as literals.
    for (int i = std::max(offset, 0); i < offset + length && i < static_cast<int>(text.size()); ++i) {
        if (punctuation ? is_punct_char(static_cast<unsigned char>(text[static_cast<size_t>(i)]))
                        : field_position_is_data(f, i) != 0)
            ++n;
    }
    return n;
}

int field_length(FIELD_REC *f) { return f->widget ? f->widget->elem_length : 0; }

// A count of zero or less queues nothing. delete_across leans on this when a selection starts
// beyond the data: 3 characters of data and a start at 5 give -2, hence no keys.
void push_keys(int key, int count)
{
    for (int i = 0; i < count; ++i)
        sm_pi_queue_push(key);
}

/* The record of a field of a screen; -9 without a platform element. */
int build(SCREEN_REC *s, int index, TEXT_SELECTION *ts, int flags)
{
    *ts = TEXT_SELECTION{};
    ts->flags = flags;
    FIELD_REC *f = field_at(s, index);
    if (!f)
        return TS_NO_ELEMENT;
    PI_ELEMENT *e = sm_pi_element_of_field(f);
    if (!e || !e->field) {
        // The element may still be waiting among the queued updates, so they are flushed and the
        // lookup is made once more before giving up.
        sm_pi_flush();
        e = sm_pi_element_of_field(f);
    }
    if (!e || !e->field)
        return TS_NO_ELEMENT;
    PI_ELEMENT *first = sm_pi_element_of_field(pi_base_field(f));
    // A grid column may share its element but is not marked TS_SHARED, so the commands treat it as
    // a single occurrence.
    if (sm_pi_element_is_shared(e) && e->kind != PK_GRID_COLUMN)
        ts->flags |= TS_SHARED;
    ts->element = e;
    // Select-all in an unwrapped multi-line widget takes only the current occurrence. The field's
    // own element is kept for now; sm_pi_text_select_all puts the base field's element in its
    // place later.
    if ((flags & TS_SELECT_ALL) && first && first->kind == PK_MULTI_LINE && !pi_field_wrapped(f))
        ts->flags |= TS_ONE_OCC;
    else if (sm_pi_element_is_shared(e) && first)
        ts->element = first;
    return 0;
}

// An answer of 0 means only that the record was built. Whether anything is selected is in
// TS_PRESENT, which the callers must test themselves.
int build_read(int index, TEXT_SELECTION *ts, int flags = 0)
{
    if (int r = build(current(), index, ts, flags))
        return r;
    sm_pi_text_selection_read(ts);
    return 0;
}

/* Deletes a range that crosses occurrences of a shared widget by keys;
   true when at least one occurrence was crossed. */
bool delete_across(FIELD_REC *f, TEXT_SELECTION *ts)
{
    int in_use = pi_occurrences_in_use(f);
    if (ts->start_occ >= in_use)
        return false;
    int length = field_length(f);
    // Cuts the end back to the occupied occurrences: with 3 in use, an end in occurrence 5 becomes
    // the full length of occurrence 2.
    if (ts->end_occ >= in_use) {
        ts->end_occ = in_use - 1;
        ts->end_off = length;
    }
    bool right = rtjust(f);
    int k = ts->start_off;
    int back = ts->start_off;
    if (right) {
        back = ts->end_occ == ts->start_occ ? ts->end_off : length;
        k = back - ts->start_off;
    }
    // Saved now because the loop below resets start_off; the caller sends the cursor back here
    // once the deleting keys are queued.
    ts->return_occ = ts->start_occ;
    ts->return_off = back;
    if (WW_STATE *ww = widget_ww_state(f->widget)) {
        (void)ww;
        // Wrapped text is deleted directly instead of by keys, with occurrences counted from 1.
        // Making the two offsets equal afterwards leaves the caller a count of 0, so it queues no
        // DELE on top.
        ww_delete_range(pi_base_field(f), ts->start_occ + 1, ts->start_off, ts->end_occ + 1, ts->end_off);
        ts->end_off = ts->start_off;
        sm_pi_focus_sync_needed();
        sm_pi_queue_push(PI_EV_WAKE);
        return false;
    }
    pi_push_goto(f, true, ts->start_occ, back);
    // Empties every occurrence but the last and leaves that one to the caller. Left-justified,
    // from occurrence 0 offset 3 to occurrence 2 offset 4, with 8 characters in the first: 5 DELE,
    // FERA for occurrence 1, then a move to occurrence 2, where the caller deletes 4.
    for (int o = ts->start_occ; o < ts->end_occ; ++o) {
        if (o == ts->start_occ && k != 0)
            push_keys(DELE, pi_data_length(pi_occ_text(f, true, o), right) - k);
        else
            sm_pi_queue_push(FERA);
        ts->start_off = 0;
        int next = right ? (o + 1 == ts->end_occ ? ts->end_off : length) : 0;
        pi_push_goto(f, true, o + 1, next);
    }
    return ts->end_occ > ts->start_occ;
}

/* The start and end of a single-occurrence range stepped over characters
   that are not data; the count of data characters left. */
int trim_range(FIELD_REC *f, bool shared, int occurrence, int &start, int &end)
{
    // Only the edge where the cursor will be placed is moved, and the caller sees the change
    // through the references. Literals further in are just subtracted. With literals at 0 and 4,
    // the left-justified range 0 to 6 starts at 1 and leaves 5 - 1 = 4 keys.
    std::string text = pi_occ_text(f, shared, occurrence);
    if (rtjust(f)) {
        while (end > start && nondata(f, text, end - 1, 1) == 1)
            --end;
    } else {
        while (start < end && nondata(f, text, start, 1) == 1)
            ++start;
    }
    return end > start ? end - start - nondata(f, text, start, end - start) : 0;
}

// Answers 0 when nothing was selected, 1 after a deletion without a key and 2 after one with a
// key. The order of the queue matters: cursor move, DELE keys, return move, then the key itself.
int delete_selection(int index, int key)
{
    TEXT_SELECTION ts;
    if (build_read(index, &ts) != 0 || !(ts.flags & TS_PRESENT))
        return 0;
    FIELD_REC *f = field_at(current(), index);
    bool shared = ts.flags & TS_SHARED;
    bool crossed = false;
    int count = 0;
    if (shared) {
        // Must run before the count is taken, since it narrows the offsets to what is left in the
        // last occurrence.
        crossed = delete_across(f, &ts);
        count = ts.end_off - ts.start_off;
        count -= nondata(f, pi_occ_text(f, true, ts.end_occ), ts.start_off, count);
    } else {
        int start = ts.start_off, end = ts.end_off;
        count = trim_range(f, false, 0, start, end);
        if (count > 0)
            pi_push_goto(f, false, 0, rtjust(f) ? end : start);
    }
    if (count > 0)
        push_keys(DELE, count);
    pi_platform(PO_SELECTION_CLEAR, 0, &ts);
    if (crossed)
        pi_push_goto(f, true, ts.return_occ, ts.return_off);
    if (key == 0)
        return 1;
    // BKSP and DELE have done their work by removing the selection; queued again they would delete
    // one character more. Other keys follow the deletion, so a typed letter replaces the
    // selection.
    if (key != BKSP && key != DELE)
        sm_pi_queue_push(key);
    return 2;
}

/* Where the text of an occurrence ends (starts when right-justified). */
int text_end(FIELD_REC *f, bool shared, int occurrence)
{
    std::string text = pi_occ_text(f, shared, occurrence);
    int n = pi_data_length(text, rtjust(f));
    // With a field length of 10 and 4 characters of data, right-justified text starts at 6;
    // left-justified text ends at 4.
    return rtjust(f) ? field_length(f) - n : n;
}

} // namespace

int sm_pi_text_nondata_count(FIELD_REC *f, int offset, int length)
{
    return f ? nondata(f, pi_occ_text(f, false, 0), offset, length) : 0;
}

int sm_pi_text_selection_of(int index, TEXT_SELECTION *ts) { return build(current(), index, ts, 0); }

int sm_pi_text_selection_read(TEXT_SELECTION *ts)
{
    // Only the lowest bit of the platform's answer tells whether there is a selection.
    int answer = pi_platform(PO_SELECTION_READ, 0, ts);
    if (answer & 1) {
        ts->flags |= TS_PRESENT;
    } else {
        ts->flags &= ~TS_PRESENT;
        /* The keys that follow must work on the text the user sees. */
        if (ts->element && ts->element->widget && ts->element->widget->screen)
            sm_pi_updates_flush(ts->element->widget->screen);
    }
    if (ts->start_char != ts->end_char || ts->start_char != 0)
        ts->flags |= TS_CHARS;
    return answer & 1;
}

int sm_pi_text_has_selection(int index, SCREEN_REC *screen)
{
    TEXT_SELECTION ts;
    if (build(screen, index, &ts, 0) != 0)
        return 0;
    return sm_pi_text_selection_read(&ts) ? 1 : 0;
}

int sm_pi_text_delete_selection(int index, int key) { return delete_selection(index, key); }

int sm_pi_text_paste(int index, int source)
{
    // The old selection goes first, so its deleting keys stand in the queue ahead of the pasted
    // text. They stay queued even if fetching the text fails below.
    delete_selection(index, 0);
    TEXT_SELECTION ts;
    if (int r = build(current(), index, &ts, 0))
        return r;
    int get = source == PASTE_DROP ? PO_DROP_GET : PO_CLIPBOARD_GET;
    int release = source == PASTE_DROP ? PO_DROP_FREE : PO_CLIPBOARD_FREE;
    if (pi_platform(get, 0, &ts) != 0 || !ts.text)
        return TS_PLATFORM_FAILED;
    FIELD_REC *f = field_at(current(), index);
    bool wrapped = pi_field_wrapped(f);
    // The length is bounded because the array may be full with no terminator. Each character in it
    // separates by itself, and a newline is used when none is given.
    std::string separators = ts.separators[0] ? std::string(ts.separators, strnlen(ts.separators, sizeof ts.separators)) : "\n";
    if (sm_pi_queue_paste_open() == 0) {
        std::string text = ts.text;
        size_t at = 0;
        bool first = true;
        // Queues the pieces with a break before each but the first. "a\n\nb" gives "a", a break,
        // an empty piece, a break and "b", so blank lines survive; a separator at the very end
        // adds no break here.
        while (at < text.size()) {
            size_t stop = text.find_first_of(separators, at);
            size_t end = stop == std::string::npos ? text.size() : stop;
            if (!first)
                sm_pi_queue_push(wrapped ? int(WNL) : int(PI_EV_LINE_BREAK));
            sm_pi_queue_push_text(text.data() + at, static_cast<int>(end - at));
            first = false;
            at = stop == std::string::npos ? text.size() : stop + 1;
        }
        // Restores the final separator the loop dropped, for wrapped text only: a newline as WNL,
        // another separator as a space.
        if (wrapped && !text.empty() && separators.find(text.back()) != std::string::npos)
            sm_pi_queue_push(text.back() == '\n' ? int(WNL) : int(' '));
        sm_pi_queue_paste_close();
    }
    pi_platform(release, 0, &ts);
    return 0;
}

int sm_pi_text_copy(int index)
{
    TEXT_SELECTION ts;
    if (int r = build_read(index, &ts))
        return r;
    if (!(ts.flags & TS_PRESENT))
        return TS_NO_SELECTION;
    return pi_platform(PO_CLIPBOARD_COPY, 0, &ts) != 0 ? TS_PLATFORM_FAILED : 0;
}

int sm_pi_text_cut(int index)
{
    // Nothing is deleted unless the copy succeeded; otherwise the text would be lost.
    if (sm_pi_text_copy(index) != 0)
        return -1;
    delete_selection(index, 0);
    return 0;
}

int sm_pi_text_select_all(int index, TEXT_SELECTION *ts)
{
    if (int r = build_read(index, ts, TS_SELECT_ALL))
        return r;
    FIELD_REC *f = field_at(current(), index);
    bool one = !(ts->flags & TS_SHARED) || (ts->flags & TS_ONE_OCC);
    bool right = rtjust(f);
    // Remembered before the record is overwritten, because an old selection has to be cleared
    // before a new one is set.
    bool had = ts->flags & TS_PRESENT;
    ts->flags &= ~TS_CHARS;
    if (one) {
        // The model counts occurrences from 1, the selection record from 0.
        int occurrence = (ts->flags & TS_ONE_OCC) ? elem_occurrence_current(f) - 1 : 0;
        ts->start_occ = ts->end_occ = occurrence;
        ts->start_off = right ? text_end(f, ts->flags & TS_ONE_OCC, occurrence) : field_first_column(f);
        ts->end_off = right ? field_last_column(f) + 1 : text_end(f, ts->flags & TS_ONE_OCC, occurrence);
        if (ts->flags & TS_ONE_OCC)
            ts->element = sm_pi_element_of_field(pi_base_field(f));
    } else if (int text_length = sm_pi_wrap_text_length(f); text_length >= 0) {
        ts->flags |= TS_CHARS;
        ts->start_char = 0;
        ts->end_char = text_length;
    } else {
        // With no occurrence in use this is -1; the end offset then becomes 0 and the range counts
        // as empty below.
        int last = pi_occurrences_in_use(f) - 1;
        int length = field_length(f);
        ts->start_occ = 0;
        ts->end_occ = last;
        ts->start_off = right ? length - pi_data_length(pi_occ_text(f, true, 0), true) : 0;
        ts->end_off = last < 0 ? 0 : right ? length : pi_data_length(pi_occ_text(f, true, last), false);
    }
    if (had)
        pi_platform(PO_SELECTION_CLEAR, 0, ts);
    bool empty = (ts->flags & TS_CHARS) ? ts->end_char <= ts->start_char
                                        : !pi_place_before(ts->start_occ, ts->start_off, ts->end_occ, ts->end_off);
    // Still answers 0, though an earlier selection has already been cleared.
    if (empty)
        return 0;
    pi_platform(PO_SELECTION_SET, 0, ts);
    sm_pi_set_selection_pending(1);
    return 0;
}

int sm_pi_text_select_all_cursor(int index)
{
    TEXT_SELECTION ts;
    if (int r = sm_pi_text_select_all(index, &ts))
        return r;
    FIELD_REC *f = field_at(current(), index);
    bool one = !(ts.flags & TS_SHARED) || (ts.flags & TS_ONE_OCC);
    if (one)
        pi_push_goto(f, false, 0, ts.end_off);
    else if (rtjust(f) && ts.end_occ > 0)
        pi_push_goto(f, true, ts.end_occ, ts.end_off);
    return 0;
}

int sm_pi_text_replace_selection(int index)
{
    TEXT_SELECTION ts;
    if (int r = build_read(index, &ts))
        return r;
    if (!(ts.flags & TS_PRESENT))
        return TS_NO_SELECTION;
    SCREEN_REC *s = current();
    FIELD_REC *f = field_at(s, index);
    // The cursor's offset in the data, not on the screen: screen column 14 in a field at column 10
    // shifted by 5 gives 9. It is taken before any moves are queued.
    int back = s->cursor_column - f->column + sm_pi_field_shift_offset(f);
    bool shared = ts.flags & TS_SHARED;
    if (shared && !pi_field_wrapped(f))
        delete_across(f, &ts);
    else
        pi_push_goto(f, false, 0, ts.start_off);
    int count = ts.end_off - ts.start_off;
    count -= nondata(f, pi_occ_text(f, shared, ts.end_occ), ts.start_off, count);
    // The bracket makes the blanks overwrite the selected characters instead of pushing them
    // along; the paste close after them ends it.
    sm_pi_queue_overstrike_bracket();
    push_keys(' ', count);
    sm_pi_queue_paste_close();
    pi_platform(PO_SELECTION_CLEAR, 0, &ts);
    pi_push_goto(f, false, 0, back);
    return 0;
}

int sm_pi_text_clear_selection(int index)
{
    TEXT_SELECTION ts;
    if (int r = build_read(index, &ts))
        return r;
    if (!(ts.flags & TS_PRESENT))
        return TS_NO_SELECTION;
    pi_platform(PO_SELECTION_CLEAR, 0, &ts);
    return 0;
}

int sm_pi_text_selection_span(int index, int *start)
{
    TEXT_SELECTION ts;
    if (build_read(index, &ts) != 0 || !(ts.flags & TS_PRESENT) || (ts.flags & TS_CHARS))
        return 0;
    // A single start and length cannot describe a range over several occurrences, so it answers 0,
    // as a selection in character offsets does above.
    if (ts.start_occ != ts.end_occ)
        return 0;
    int length = ts.end_off - ts.start_off;
    // An empty selection leaves the caller's start untouched. A selection from 3 to 7 stores 3 and
    // answers 4.
    if (length != 0 && start)
        *start = ts.start_off;
    return length;
}
