/*
 * keytext.cpp - what keys do to a field's text: typing in insert or
 * overstrike mode, clear-on-input, BKSP and DELE keeping literals, FERA,
 * inserting and deleting occurrences; and the handlers of word-wrapped
 * texts and combo boxes that fall back to it.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "actions.h"
#include "charcheck.h"
#include "entrycells.h"
#include "entryexit.h"
#include "fieldval.h"
#include "korv/executive/zoom.h"
#include "optkey.h"
#include "fieldpos.h"
#include "keyedit.h"
#include "korv/wsrequests.h"
#include "korv/display/display.h"
#include "korv/executive.h"
#include "korv/executive/help.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/inquiry.h"
#include "editmask.h"
#include "keyinput.h"
#include "maskref.h"
#include "navigate.h"

namespace {

// Carries out a key on the field under the cursor. key_text_field sorts the keys: codes 1 to 255
// go through key_char to text_char_put, deleting and occurrence keys to key_delete and key_insdel,
// and others erase, advance, move the cursor, run help or stay unhandled. Word-wrapped and combo
// fields try their own engine first and fall back on it. The handlers share input_state(), whose
// protection bits gate changes and whose whole_selected flag lets a first typed character clear
// the field. Edits work on a blank-padded copy of the text, which goes back through
// element_putfield.
enum { WS_TAKEN = 2 };
enum { FB0_CLRINP = 0x80, FB1_NOTAB = 0x20, FB1_WRAP = 0x40, KIND_BITS = 0x0f, KIND_YES_NO = 2, KIND_FCMASK = 6 };
enum { CHAR_MSG = 1, FIELD_EVENT_INSDEL = 7 };

ServiceCells &services() { return entry_cells().services; }
bool rtjust(const FIELD_REC *e) { return (e->flags[2] & FB2_RTJUST) != 0; }
int kind_of(const FIELD_REC *e) { return e->flags[0] & KIND_BITS; }

int shift_of(WIDGET_REC *w)
{
    SHIFT_INFO *sh = widget_shift(w);
    return sh ? sh->offset : 0;
}

int data_length(FIELD_REC *e) { return widget_data_length(e->widget); }
// The widget counts its cursor from the shifted position, so the shift is added to get a position
// in the data: cursor 3 under a shift of 10 is position 13.
int cursor_offset(FIELD_REC *e) { return e->widget->cursor_offset + shift_of(e->widget); }
bool literal(FIELD_REC *e, int position) { return field_position_is_data(e, position) != 0; }

/* The next input position after position within the data, or -1. */
int next_input(FIELD_REC *e, int position)
{
    for (int p = position + 1; p < data_length(e); ++p)
        if (!literal(e, p))
            return p;
    return -1;
}

int previous_input(FIELD_REC *e, int position)
{
    for (int p = position - 1; p >= 0; --p)
        if (!literal(e, p))
            return p;
    return -1;
}

// The result is exactly data_length long, short or null text being filled with blanks, so callers
// may index any data position without a further length test.
std::string element_text(FIELD_REC *e)
{
    int length = data_length(e);
    std::string t(e->text ? e->text : "", e->text ? strnlen(e->text, static_cast<size_t>(length)) : 0);
    t.resize(static_cast<size_t>(length), ' ');
    return t;
}

bool has_null_edit(FIELD_REC *e) { return edit_find(obj_ext_chain(e->widget), NULLFLD) != nullptr; }

/* Clear on input: a null-value field becomes " ", another is cleared from
   the cursor (the platform layer clears its own). */
void clear_for_input(FIELD_REC *e)
{
    if (has_null_edit(e))
        element_putfield(e, " ");
    else if (!foundation_cells().ws_hook)
        curfield_clear_from(0);
}

/* The character stored at a display position of the element. */
void store_char(FIELD_REC *e, int position, int c)
{
    std::string text = element_text(e);
    text[static_cast<size_t>(position)] = static_cast<char>(c);
    if (ws_hook_fn ws = foundation_cells().ws_hook) {
        WS_ELEM_VALUE change{e, position, position};
        ws(WSR_FIELD_TEXT, 0, &change);
    }
    // The copy includes the mask's literals, so under a mask they are stripped out again before
    // the field is set; without one the copy is stored as it is.
    if (const char *mask = field_mask(e->widget, e->flags)) {
        int length = data_length(e);
        std::string data(static_cast<size_t>(length) + 1, ' ');
        editmask_strip_into(mask, text.c_str(), data.data(), length, rtjust(e));
        data.resize(strnlen(data.c_str(), static_cast<size_t>(length)));
        element_putfield(e, data.c_str());
        return;
    }
    element_putfield(e, text.c_str());
}

void cursor_to(FIELD_REC *e, int offset) { sm_off_gofield(e->field_no, offset); }

// The EPROTECT test stands here and not in text_char_put, so whoever calls that directly has to
// make the test first.
int key_char(KEY_EVENT *ev)
{
    INPUT_STATE &st = input_state();
    FIELD_REC *e = cursor_element();
    if (!e)
        return KH_NOT_HANDLED;
    if (st.protection & EPROTECT)
        return KH_REFUSE;
    int answer = text_char_put(ev);
    zoom_update();
    return answer;
}

int key_delete(KEY_EVENT *ev, FIELD_REC *e)
{
    INPUT_STATE &st = input_state();
    if (st.protection & EPROTECT)
        return KH_REFUSE;
    // This has to come before field_selection_clear, because field_clear_pending reads the
    // whole_selected flag which that call resets.
    if (field_clear_pending(e))
        clear_for_input(e);
    field_selection_clear();
    int deleted = selection_delete(e);
    // Zero means that a selection existed but held nothing deletable. A negative answer means no
    // selection was found, and then the platform hook, if there is one, gets a chance to delete
    // its own before a single character is removed.
    if (deleted == 0)
        return KH_REFUSE;
    if (deleted < 0)
        if (ws_hook_fn ws = foundation_cells().ws_hook)
            deleted = ws(WSR_SELECTION_DELETE, ev->key, e) ? 1 : -1;
    if (deleted > 0) {
        zoom_update();
        return KH_HANDLED;
    }
    int position = cursor_offset(e);
    bool stepped = false;
    // In a right-justified field outside insert mode, a cursor strictly inside the data acts on
    // the input position to its left. With no literals and the cursor at 5 of 10, position becomes
    // 4, and both BKSP and DELE delete there.
    if (rtjust(e) && !insert_mode() && position < data_length(e) - 1 && position > 0) {
        position = previous_input(e, position) >= 0 ? previous_input(e, position) : position;
        stepped = true;
    }
    if (ev->key == BKSP) {
        // Literals are stepped over, so BKSP deletes the nearest data character to the left. When
        // the cursor has already stepped back, the search starts one further right so that it
        // finds that same position and does not go back twice.
        int before = previous_input(e, position + (stepped ? 1 : 0));
        if (before < 0 || (stepped && before == position + 1))
            return KH_HANDLED;
        position = before;
    }
    // Only DELE can end up here on a literal, since BKSP has taken its position from
    // previous_input.
    if (literal(e, position))
        return KH_REFUSE;
    cursor_to(e, position);
    field_delete_at_cursor();
    if (rtjust(e)) {
        int after = next_input(e, position);
        if (after >= 0 && stepped)
            after = next_input(e, after) >= 0 ? next_input(e, after) : after;
        cursor_to(e, after >= 0 ? after : position);
    } else {
        cursor_to(e, position);
    }
    zoom_update();
    return KH_HANDLED;
}

int key_insdel(KEY_EVENT *ev, FIELD_REC *e)
{
    INPUT_STATE &st = input_state();
    // Both the field exit and the grid row exit must pass before the array changes; a negative
    // answer from either is handed back with the occurrences untouched.
    int r = field_exit_for_key(ev->key, K_INSDEL, 0);
    if (r < 0)
        return r;
    if ((r = grid_row_exit_run(K_INSDEL)) < 0)
        return r;
    auto event = services().field_event;
    // The event service is asked only when the field is protected, and a nonzero answer lets the
    // change go ahead despite the protection.
    if ((st.protection & (EPROTECT | CPROTECT)) && !(event && event(FIELD_EVENT_INSDEL, ev->key, e->field_no, 0, e)))
        return KH_REFUSE;
    SCREEN_REC *s = model().current_screen;
    int base = widget_fldno(e->widget);
    int occurrence = element_occurrence(e);
    if (ev->key == INSL)
        sm_o_ioccur(base, occurrence, 1);
    else
        sm_o_doccur(base, occurrence, 1);
    /* The occurrence the field was entered at, kept inside the array. */
    int count = sm_num_occurs(base);
    // Deleting occurrence 5 of 5 leaves a count of 4, so the cursor goes to 4. With a count of 0
    // the occurrence number is kept as it was.
    int target = occurrence > count && count > 0 ? count : occurrence;
    CURSOR_POS entered = screen_entered(s);
    if (entered.field && entered.occurrence > target) {
        entered.occurrence = target;
        screen_entered_set(s, entered);
    }
    sm_o_gofield(base, target);
    // The cursor may now stand on an occurrence with other protection, so the bits that later keys
    // are tested against are read again.
    if (event)
        if (FIELD_REC *now = cursor_element())
            st.protection = occurrence_protection(now->field_no, element_occurrence(now));
    return KH_HANDLED;
}

bool is_help_key(int key)
{
    return key == HELP || key == FHLP || key == CSHLP || key == ITSEL || key == HARD_HELP || key == HARD_ITSEL;
}

} // namespace

void field_selection_clear()
{
    INPUT_STATE &st = input_state();
    // The field is marked changed only if the flag was really set, so calling this without a
    // selection touches nothing but the flag.
    if (st.whole_selected)
        if (FIELD_REC *e = cursor_element())
            field_mark_changed(e);
    st.whole_selected = 0;
}

void field_selection_set() { input_state().whole_selected = 1; }

// Answers 1 when the next input should replace the contents. This holds only for the cursor's
// element and a few widget types; a field that is null now qualifies at once, while others need
// the whole_selected flag, the clear-on-input bit, some nonblank text and the cursor still on its
// starting edge.
int field_clear_pending(FIELD_REC *e)
{
    if (!e || e != cursor_element())
        return 0;
    int type = e->widget->widget_type;
    if (type != 0 && type != 2 && type != 3 && type != 12)
        return 0;
    int field = e->field_no, occurrence = element_occurrence(e);
    if (has_null_edit(e) && sm_o_null(field, occurrence) == 1)
        return 1;
    INPUT_STATE &st = input_state();
    if (!st.whole_selected || !(e->flags[0] & FB0_CLRINP))
        return 0;
    std::string text = element_text(e);
    if (text.find_first_not_of(' ') == std::string::npos)
        return 0;
    // The starting edge is the last column in a right-justified field and the first otherwise;
    // once the cursor has left it, typing edits the text instead of clearing it.
    int at = rtjust(e) ? field_last_column(e) : field_first_column(e);
    return e->widget->cursor_offset == at ? 1 : 0;
}

// Returns -1 when there is no hook, element or selection, 0 when the selection held nothing to
// delete, and otherwise the number of characters removed. Callers rely on the difference: 0
// refuses the key, -1 goes on with ordinary editing.
int selection_delete(FIELD_REC *e)
{
    ws_hook_fn ws = foundation_cells().ws_hook;
    if (!ws || !e)
        return -1;
    int start = 0;
    int length = ws(WSR_SELECTION_SPAN, e->field_no, &start);
    if (length <= 0)
        return -1;
    int total = data_length(e);
    // The span comes from the platform and may reach past the data, so it is cut there: start 8
    // and length 5 in a field of 10 leaves 2.
    length = std::min(length, total - std::clamp(start, 0, total));
    std::string text = element_text(e);
    int deleted = 0;
    // Fields with an alphanumeric edit keep their punctuation: leading punctuation is skipped, the
    // remaining data characters are counted, and squeeze then takes them out one at a time.
    if (field_edit_alnum(e)) {
        while (length > 0 && is_punct_char(static_cast<unsigned char>(text[static_cast<size_t>(start)]))) {
            ++start;
            --length;
        }
        for (int i = 0; i < length; ++i)
            if (!is_punct_char(static_cast<unsigned char>(text[static_cast<size_t>(start + i)])))
                ++deleted;
        for (int n = 0; n < deleted; ++n) {
            if (rtjust(e))
                squeeze(text.data(), start + length - 1, 0, -1, kind_of(e));
            else
                squeeze(text.data(), start, total - 1, 1, kind_of(e));
        }
    } else {
        // The gap closes towards the justified side and the length stays the same. Taking 2
        // characters at offset 1 from "ABCDEF" gives "ADEF" with two blanks after it, or before it
        // when right-justified.
        deleted = length;
        std::string rest = text;
        if (rtjust(e)) {
            rest.erase(static_cast<size_t>(start), static_cast<size_t>(length));
            rest.insert(0, static_cast<size_t>(length), ' ');
        } else {
            rest.erase(static_cast<size_t>(start), static_cast<size_t>(length));
            rest.append(static_cast<size_t>(length), ' ');
        }
        text = rest;
    }
    if (deleted > 0)
        element_putfield(e, text.c_str());
    // The cursor goes where typing resumes: the start of the deleted span, or its last position
    // when right-justified.
    if (e == cursor_element())
        cursor_to_offset(e, rtjust(e) ? std::max(start + length - 1, 0) : start);
    ws(WSR_SELECTION_CLEAR, e->field_no, nullptr);
    return deleted;
}

void cursor_to_offset(FIELD_REC *e, int offset)
{
    offset = std::clamp(offset, 0, std::max(data_length(e) - 1, 0));
    sm_off_gofield(e->field_no, offset);
}

// Keeps the cursor within the text plus one free place. With "AB" in a left-justified field of 5,
// offset 4 becomes 2; with "42" at the right end, offset 0 also becomes 2, one before the first
// digit. A blank right-justified field gives its last position.
int field_cursor_fit(FIELD_REC *e, int offset)
{
    std::string text = element_text(e);
    if (rtjust(e)) {
        size_t first = text.find_first_not_of(' ');
        int start = first == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(first);
        return offset < start - 1 ? start - 1 : offset;
    }
    size_t last = text.find_last_not_of(' ');
    int end = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    return offset > end ? end : offset;
}

void cursor_at_entry(FIELD_REC *e)
{
    int offset = cursor_offset(e);
    int fitted = field_cursor_fit(e, offset);
    if (fitted != offset)
        sm_off_gofield(e->field_no, fitted);
}

// Puts one typed character at the cursor and then moves on. The steps are replacing a selection,
// checking the character, clearing on input, making room in insert mode, storing, and advancing
// when the last input position is filled.
int text_char_put(KEY_EVENT *ev)
{
    INPUT_STATE &st = input_state();
    FIELD_REC *e = cursor_element();
    if (!e)
        return KH_NOT_HANDLED;
    int &insert = *inquiry_int(I_INSMODE);
    // Insert mode may be switched on below for this one character; the destructor puts the old
    // mode back on whichever return is taken.
    struct Restore {
        int &mode;
        int saved;
        ~Restore() { mode = saved; }
    } restore{insert, insert};
    int deleted = selection_delete(e);
    if (deleted == 0)
        return KH_REFUSE;
    // With the selection gone, the character has to be inserted, or it would overwrite the one
    // that closed up behind the selection.
    if (deleted > 0)
        insert = 1;
    if (ws_hook_fn ws = foundation_cells().ws_hook)
        if (ws(WSR_SELECTION_DELETE, ev->key, e) == WS_TAKEN)
            return KH_HANDLED;
    WIDGET_REC *w = e->widget;
    int length = data_length(e);
    int position = cursor_offset(e);
    bool pasted = key_pasted();
    // A yes/no field takes its character in one fixed cell, so the cursor is put there first and
    // no next position is looked for.
    if (kind_of(e) == KIND_YES_NO) {
        position = rtjust(e) ? length - 1 : 0;
        w->cursor_offset = static_cast<uint16_t>(std::max(position - shift_of(w), 0));
    }
    if (position < 0 || position >= length || literal(e, position))
        return KH_REFUSE;
    int next = kind_of(e) == KIND_YES_NO ? -1 : next_input(e, position);
    // Worked out before whole_selected is reset below, because the answer depends on that flag.
    bool clear = field_clear_pending(e) != 0;
    // The check may hand back another character than the one typed, and that one is stored from
    // here on; 0 means it was rejected.
    int c = field_char_check(ev->key, 0);
    if (c == 0)
        return option_value(CHAR_VAL_OPT) == CHAR_MSG ? KH_HANDLED : KH_REFUSE;
    ev->key = c;
    std::string text = element_text(e);
    bool notab = (e->flags[1] & FB1_NOTAB) != 0;
    bool endbeep = option_value(IN_ENDCHAR) != 0;
    // With IN_ENDCHAR set, a left-justified field without autotab refuses to overwrite its last
    // position once that is filled.
    if (endbeep && next < 0 && notab && !rtjust(e) && text[static_cast<size_t>(position)] != ' ')
        return KH_REFUSE;
    st.whole_selected = 0;
    if (e->flags[1] & FB1_WRAP)
        return wordwrap_char(ev);
    if (clear) {
        clear_for_input(e);
        text = element_text(e);
    }
    if (insert || (rtjust(e) && next < 0)) {
        // Nonzero means there is no room. A paste then drops what is left of it, and a typed key
        // is refused, except at the last position of a left-justified field without autotab when
        // IN_ENDCHAR is off, where the character overwrites instead.
        if (field_insert_room(1) != 0) {
            if (pasted) {
                key_paste_rest_drop();
                return KH_HANDLED;
            }
            if (endbeep || next >= 0 || !notab || rtjust(e))
                return KH_REFUSE;
            text[static_cast<size_t>(position)] = ' ';
        }
        text = element_text(e);
    }
    // An unchanged character is not stored again unless bit 8 of base_attribute asks for it.
    if (text[static_cast<size_t>(position)] != static_cast<char>(c) || (e->base_attribute & 8))
        store_char(e, position, c);
    if (next >= 0) {
        // Inserting into a right-justified field leaves the cursor where it is.
        if (!(insert && rtjust(e)))
            sm_off_gofield(e->field_no, next);
        return KH_HANDLED;
    }
    /* A paste ends in the field it began in: what does not fit is dropped. */
    if (pasted) {
        key_paste_rest_drop();
        return KH_HANDLED;
    }
    if (notab)
        return KH_HANDLED;
    // A right-justified field counts as full only when no blank is left, so until then the cursor
    // stays.
    if (rtjust(e) && element_text(e).find(' ') != std::string::npos)
        return KH_HANDLED;
    return field_advance(ev, 1);
}

int key_text_field(KEY_EVENT *ev)
{
    INPUT_STATE &st = input_state();
    FIELD_REC *e = cursor_element();
    int key = ev->key;
    if (key >= 1 && key <= 255)
        return key_char(ev);
    if (!e)
        return KH_NOT_HANDLED;
    if (ws_hook_fn ws = foundation_cells().ws_hook)
        if (int r = ws(WSR_SELECTION_KEYS, key, e))
            return r;
    // Once help_key_run reports success the key can turn into a TAB and leave the field. It stops
    // here if the field has no autotab or, for the keys other than HARD_HELP and HARD_ITSEL, if
    // the key is routed with RETURN.
    if (is_help_key(key)) {
        if (!help_key_run(key))
            return KH_HANDLED;
        if ((key != HARD_HELP && key != HARD_ITSEL && (ev->routing & RETURN)) || (e->flags[1] & FB1_NOTAB))
            return KH_HANDLED;
        ev->key = key = TAB;
    }
    switch (key) {
    case TAB:
    case NL: return field_advance(ev, 1);
    case BKSP:
    case DELE: return key_delete(ev, e);
    case BACK: {
        if (!field_start_pending(0))
            return KH_NOT_HANDLED;
        sm_off_gofield(e->field_no, 0);
        field_selection_clear();
        return KH_HANDLED;
    }
    case FERA:
        if (st.protection & CPROTECT)
            return KH_REFUSE;
        curfield_clear_from(0);
        zoom_update();
        return KH_HANDLED;
    case RARR:
        // In this kind of field the right arrow is put to the character check first; if accepted,
        // it is still left unhandled for the cursor movement.
        if (kind_of(e) == KIND_FCMASK && field_char_check(RARR, 0) == 0)
            return option_value(CHAR_VAL_OPT) == CHAR_MSG ? KH_HANDLED : KH_REFUSE;
        return KH_NOT_HANDLED;
    case LWRD:
    case RWRD:
        word_move(key);
        return KH_HANDLED;
    case INSL:
    case DELL: return key_insdel(ev, e);
    case BOLN:
    case EOLN:
        line_begin_end(key);
        return KH_HANDLED;
    default: return KH_NOT_HANDLED;
    }
}

int key_wordwrap_field(KEY_EVENT *ev)
{
    if (int r = wordwrap_key(ev, input_state().protection))
        return r;
    return key_text_field(ev);
}

int key_combo_field(KEY_EVENT *ev)
{
    if (int r = optmenu_key(ev, input_state().whole_selected))
        return r;
    return key_text_field(ev);
}
