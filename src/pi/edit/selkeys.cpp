/*
 * selkeys.cpp - the selecting keys: a plain move collapses a selection to
 * the side it moves to, an extending key moves the end nearer the cursor.
 * Word-wrapped fields take their own keys, whose lines are the platform's.
 */
#include "selkeys.h"

#include <algorithm>
#include <string>

#include "fieldcursor.h"
#include "focusmarks.h"
#include "korv/executive/fieldselect.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "pistate.h"
#include "selection.h"
#include "seltext.h"
#include "wrapsel.h"

namespace {

// Turns a selecting key into a cursor move and a new platform selection. The key is looked up in a
// table, the selection is read from the platform, and word-wrapped fields are handed to
// pi_wrap_select_key. Otherwise one end of the selection, or the cursor when nothing is selected,
// becomes a Place that extend moves over the texts read through Walk. The cursor move is queued
// first, then the platform gets the changed selection.
struct SELECT_KEY {
    int key;
    bool plain; /* a plain move: collapses a selection */
    // For a plain move, the end the cursor collapses to; for an extending key, the end that moves
    // when the cursor does not settle it.
    SelectSide side;
    // False lets the executive act on the key as well: DARR collapses to the end and then still
    // moves down, while RARR stops at the collapse.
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
    // Counted from 0, and -1 when a shared array has nothing in use, hence the max with 0 in
    // extend.
    int last; /* last occurrence holding data */
    int length(int o) const { return pi_data_length(pi_occ_text(f, shared, o), false); }
    // Positions outside the text read as blanks, so the word loops may look one past the data.
    char at(int o, int p) const
    {
        std::string t = pi_occ_text(f, shared, o);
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
            // The new occurrence may be empty, so offset 0 is tested again before looking left;
            // otherwise the offset would run below 0.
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
    // In "ab cd" offset 0 goes to 2 here, and the loop below passes the blank and stops at 3.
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
    // A page is the widget's element count, at least 1: with 5 rows, EXTPU from occurrence 3 gives
    // max(-2, 0) = 0.
    int rows = w.f->widget ? std::max<int>(w.f->widget->elem_count, 1) : 1;
    switch (key) {
    // At the last occurrence this gives up and the caller leaves the selection alone; the other
    // moves stay in place and still return true.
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
    // At offset 0 already, a repeated key goes on to the start of the previous occurrence; EXTLE
    // does the same toward later ends.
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
    // The limit is the element's length, not its data: EXTD from offset 8 keeps 8 even above a
    // text of 3 characters.
    p.off = std::clamp(p.off, 0, std::max(w.f->widget ? int(w.f->widget->elem_length) : 0, 0));
    return true;
}

} // namespace

int sm_pi_text_select_key(int key, FIELD_REC *field)
{
    const SELECT_KEY *k = select_key_of(key);
    SCREEN_REC *s = model().current_screen;
    if (!k || !field || !s)
        return 0;
    int index = field->field_no - 1;
    if (key == SLALL) {
        TEXT_SELECTION all;
        sm_pi_text_select_all(index, &all);
        return 1;
    }
    TEXT_SELECTION ts;
    if (sm_pi_text_selection_of(index, &ts) != 0)
        return 0;
    // Must come before the TS_PRESENT tests, both below and in pi_wrap_select_key.
    sm_pi_text_selection_read(&ts);
    if (pi_field_wrapped(field))
        return pi_wrap_select_key(key, field, ts, k->plain, k->side, k->consumed);
    bool shared = ts.flags & TS_SHARED;
    Place cursor{shared ? elem_occurrence_current(field) - 1 : 0, sm_pi_field_cursor_column(field)};
    // SLWRD starts from the cursor even when a selection exists.
    bool fresh = !(ts.flags & TS_PRESENT) || key == SLWRD;
    if (fresh) {
        if (k->plain)
            return 0;
        ts.start_occ = ts.end_occ = cursor.occ;
        ts.start_off = ts.end_off = cursor.off;
    } else if (k->plain) {
        Place to = k->side == SIDE_START ? Place{ts.start_occ, ts.start_off} : Place{ts.end_occ, ts.end_off};
        pi_push_goto(field, shared, to.occ, to.off);
        pi_platform(PO_SELECTION_CLEAR, 0, &ts);
        field_selection_clear();
        return k->consumed ? 1 : 0;
    }
    // With offsets 2 to 6 selected, a cursor at 2 moves the start and one at 6 moves the end;
    // strictly between them, the key's side decides.
    bool move_start;
    if (fresh)
        move_start = k->side == SIDE_START;
    else
        move_start = pi_place_before(cursor.occ, cursor.off, ts.end_occ, ts.end_off) &&
                     (!pi_place_before(ts.start_occ, ts.start_off, cursor.occ, cursor.off) || k->side == SIDE_START);
    Place p = move_start ? Place{ts.start_occ, ts.start_off} : Place{ts.end_occ, ts.end_off};
    Walk w{field, shared, shared ? pi_occurrences_in_use(field) - 1 : 0};
    if (!extend(w, key, p))
        return k->consumed ? 1 : 0;
    if (key == SLWRD) {
        /* The word at or before the cursor is left unselected: only the
           cursor moves to its end. */
        Place end = p;
        // In "ab cd" a cursor at 4 gives word start 3 and end 5, but at 3 word_left has already
        // gone back to "ab", so the end is 2.
        while (end.off < w.length(end.occ) && w.at(end.occ, end.off) != ' ')
            ++end.off;
        pi_push_goto(field, shared, end.occ, end.off);
        return 1;
    }
    (move_start ? ts.start_occ : ts.end_occ) = p.occ;
    (move_start ? ts.start_off : ts.end_off) = p.off;
    pi_push_goto(field, shared, p.occ, p.off);
    pi_platform(PO_SELECTION_SET, 0, &ts);
    sm_pi_set_selection_pending(1);
    field_selection_clear();
    return k->consumed ? 1 : 0;
}
