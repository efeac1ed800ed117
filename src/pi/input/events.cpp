/*
 * events.cpp - internal events: decoding their parameter words into the
 * pending-event record when a key is read, carrying them out when the
 * screen manager hands the word back (window-system request 256), and the
 * bracket rules of pasted input.
 */
#include <cstring>

#include "korv/bitop.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/fieldcheck.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/props/grid.h"
#include "focus.h"
#include "korv/platformops.h"
#include "lists.h"
#include "lookup.h"
#include "pirecords.h"
#include "pievents.h"
#include "pimenus.h"
#include "pistate.h"

namespace {

// Turns the words of the input queue into keys and carried-out events. Reading a key waits for
// input, handles bracket words at the head of the queue, pops the next word and decodes its
// parameters into the single pending record; handing the word back then carries the event out and
// answers a key, or 0 when it was consumed. The next decode clears the record, so its arguments
// must be used before another key is read. The paste state spans many words: it ties the bracket
// to a field and remembers the insert mode to restore.
PENDING_EVENT &pending() { return pi_state().pending; }
PASTE_STATE &paste() { return pi_state().paste; }

SCREEN_REC *current_screen() { return model().current_screen; }

bool current_screen_is(int32_t id)
{
    SCREEN_REC *s = current_screen();
    return s && s->screen_id == id;
}

/* Pops `count` parameter words; false, with nothing removed, when fewer wait. */
bool pop_params(int count, int *words)
{
    if (sm_pi_queue_count() < count)
        return false;
    for (int i = 0; i < count; ++i)
        words[i] = sm_pi_queue_pop();
    return true;
}

/* An owned copy of `length` character words from the queue, at most the
   first PI_EVENT_TEXT_MAX kept. */
char *pop_text(int length)
{
    int kept = length > PI_EVENT_TEXT_MAX ? PI_EVENT_TEXT_MAX : length;
    auto *text = static_cast<char *>(pi_alloc(static_cast<size_t>(kept) + 1));
    // All the words are popped, even those beyond the limit or after a failed allocation;
    // otherwise the remaining characters would be read as keys.
    for (int i = 0; i < length; ++i) {
        int c = sm_pi_queue_pop();
        if (text && i < kept)
            text[i] = static_cast<char>(c);
    }
    if (text)
        text[kept] = '\0';
    return text;
}

/* Text events: the count word sits at `at` among the waiting words. */
bool text_event_complete(int at)
{
    if (sm_pi_queue_count() < at + 1)
        return false;
    int length = pi_queue_peek_at(at);
    // With the count at index 4 and a length of 3, 4 + 1 + 3 = 8 words must wait. A negative
    // length is refused.
    return length >= 0 && sm_pi_queue_count() >= at + 1 + length;
}

void insert_mode_set(int on)
{
    // Insert mode can only be toggled here, so the toggle is made just when the two truth values
    // differ.
    if ((insert_mode() != 0) != (on != 0))
        insert_mode_toggle();
}

/* A bracket word met at the head of the queue. */
void bracket_word(int word)
{
    PASTE_STATE &p = paste();
    switch (word) {
    case PI_EV_PASTE_OPEN:
        pi_paste_end();
        p.flags = PASTE_OPEN;
        break;
    case PI_EV_PASTE_INSERT:
        // An earlier bracket is closed first so that the insert mode it changed is restored before
        // the mode is tested for this one.
        pi_paste_end();
        p.flags = PASTE_OPEN;
        if (!insert_mode()) {
            insert_mode_set(1);
            // Set only when the mode was really switched, so a user already inserting stays in
            // insert mode after the paste.
            p.flags |= PASTE_INSERT_OFF_AT_END;
        }
        break;
    case PI_EV_PASTE_OVERSTRIKE:
        pi_paste_end();
        p.flags = PASTE_OPEN;
        if (insert_mode()) {
            insert_mode_set(0);
            p.flags |= PASTE_INSERT_ON_AT_END;
        }
        break;
    case PI_EV_PASTE_CLOSE:
        pi_paste_end();
        break;
    case PI_EV_MENU_HELP_OPEN:
    case PI_EV_MENU_HELP_CLOSE: pi_menu_help_bracket(word); break;
    default: break;
    }
}

/* Throws away what is left of the bracket, its close word included. */
void paste_discard()
{
    // Stops at the close word or when the queue runs empty; the bracket ends in both cases.
    while (sm_pi_queue_count() > 0)
        if (sm_pi_queue_pop() == PI_EV_PASTE_CLOSE)
            break;
    pi_paste_end();
}

/* A line break inside the bracket: the next occurrence, when the field has
   one; else the rest of the bracket goes. */
void paste_line_break()
{
    PASTE_STATE &p = paste();
    int next = p.occurrence + 1;
    if (next <= sm_max_occur(p.field_no) && sm_o_gofield(p.field_no, next) == 0) {
        p.occurrence = next;
        // The move can land on a different field number, so it is read back; the position check
        // compares against it.
        p.field_no = sm_getcurno();
        return;
    }
    paste_discard();
}

bool paste_position_holds()
{
    PASTE_STATE &p = paste();
    if (!current_screen_is(p.screen_id))
        return false;
    int field = sm_getcurno();
    if (field == p.field_no && sm_occur_no() == p.occurrence)
        return true;
    // Wrapping can carry the cursor to another occurrence while text goes in, so a wrapped field
    // only has to keep the same base field. Other fields must match in number and occurrence.
    return sm_bitop(p.field_no, BIT_TST, N_WRAP) == 1 && field > 0 &&
           sm_base_fldno(field) == sm_base_fldno(p.field_no);
}

/* A key read while a bracket is open: the key, or 0 when consumed. */
int bracketed_key(int word)
{
    PASTE_STATE &p = paste();
    // The position is taken at the first key handled, not at the open word, so events carried out
    // in between may still place the cursor.
    if (!(p.flags & PASTE_STARTED)) {
        SCREEN_REC *s = current_screen();
        p.screen_id = s ? s->screen_id : 0;
        p.field_no = sm_getcurno();
        p.occurrence = sm_occur_no();
        p.flags |= PASTE_STARTED;
    }
    // If the cursor has left the expected place, the rest of the paste is dropped rather than
    // typed into another field.
    if (!paste_position_holds()) {
        paste_discard();
        return 0;
    }
    if (word != PI_EV_LINE_BREAK)
        return word;
    paste_line_break();
    return 0;
}

int go_to(int field, int occurrence, int offset, bool with_offset)
{
    int r = occurrence > 0 ? sm_o_gofield(field, occurrence) : sm_gofield(field);
    // The offset is applied to the field the cursor reached, hence the current number and not the
    // one passed in. An offset of 0 leaves the cursor where the move put it.
    if (r == 0 && with_offset && offset > 0)
        r = sm_off_gofield(sm_getcurno(), offset);
    return r;
}

} // namespace

int32_t pi_screen_id(SCREEN_REC *screen) { return screen ? screen->screen_id : 0; }

bool pi_is_bracket_word(int word)
{
    switch (word) {
    case PI_EV_PASTE_OPEN:
    case PI_EV_PASTE_CLOSE:
    case PI_EV_PASTE_INSERT:
    case PI_EV_PASTE_OVERSTRIKE:
    case PI_EV_MENU_HELP_OPEN:
    case PI_EV_MENU_HELP_CLOSE: return true;
    default: return false;
    }
}

void pi_paste_end()
{
    // Insert mode is restored before the reset, because the flags that say so live in the same
    // record. With no bracket open this only clears the state.
    PASTE_STATE &p = paste();
    if (p.flags & PASTE_INSERT_OFF_AT_END)
        insert_mode_set(0);
    if (p.flags & PASTE_INSERT_ON_AT_END)
        insert_mode_set(1);
    p = PASTE_STATE{};
}

namespace {

/* Validation contexts of the occurrence a scroll leaves: forward, or
   backward as a back tab leaves a field. */
enum { VALIDATE_FORWARD = 0, VALIDATE_BACKWARD = 1 };

/* A window of the current screen's sibling run made the current one; the
   activation it causes is not queued again. */
void activate(SCREEN_REC *s)
{
    SCREEN_REC *current = model().current_screen;
    if (!s || s == current || !sm_pi_screens_are_siblings(current, s))
        return;
    PASTE_STATE &p = paste();
    // The earlier value of the flag is put back afterwards, so a call made while activations are
    // already held back does not release them.
    int kept = p.flags & PASTE_NO_ACTIVATION;
    p.flags |= PASTE_NO_ACTIVATION;
    sm_pi_screen_select(s);
    p.flags = (p.flags & ~PASTE_NO_ACTIVATION) | kept;
}

/* The platform scrolled an array: the current screen's field follows,
   validating the occurrence the cursor leaves; another screen's window is
   only put where the platform asked. */
void scroll_event(const intptr_t *a)
{
    SCREEN_REC *s = sm_pi_screen_lookup(LOOKUP_ID, a[0]);
    int field = static_cast<int>(a[1]);
    int first = static_cast<int>(a[2]);
    int shift = static_cast<int>(a[3]);
    if (!s || field < 1 || field > s->field_count || !s->fields)
        return;
    FIELD_REC *f = s->fields[field - 1];
    ARRAY_INFO *info = elem_array_info(f);
    // A first occurrence of -1 keeps the array's present top and changes only the shift.
    int target = first == -1 && info ? info->first_shown : first;
    if (s != model().current_screen) {
        if (first == -1)
            return;
        screen_fldno_scroll_position(s, field, target, shift);
        if (PI_ELEMENT *e = sm_pi_element_of_field(pi_base_field(f))) {
            // Occurrences count from 1 but the platform's scroll position from 0: target 5 is sent
            // as 4. The remembered visible range is out of date after that.
            pi_platform(PO_SCROLL_TO, target - 1, e);
            sm_pi_widget_clear_visible_range(e);
        }
        return;
    }
    FIELD_REC *cur = s->cur_field;
    // Zero means there is nothing to validate. The current field is read again after the scroll,
    // which may have moved the cursor.
    int before = first != -1 && cur && cur->widget ? elem_occurrence_current(cur) : 0;
    fldno_scroll_position(field, target, shift);
    cur = s->cur_field;
    int after = cur && cur->widget ? elem_occurrence_current(cur) : 0;
    // The occurrence left is the one validated: from 3 to 6 checks 3 as a forward move, from 3 to
    // 1 checks 3 as a backward one.
    if (before > 0 && after != before)
        field_occ_validate(pi_base_field(cur)->field_no, before, after > before ? VALIDATE_FORWARD : VALIDATE_BACKWARD);
}

void scroll_events(const intptr_t *a)
{
    scroll_event(a);
    /* a run of scrolls is taken in one go */
    while (sm_pi_queue_count() > 0 && sm_pi_queue_peek() == PI_EV_SCROLL) {
        // Reading decodes into the same pending record the earlier arguments point to, so they are
        // fetched anew for each scroll.
        if (sm_pi_read_key(0) != PI_EV_SCROLL)
            break;
        if (const intptr_t *next = sm_pi_pending_event_args(PI_EV_SCROLL))
            scroll_event(next);
    }
}

/* A key that edits a field or moves the cursor: the platform's caret and
   window must follow it. Shift and alt do not count. */
bool edits_or_moves(int key)
{
    enum { SHIFT_ALT = 0x200 | 0x800, FKEY_GROUP = 0x4000, FKEY_SHIFT_ALT = 0x20 | 0x80 };
    // Bit 0x4000 decides which bits hold shift and alt. A key 0x241 lacks it, loses 0x200 and
    // becomes 0x41, which counts as an edit. An answer of 0, a consumed event, never matches.
    key &= (key & FKEY_GROUP) ? ~FKEY_SHIFT_ALT : ~SHIFT_ALT;
    if ((key >= 1 && key <= 6) || (key >= 8 && key <= 255))
        return true;
    return (key >= BKSP && key <= HOME) || key == DELE || key == FERA || key == CLR || (key >= LARR && key <= RWRD) ||
           (key >= EMOH && key <= ZOOM) || key == WTAB || key == WNL || key == BOLN || key == EOLN;
}

/* A list dropped down by the user, not by an activation being queued. */
bool list_dropped(SCREEN_REC *s, int field_number)
{
    if (!s || field_number < 1 || field_number > s->field_count || !s->fields)
        return false;
    PI_ELEMENT *e = sm_pi_element_of_field(s->fields[field_number - 1]);
    return e && e->widget && (e->widget->flags & PW_DROPPED_DOWN) && !(e->widget->flags & PW_ACTIVATION_QUEUED);
}

} // namespace

extern "C" {

void sm_pi_event_clear(void)
{
    PENDING_EVENT &e = pending();
    // The record owns the text of these two events, each in a different argument. The reset below
    // keeps it from being freed twice.
    if (e.code == PI_EV_TEXT)
        pi_free(reinterpret_cast<char *>(e.args[3]));
    if (e.code == PI_EV_CONTROL)
        pi_free(reinterpret_cast<char *>(e.args[0]));
    e = PENDING_EVENT{};
}

int sm_pi_event_decode(int word)
{
    // Clearing first means that a decode that fails leaves an empty record, not the arguments of
    // the event before.
    sm_pi_event_clear();
    PENDING_EVENT &e = pending();
    int w[6] = {};
    switch (word) {
    case PI_EV_SCROLL:
        if (!pop_params(6, w))
            return -1;
        // The screen id and the first occurrence take two words each, so six words fill four
        // arguments.
        e.args[0] = pi_join(w[0], w[1]);
        e.args[1] = w[2];
        e.args[2] = pi_join(w[3], w[4]);
        e.args[3] = w[5];
        break;
    case PI_EV_GOTO:
        if (!pop_params(5, w))
            return -1;
        e.args[0] = pi_join(w[0], w[1]);
        e.args[1] = w[2];
        e.args[2] = w[3];
        e.args[3] = w[4];
        break;
    case PI_EV_ACTIVATE:
        if (!pop_params(2, w))
            return -1;
        e.args[0] = pi_join(w[0], w[1]);
        break;
    case PI_EV_TEXT: {
        // Checked before anything is popped, so an incomplete event leaves its words in the queue.
        if (!text_event_complete(4))
            return -1;
        pop_params(5, w);
        char *text = pop_text(w[4]);
        if (!text)
            return -1;
        e.args[0] = pi_join(w[0], w[1]);
        e.args[1] = w[2];
        e.args[2] = w[3];
        e.args[3] = reinterpret_cast<intptr_t>(text);
        break;
    }
    case PI_EV_GOTO_NL:
        if (!pop_params(4, w))
            return -1;
        e.args[0] = pi_join(w[0], w[1]);
        e.args[1] = w[2];
        e.args[2] = w[3];
        break;
    case PI_EV_CONTROL: {
        if (!text_event_complete(0))
            return -1;
        pop_params(1, w);
        char *text = pop_text(w[0]);
        if (!text)
            return -1;
        e.args[0] = reinterpret_cast<intptr_t>(text);
        break;
    }
    case PI_EV_LIST_SELECT:
    case PI_EV_LIST_MOUSE:
    case PI_EV_GRID_COLUMN:
        if (!pop_params(3, w))
            return -1;
        e.args[0] = pi_join(w[0], w[1]);
        e.args[1] = w[2];
        break;
    default:
        // An ordinary key has no parameters: it succeeds with the record left empty.
        return 0;
    }
    e.code = word;
    return 0;
}

const intptr_t *sm_pi_pending_event_args(int code)
{
    PENDING_EVENT &e = pending();
    // The pointer leads into the record and holds until the next clear or decode. The test against
    // 0 keeps an empty record from matching code 0.
    return e.code != 0 && e.code == code ? e.args : nullptr;
}

int sm_pi_input_take_internal(void)
{
    while (sm_pi_queue_count() > 0) {
        int word = sm_pi_queue_peek();
        // The word is only peeked at, so on an answer of 1 it is still at the head for the caller
        // to pop.
        if (!pi_is_bracket_word(word))
            return 1;
        sm_pi_queue_pop();
        bracket_word(word);
    }
    return 0;
}

int sm_pi_read_key(int mode)
{
    for (;;) {
        sm_pi_wait_input(mode, -1);
        // Only bracket words had arrived, so there is no key yet and the wait starts again.
        if (!sm_pi_input_take_internal())
            continue;
        int word = sm_pi_queue_pop();
        // In mode 1 the line break stays a word of its own, which later moves a paste to the next
        // occurrence; other modes get it as a newline key.
        if (word == PI_EV_LINE_BREAK && (paste().flags & PASTE_OPEN) && mode != 1)
            word = NL;
        // A word whose parameters are incomplete is dropped and reading goes on.
        if (sm_pi_event_decode(word) == 0)
            return word;
    }
}

static int internal_event_action(int word)
{
    const intptr_t *a = sm_pi_pending_event_args(word);
    switch (word) {
    case PI_EV_GOTO:
        // The screen may have changed since the event was queued; an event for one that is no
        // longer current is consumed without effect.
        if (a && current_screen_is(static_cast<int32_t>(a[0])))
            go_to(static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3]), true);
        return 0;
    case PI_EV_TEXT:
        if (a && current_screen_is(static_cast<int32_t>(a[0]))) {
            const char *text = reinterpret_cast<const char *>(a[3]);
            if (a[2] > 0)
                sm_o_putfield(static_cast<int>(a[1]), static_cast<int>(a[2]), text);
            else
                sm_putfield(static_cast<int>(a[1]), text);
        }
        return 0;
    case PI_EV_GOTO_NL:
        // The newline key is answered only when the cursor really reached the field.
        if (a && current_screen_is(static_cast<int32_t>(a[0])) &&
            go_to(static_cast<int>(a[1]), static_cast<int>(a[2]), 0, false) == 0)
            return NL;
        return 0;
    case PI_EV_CONTROL:
        // The text is bound before the key is answered, so it is in place when the key is acted
        // on.
        exec_service(EXEC_BIND_QCTL, a ? reinterpret_cast<char *>(a[0]) : const_cast<char *>(""));
        return QCTL;
    case PI_EV_WAKE:
        return 0;
    case PI_EV_ACTIVATE:
        if (a)
            activate(sm_pi_screen_lookup(LOOKUP_ID, a[0]));
        return 0;
    case PI_EV_LIST_SELECT:
        return a && list_dropped(sm_pi_screen_lookup(LOOKUP_ID, a[0]), static_cast<int>(a[1])) ? int(EXIT) : 0;
    case PI_EV_LIST_MOUSE:
        return a ? sm_pi_list_selection_event(static_cast<int32_t>(a[0]), static_cast<int>(a[1])) : 0;
    case PI_EV_SCROLL:
        if (a)
            scroll_events(a);
        return 0;
    case PI_EV_GRID_COLUMN:
        /* the column's action runs on a field of the current screen */
        if (a && current_screen_is(static_cast<int32_t>(a[0])))
            grid_column_click(static_cast<int>(a[1]));
        return 0;
    default:
        break;
    }
    // Only words that are no internal event get here, so the bracket rules do not hold up gotos,
    // texts or scrolls.
    if (paste().flags & PASTE_OPEN)
        return bracketed_key(word);
    return word;
}

int sm_pi_internal_event(int word)
{
    int answer = internal_event_action(word);
    // The answer is tested, not the word, so an event counts only by the key it turned into.
    if (edits_or_moves(answer)) {
        pi_follow_cursor_arm();
        // An editing or moving key ends the pending selection, and the sync mark makes the focus
        // due at the next flush.
        if (sm_pi_selection_pending()) {
            sm_pi_set_selection_pending(0);
            sm_pi_focus_sync_needed();
        }
        sm_pi_change_notify(WSR_KEY, nullptr);
    }
    return answer;
}

int sm_pi_events_drain(void)
{
    PASTE_STATE &p = paste();
    // A bracket that has handled no key yet is merely ended; its words stay in the queue.
    if (!(p.flags & PASTE_OPEN) || !(p.flags & PASTE_STARTED)) {
        pi_paste_end();
        return 0;
    }
    int consumed = 0;
    while (sm_pi_queue_count() > 0) {
        int word = sm_pi_queue_pop();
        consumed = 1;
        // A line break ends the draining: the paste goes on in the next occurrence with the words
        // behind it, or is thrown away when there is none.
        if (word == PI_EV_LINE_BREAK) {
            paste_line_break();
            break;
        }
        if (word == PI_EV_PASTE_CLOSE) {
            pi_paste_end();
            break;
        }
    }
    return consumed;
}

} // extern "C"
