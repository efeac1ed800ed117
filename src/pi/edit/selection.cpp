/*
 * selection.cpp - selection commands. The platform owns the selection; the
 * screen manager owns the data and understands only keys, so every
 * command ends as cursor moves and keys queued for the executive.
 */
#include "selection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "focus.h"
#include "korv/executive/fieldselect.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/wrap.h"
#include "korv/platformops.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "updates.h"
#include "workq.h"
#include "wrapsel.h"

namespace {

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
    bool punctuation = field_edit_alnum(f);
    int n = 0;
    for (int i = std::max(offset, 0); i < offset + length && i < static_cast<int>(text.size()); ++i) {
        if (punctuation ? is_punct_char(static_cast<unsigned char>(text[static_cast<size_t>(i)]))
                        : field_position_is_data(f, i) != 0)
            ++n;
    }
    return n;
}

int field_length(FIELD_REC *f) { return f->widget ? f->widget->elem_length : 0; }

/* The text of an occurrence (from 0) of a shared widget, or of the element
   itself. */
std::string occ_text(FIELD_REC *f, bool shared, int occurrence)
{
    char buffer[256] = {};
    if (shared)
        sm_o_getfield(buffer, pi_base_field(f)->field_no, occurrence + 1);
    else
        sm_getfield(buffer, f->field_no);
    return buffer;
}

/* The data of an occurrence: its text without the padding blanks. */
int data_length(const std::string &text, bool right)
{
    size_t end = text.find_last_not_of(' ');
    if (end == std::string::npos)
        return 0;
    return right ? static_cast<int>(text.size() - text.find_first_not_of(' ')) : static_cast<int>(end + 1);
}

int occurrences_in_use(FIELD_REC *f)
{
    ARRAY_INFO *info = elem_array_info(f);
    return info ? array_count(info) : 1;
}

int push_goto(FIELD_REC *f, bool shared, int occurrence, int offset)
{
    FIELD_REC *target = shared ? pi_base_field(f) : f;
    return sm_pi_queue_event_4131_at(current(), target->field_no, shared ? occurrence + 1 : 0, offset);
}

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
        sm_pi_flush();
        e = sm_pi_element_of_field(f);
    }
    if (!e || !e->field)
        return TS_NO_ELEMENT;
    PI_ELEMENT *first = sm_pi_element_of_field(pi_base_field(f));
    if (sm_pi_element_is_shared(e) && e->kind != PK_GRID_COLUMN)
        ts->flags |= TS_SHARED;
    ts->element = e;
    if ((flags & TS_SELECT_ALL) && first && first->kind == PK_MULTI_LINE && !pi_field_wrapped(f))
        ts->flags |= TS_ONE_OCC;
    else if (sm_pi_element_is_shared(e) && first)
        ts->element = first;
    return 0;
}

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
    int in_use = occurrences_in_use(f);
    if (ts->start_occ >= in_use)
        return false;
    int length = field_length(f);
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
    ts->return_occ = ts->start_occ;
    ts->return_off = back;
    if (WW_STATE *ww = widget_ww_state(f->widget)) {
        (void)ww;
        ww_delete_range(pi_base_field(f), ts->start_occ + 1, ts->start_off, ts->end_occ + 1, ts->end_off);
        ts->end_off = ts->start_off;
        sm_pi_focus_sync_needed();
        sm_pi_queue_push(PI_EV_WAKE);
        return false;
    }
    push_goto(f, true, ts->start_occ, back);
    for (int o = ts->start_occ; o < ts->end_occ; ++o) {
        if (o == ts->start_occ && k != 0)
            push_keys(DELE, data_length(occ_text(f, true, o), right) - k);
        else
            sm_pi_queue_push(FERA);
        ts->start_off = 0;
        int next = right ? (o + 1 == ts->end_occ ? ts->end_off : length) : 0;
        push_goto(f, true, o + 1, next);
    }
    return ts->end_occ > ts->start_occ;
}

/* The start and end of a single-occurrence range stepped over characters
   that are not data; the count of data characters left. */
int trim_range(FIELD_REC *f, bool shared, int occurrence, int &start, int &end)
{
    std::string text = occ_text(f, shared, occurrence);
    if (rtjust(f)) {
        while (end > start && nondata(f, text, end - 1, 1) == 1)
            --end;
    } else {
        while (start < end && nondata(f, text, start, 1) == 1)
            ++start;
    }
    return end > start ? end - start - nondata(f, text, start, end - start) : 0;
}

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
        crossed = delete_across(f, &ts);
        count = ts.end_off - ts.start_off;
        count -= nondata(f, occ_text(f, true, ts.end_occ), ts.start_off, count);
    } else {
        int start = ts.start_off, end = ts.end_off;
        count = trim_range(f, false, 0, start, end);
        if (count > 0)
            push_goto(f, false, 0, rtjust(f) ? end : start);
    }
    if (count > 0)
        push_keys(DELE, count);
    pi_platform(PO_SELECTION_CLEAR, 0, &ts);
    if (crossed)
        push_goto(f, true, ts.return_occ, ts.return_off);
    if (key == 0)
        return 1;
    if (key != BKSP && key != DELE)
        sm_pi_queue_push(key);
    return 2;
}

/* Where the text of an occurrence ends (starts when right-justified). */
int text_end(FIELD_REC *f, bool shared, int occurrence)
{
    std::string text = occ_text(f, shared, occurrence);
    int n = data_length(text, rtjust(f));
    return rtjust(f) ? field_length(f) - n : n;
}

bool before(int occ_a, int off_a, int occ_b, int off_b)
{
    return occ_a < occ_b || (occ_a == occ_b && off_a < off_b);
}

} // namespace

int sm_pi_text_nondata_count(FIELD_REC *f, int offset, int length)
{
    return f ? nondata(f, occ_text(f, false, 0), offset, length) : 0;
}

int sm_pi_text_selection_of(int index, TEXT_SELECTION *ts) { return build(current(), index, ts, 0); }

int sm_pi_text_selection_read(TEXT_SELECTION *ts)
{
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
    std::string separators = ts.separators[0] ? std::string(ts.separators, strnlen(ts.separators, sizeof ts.separators)) : "\n";
    if (sm_pi_queue_paste_open() == 0) {
        std::string text = ts.text;
        size_t at = 0;
        bool first = true;
        while (at < text.size()) {
            size_t stop = text.find_first_of(separators, at);
            size_t end = stop == std::string::npos ? text.size() : stop;
            if (!first)
                sm_pi_queue_push(wrapped ? int(WNL) : int(PI_EV_LINE_BREAK));
            sm_pi_queue_push_text(text.data() + at, static_cast<int>(end - at));
            first = false;
            at = stop == std::string::npos ? text.size() : stop + 1;
        }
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
    bool had = ts->flags & TS_PRESENT;
    ts->flags &= ~TS_CHARS;
    if (one) {
        int occurrence = (ts->flags & TS_ONE_OCC) ? elem_occurrence_current(f) - 1 : 0;
        ts->start_occ = ts->end_occ = occurrence;
        ts->start_off = right ? text_end(f, ts->flags & TS_ONE_OCC, occurrence) : field_first_column(f);
        ts->end_off = right ? field_last_column(f) + 1 : text_end(f, ts->flags & TS_ONE_OCC, occurrence);
        if (ts->flags & TS_ONE_OCC)
            ts->element = sm_pi_element_of_field(pi_base_field(f));
    } else if (WW_STATE *ww = widget_ww_state(f->widget)) {
        ts->flags |= TS_CHARS;
        ts->start_char = 0;
        ts->end_char = ww_text_length(ww);
    } else {
        int last = occurrences_in_use(f) - 1;
        int length = field_length(f);
        ts->start_occ = 0;
        ts->end_occ = last;
        ts->start_off = right ? length - data_length(occ_text(f, true, 0), true) : 0;
        ts->end_off = last < 0 ? 0 : right ? length : data_length(occ_text(f, true, last), false);
    }
    if (had)
        pi_platform(PO_SELECTION_CLEAR, 0, ts);
    bool empty = (ts->flags & TS_CHARS) ? ts->end_char <= ts->start_char
                                        : !before(ts->start_occ, ts->start_off, ts->end_occ, ts->end_off);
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
        push_goto(f, false, 0, ts.end_off);
    else if (rtjust(f) && ts.end_occ > 0)
        push_goto(f, true, ts.end_occ, ts.end_off);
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
    int back = s->cursor_column - f->column + sm_pi_field_shift_offset(f);
    bool shared = ts.flags & TS_SHARED;
    if (shared && !pi_field_wrapped(f))
        delete_across(f, &ts);
    else
        push_goto(f, false, 0, ts.start_off);
    int count = ts.end_off - ts.start_off;
    count -= nondata(f, occ_text(f, shared, ts.end_occ), ts.start_off, count);
    sm_pi_queue_overstrike_bracket();
    push_keys(' ', count);
    sm_pi_queue_paste_close();
    pi_platform(PO_SELECTION_CLEAR, 0, &ts);
    push_goto(f, false, 0, back);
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
    if (ts.start_occ != ts.end_occ)
        return 0;
    int length = ts.end_off - ts.start_off;
    if (length != 0 && start)
        *start = ts.start_off;
    return length;
}

namespace {

struct SELECT_KEY {
    int key;
    bool plain; /* a plain move: collapses a selection */
    SelectSide side;
    bool consumed;
};

constexpr SELECT_KEY k_select_keys[] = {
    {LARR, true, SIDE_START, true},   {RARR, true, SIDE_END, true},     {DARR, true, SIDE_END, false},
    {UARR, true, SIDE_START, false},  {LWRD, true, SIDE_START, false},  {RWRD, true, SIDE_END, false},
    {BOLN, true, SIDE_START, false},  {EOLN, true, SIDE_END, false},    {BOFD, true, SIDE_START, false},
    {EOFD, true, SIDE_END, false},    {EXTD, false, SIDE_END, true},    {EXTU, false, SIDE_START, true},
    {EXTL, false, SIDE_START, true},  {EXTR, false, SIDE_END, true},    {EXTWL, false, SIDE_START, true},
    {EXTWR, false, SIDE_END, true},   {EXTLB, false, SIDE_START, true}, {EXTLE, false, SIDE_END, true},
    {EXTPU, false, SIDE_START, true}, {EXTPD, false, SIDE_END, true},   {EXTFB, false, SIDE_START, true},
    {EXTFE, false, SIDE_END, true},   {SLWRD, false, SIDE_NONE, true},  {SLALL, false, SIDE_NONE, true},
};

const SELECT_KEY *select_key_of(int key)
{
    for (const SELECT_KEY &k : k_select_keys)
        if (k.key == key)
            return &k;
    return nullptr;
}

/* A position in the occurrences of a field that is not word-wrapped. */
struct Place {
    int occ, off;
};

struct Walk {
    FIELD_REC *f;
    bool shared;
    int last; /* last occurrence holding data */
    int length(int o) const { return data_length(occ_text(f, shared, o), false); }
    char at(int o, int p) const
    {
        std::string t = occ_text(f, shared, o);
        return p >= 0 && p < static_cast<int>(t.size()) ? t[static_cast<size_t>(p)] : ' ';
    }
};

/* Back over blanks, then to the start of the word, crossing into earlier
   occurrences. */
Place word_left(const Walk &w, Place p)
{
    while (true) {
        if (p.off == 0) {
            if (p.occ == 0)
                return p;
            p = {p.occ - 1, w.length(p.occ - 1)};
            continue;
        }
        if (w.at(p.occ, p.off - 1) != ' ')
            break;
        --p.off;
    }
    while (p.off > 0 && w.at(p.occ, p.off - 1) != ' ')
        --p.off;
    return p;
}

/* To the end of the word, then over blanks to the next word, crossing into
   later occurrences. */
Place word_right(const Walk &w, Place p)
{
    while (p.off < w.length(p.occ) && w.at(p.occ, p.off) != ' ')
        ++p.off;
    while (true) {
        if (p.off >= w.length(p.occ)) {
            if (p.occ >= w.last)
                return p;
            p = {p.occ + 1, 0};
        }
        if (w.at(p.occ, p.off) != ' ')
            return p;
        ++p.off;
    }
}

/* Moves the working position by an extending key; false when it cannot
   move at all. */
bool extend(const Walk &w, int key, Place &p)
{
    int n = w.length(p.occ);
    int rows = w.f->widget ? std::max<int>(w.f->widget->elem_count, 1) : 1;
    switch (key) {
    case EXTD: if (p.occ >= w.last) return false; ++p.occ; break;
    case EXTU: if (p.occ > 0) --p.occ; break;
    case EXTL:
        if (p.off > 0) --p.off;
        else if (p.occ > 0) p = {p.occ - 1, w.length(p.occ - 1)};
        break;
    case EXTR:
        if (p.off < n) ++p.off;
        else if (p.occ < w.last) p = {p.occ + 1, 0};
        break;
    case EXTWL: p = word_left(w, p); break;
    case EXTWR: p = word_right(w, p); break;
    case EXTLB:
        if (p.off > 0) p.off = 0;
        else if (p.occ > 0) p = {p.occ - 1, 0};
        break;
    case EXTLE:
        if (p.off < n) p.off = n;
        else if (p.occ < w.last) p = {p.occ + 1, w.length(p.occ + 1)};
        break;
    case EXTPU: p.occ = std::max(p.occ - rows, 0); break;
    case EXTPD: p.occ = std::min(p.occ + rows, std::max(w.last, 0)); break;
    case EXTFB: p = {0, 0}; break;
    case EXTFE: p = {std::max(w.last, 0), w.length(std::max(w.last, 0))}; break;
    case SLWRD:
        p = word_left(w, p);
        break;
    default: return false;
    }
    if (!w.shared)
        p.occ = 0;
    p.off = std::clamp(p.off, 0, std::max(w.f->widget ? int(w.f->widget->elem_length) : 0, 0));
    return true;
}

} // namespace

int sm_pi_text_select_key(int key, FIELD_REC *field)
{
    const SELECT_KEY *k = select_key_of(key);
    SCREEN_REC *s = current();
    if (!k || !field || !s)
        return 0;
    int index = field->field_no - 1;
    if (key == SLALL) {
        TEXT_SELECTION all;
        sm_pi_text_select_all(index, &all);
        return 1;
    }
    TEXT_SELECTION ts;
    if (build_read(index, &ts) != 0)
        return 0;
    if (pi_field_wrapped(field))
        return pi_wrap_select_key(key, field, ts, k->plain, k->side, k->consumed);
    bool shared = ts.flags & TS_SHARED;
    Place cursor{shared ? elem_occurrence_current(field) - 1 : 0, sm_pi_field_cursor_column(field)};
    bool fresh = !(ts.flags & TS_PRESENT) || key == SLWRD;
    if (fresh) {
        if (k->plain)
            return 0;
        ts.start_occ = ts.end_occ = cursor.occ;
        ts.start_off = ts.end_off = cursor.off;
    } else if (k->plain) {
        Place to = k->side == SIDE_START ? Place{ts.start_occ, ts.start_off} : Place{ts.end_occ, ts.end_off};
        push_goto(field, shared, to.occ, to.off);
        pi_platform(PO_SELECTION_CLEAR, 0, &ts);
        field_selection_clear();
        return k->consumed ? 1 : 0;
    }
    bool move_start;
    if (fresh)
        move_start = k->side == SIDE_START;
    else
        move_start = before(cursor.occ, cursor.off, ts.end_occ, ts.end_off) &&
                     (!before(ts.start_occ, ts.start_off, cursor.occ, cursor.off) || k->side == SIDE_START);
    Place p = move_start ? Place{ts.start_occ, ts.start_off} : Place{ts.end_occ, ts.end_off};
    Walk w{field, shared, shared ? occurrences_in_use(field) - 1 : 0};
    if (!extend(w, key, p))
        return k->consumed ? 1 : 0;
    if (key == SLWRD) {
        /* The word at or before the cursor is left unselected: only the
           cursor moves to its end. */
        Place end = p;
        while (end.off < w.length(end.occ) && w.at(end.occ, end.off) != ' ')
            ++end.off;
        push_goto(field, shared, end.occ, end.off);
        return 1;
    }
    (move_start ? ts.start_occ : ts.end_occ) = p.occ;
    (move_start ? ts.start_off : ts.end_off) = p.off;
    push_goto(field, shared, p.occ, p.off);
    pi_platform(PO_SELECTION_SET, 0, &ts);
    sm_pi_set_selection_pending(1);
    field_selection_clear();
    return k->consumed ? 1 : 0;
}
