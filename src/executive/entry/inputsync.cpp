/*
 * inputsync.cpp - the data-entry loop's synchronisation between keys: the
 * exit processing of every level the cursor left and the entry processing
 * of every level it reached, the mode that can take the cursor, and the
 * key handler chosen for the widget under the cursor.
 */
#include "inputsync.h"

#include <cstring>
#include <initializer_list>

#include "cardjoin.h"
#include "entrycells.h"
#include "entryexit.h"
#include "fieldval.h"
#include "submenus.h"
#include "exitstep.h"
#include "keyedit.h"
#include "korv/wsrequests.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/gridservices.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/mouse.h"
#include "korv/executive/zoom.h"
#include "korv/executive/keys.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "keyroute.h"
#include "navigate.h"

namespace {

enum : uint32_t { SF_NO_EDIT_CURSOR = 0x800 };
// The requests run from 0 to 3 without a gap, which the range test in sm_mnutogl depends on.
enum { MENU_REQUEST_ASK = 0, MENU_REQUEST_MENU = 1, MENU_REQUEST_FIELDS = 2, MENU_REQUEST_TOGGLE = 3 };
enum { ANSWER_MENU = 1, ANSWER_FIELDS = 2 };
enum { FB1_WRAP = 0x40 };
/* Passes of one synchronisation before the levels are taken as entered:
   processing that keeps answering "again" must not hold the loop. */
enum { SYNC_PASS_LIMIT = 256 };

SCREEN_REC *current() { return model().current_screen; }

// A null element is accepted, so callers can pass the screen's cur_field without testing it.
void mark(FIELD_REC *e)
{
    if (e)
        field_mark_changed(e);
}

/* The status line follows the field the cursor entered. */
void status_refresh() { msg_line_compose(); }

int submenu_flag() { return menu_key_state().submenu_flag; }

// The list is kept and only its enabled bit changes. Null is accepted because the lists in
// INPUT_STATE start as null.
void tables_enable(KEY_LIST *list, bool on)
{
    if (list)
        list->flags = on ? (list->flags | KL_ENABLED) : (list->flags & ~KL_ENABLED);
}

// All six levels must agree. Grid and card are compared by address, so both positions must refer
// to the same screen's objects.
bool cursor_matches(const CURSOR_POS &a, const CURSOR_POS &b)
{
    return a.field == b.field && a.occurrence == b.occurrence && a.group == b.group && a.grid == b.grid &&
           a.grid_row == b.grid_row && a.card == b.card;
}

/* The handler, cursor offset and edit-cursor state for the widget under the cursor. */
struct HandlerChoice {
    WidgetKeys handler;
    // Kept one higher than the real offset, so that 1 means the start of the field and 0 can mean
    // no move.
    int offset;   /* 0 leaves the cursor */
    bool no_edit; /* the widget takes no typed text */
    KEY_LIST *table;
};

// The element must have a widget. The choice depends on the screen's mode as well as the widget
// type, so it has to be made again after a mode change.
HandlerChoice handler_for(SCREEN_REC *s, FIELD_REC *e)
{
    INPUT_STATE &st = input_state();
    WIDGET_REC *w = e->widget;
    GROUP_MEMBER *member = widget_group_member(w);
    bool wrap = (e->flags[1] & FB1_WRAP) != 0;
    switch (w->widget_type) {
    case 0:
        if (s->flags & SF_MENU_MODE)
            return {WidgetKeys::menu_mode, 1, true, nullptr};
        // Outside menu mode a group member is toggled rather than typed into. The edit cursor
        // stays on only when the group has both the GP_CKBOX flag and a CKBOX edit.
        if (member) {
            bool boxes = (member->group->group_flags & GP_CKBOX) && edit_find(obj_ext_chain(member->group), CKBOX);
            return {WidgetKeys::toggle_list, 1, !boxes, nullptr};
        }
        // A type 0 widget that is neither in menu mode nor in a group is ordinary text and takes
        // the choice at the end.
        break;
    case 4: return {WidgetKeys::menu_mode, 1, true, nullptr};
    case 5: return {WidgetKeys::toggle_list, 1, true, nullptr};
    case 6:
    case 7: return {WidgetKeys::toggle_list, 1, false, nullptr};
    case 8: return {WidgetKeys::combo, 1, false, st.optionmenu};
    case 9: {
        WidgetKeys h = member || (w->ext_bits & EXT_BITS_WIDGET_OPTION) ? WidgetKeys::toggle_list : WidgetKeys::menu_mode;
        SHIFT_INFO *sh = widget_shift(w);
        // cursor_after_entry subtracts 1 again: a shift offset of 5 is stored as 6 and puts the
        // cursor at offset 5. Without shift information the cursor goes to offset 0.
        return {h, sh ? sh->offset + 1 : 1, true, nullptr};
    }
    case 10:
    case 11: return {WidgetKeys::scale, 1, false, nullptr};
    // Same handler and key table as type 8, but offset 0 leaves the cursor where the entry put it.
    case 12: return {WidgetKeys::combo, 0, false, st.optionmenu};
    case 13:
    case 15:
    case 20: return {WidgetKeys::none, 1, true, nullptr};
    default: break;
    }
    return {wrap ? WidgetKeys::wordwrap : WidgetKeys::text, 0, false, wrap ? st.wordwrap : nullptr};
}

/* The watched screen is still there: current (or, without form-change,
   further down the display list). */
bool watched_present(SCREEN_REC *s, int watched, int form_change)
{
    // A watched id of 0 means that no screen is being watched.
    if (!watched || watched == s->screen_id)
        return true;
    if (form_change)
        return false;
    for (SCREEN_REC *b = s->below; b; b = b->below)
        if (b->screen_id == watched)
            return true;
    return false;
}

/* Step 4 of a synchronisation: a mode in which some field can take the cursor. */
void mode_decide(SCREEN_REC *s, int &f)
{
    // f is the caller's variable and says whether mode_start_field may move the cursor. Starting
    // at 0, the first round only tests the cursor's field in both modes and toggles back; the
    // second round searches in both. Starting at 1, one round searches both modes. If nothing is
    // found, the screen ends in fields mode. A raised f stays raised for the caller's later
    // passes.
    INPUT_STATE &st = input_state();
    int bit = (s->flags & SF_MENU_MODE) ? MS_MENU : MS_FIELDS;
    // MS_UNDECIDED equals neither mode, so a newly seen screen always goes through the rounds
    // below.
    if (bit == st.menu_state)
        return;
    for (int round = 0; round < 2; ++round) {
        if (mode_start_field(f))
            break;
        sm_mnutogl(MENU_REQUEST_TOGGLE);
        if (mode_start_field(f))
            break;
        if (f == 1) {
            sm_mnutogl(MENU_REQUEST_FIELDS);
            break;
        }
        sm_mnutogl(MENU_REQUEST_TOGGLE);
        f = 1;
    }
    // The current screen is read again after the calls above. If there is none, menu_state keeps
    // its old value.
    s = current();
    if (s)
        st.menu_state = (s->flags & SF_MENU_MODE) ? MS_MENU : MS_FIELDS;
}

void arrows_set_edit_cursor(SCREEN_REC *s)
{
    // Both arrow options must be nonzero; otherwise the flag is cleared, so a setting from an
    // earlier field does not linger.
    if (option_value(IN_VARROW) && option_value(IN_HARROW))
        s->flags |= SF_NO_EDIT_CURSOR;
    else
        s->flags &= ~SF_NO_EDIT_CURSOR;
}

/* The cursor put where a handler or IN_RESET wants it after an entry. */
void cursor_after_entry(FIELD_REC *e, int offset)
{
    INPUT_STATE &st = input_state();
    // An offset from the handler choice wins over IN_RESET.
    if (offset > 0) {
        sm_off_gofield(e->field_no, offset - 1);
        return;
    }
    // IN_RESET applies only while the whole text counts as selected, and never to a word-wrap
    // field.
    if (!st.whole_selected || (e->flags[1] & FB1_WRAP))
        return;
    int reset = option_value(IN_RESET);
    if (reset == OK_RESET)
        sm_off_gofield(e->field_no, 0);
    else if (reset == OK_TO_END)
        cursor_at_entry(e);
}

} // namespace

void cursor_position_read()
{
    // The position starts zeroed, so without an element and widget under the cursor every level
    // reads as none. That makes a synchronisation leave whatever was entered.
    INPUT_STATE &st = input_state();
    SCREEN_REC *s = current();
    CURSOR_POS p{};
    FIELD_REC *e = s ? s->cur_field : nullptr;
    if (e && e->widget) {
        WIDGET_REC *w = e->widget;
        p.field = e->field_no;
        p.occurrence = element_occurrence(e);
        p.group = s->cur_group ? s->cur_group->group_no : 0;
        p.grid = grid_holding(w);
        p.grid_row = p.grid ? p.occurrence : 0;
        // Inside a grid the card is looked up from the grid box, not from the widget itself.
        p.card = p.grid ? card_holding(p.grid) : card_of_widget(w);
    }
    st.cursor = p;
}

extern "C" int sm_mnutogl(int request)
{
    // Answers the mode held before the call, 1 for menu or 2 for fields, and -1 without a screen
    // or with a request out of range. Request 0 only asks. In fields mode, request 3 makes want
    // true, flips the flag and returns 2.
    SCREEN_REC *s = current();
    if (!s || request < MENU_REQUEST_ASK || request > MENU_REQUEST_TOGGLE)
        return -1;
    bool menu = (s->flags & SF_MENU_MODE) != 0;
    int previous = menu ? ANSWER_MENU : ANSWER_FIELDS;
    bool want = request == MENU_REQUEST_ASK ? menu : request == MENU_REQUEST_MENU ? true
                                                : request == MENU_REQUEST_FIELDS ? false
                                                                                 : !menu;
    if (want != menu) {
        s->flags ^= SF_MENU_MODE;
        mark(s->cur_field);
    }
    return previous;
}

int mode_start_field(int search)
{
    SCREEN_REC *s = current();
    if (!s)
        return 0;
    // A screen without fields has nothing a menu could select, so it is put in fields mode and
    // accepted at once.
    if (s->field_count <= 0) {
        s->flags &= ~SF_MENU_MODE;
        return 1;
    }
    bool menu = (s->flags & SF_MENU_MODE) != 0;
    // The test of the field already under the cursor carries NV_TPROTECT_NEEDS_E in fields mode;
    // the search for another field does not.
    int test = menu ? NV_MENU | NV_OCCURRENCES : NV_OCCURRENCES | NV_TPROTECT_NEEDS_E;
    int find = menu ? NV_MENU | NV_OCCURRENCES : NV_OCCURRENCES;
    // Field numbers start at 1 but field_enterable takes an index from 0, hence the minus 1.
    if (FIELD_REC *e = cursor_element())
        if (field_enterable(e->field_no - 1, 0, test) == 1)
            return 1;
    if (!search)
        return 0;
    int occ = 0;
    // Starting at index -1 lets the search begin with the first field. The index found is turned
    // back into a field number by adding 1.
    int found = field_search_enterable(-1, &occ, find, SEARCH_FORWARD);
    if (found >= 0) {
        sm_o_gofield(found + 1, occ);
        return 1;
    }
    // A submenu window is accepted even when the search fails, with the cursor on field 1.
    if (s->flags & SF_SUBMENU_WINDOW) {
        sm_gofield(1);
        return 1;
    }
    return 0;
}

int input_position_sync(int watched, int form_change)
{
    INPUT_STATE &st = input_state();
    SCREEN_REC *s = current();
    if (!s)
        return -1;
    cursor_position_read();
    int menu_bit = (s->flags & SF_MENU_MODE) ? MS_MENU : MS_FIELDS;
    // The quick way out between keys: screen, mode, all entered levels and the submenu flag are as
    // the last synchronisation left them. A new kind of state that should trigger processing must
    // be added to this test.
    if (s->screen_id == st.window_id && s->cur_field && menu_bit == st.menu_state &&
        cursor_matches(screen_entered(s), st.cursor) && submenu_flag() == st.submenu_flag)
        return 0;
    bool entered_field = false, suspended = false, suspend_tried = false;
    // On the first synchronisation the cursor's own field is tried in both modes before any search
    // may move it.
    int f = st.window_id == 0 ? 0 : 1;
    // Takes back the zoom suspension at most once. Every way out of the loop has to pass through
    // it, and a repeated call does nothing.
    auto resume = [&] {
        if (suspended)
            zoom_resume();
        suspended = false;
    };
    // Most steps handle one level and start a new pass, because the processing may move the cursor
    // or change the screen. Levels are left from the inside out (field, grid row, group, grid,
    // card) and entered from the outside in (card, grid, group, grid row, field).
    for (int pass = 0;; ++pass) {
        s = current();
        if (!s) {
            resume();
            return -1;
        }
        if (s->screen_id != st.window_id) {
            st.window_id = s->screen_id;
            st.menu_state = MS_UNDECIDED;
        }
        if (!watched_present(s, watched, form_change)) {
            resume();
            return -1;
        }
        // Suspension is tried once per call, and only a successful one is remembered for resuming.
        if (!suspend_tried) {
            suspend_tried = true;
            suspended = zoom_suspend() != 0;
        }
        mode_decide(s, f);
        s = current();
        if (!s) {
            resume();
            return -1;
        }
        // Read after the mode decision, which may have moved the cursor.
        cursor_position_read();
        const CURSOR_POS cur = st.cursor;
        CURSOR_POS ent = screen_entered(s);
        int context = st.exit_context;
        // Making both positions equal leaves the exit and entry steps below nothing to do, so this
        // pass goes on to choose a handler.
        if (pass >= SYNC_PASS_LIMIT) {
            screen_entered_set(s, cur);
            ent = cur;
        }
        if (ent.field && (ent.field != cur.field || ent.occurrence != cur.occurrence)) {
            // Two elements of a word-wrap field can share one widget. Moving between them stays in
            // the same text, so the new position is recorded without exit processing, unless
            // WW_COMPATIBLE is 1.
            FIELD_REC *left = ent.field <= s->field_count ? s->fields[ent.field - 1] : nullptr;
            if (s->cur_field && option_value(WW_COMPATIBLE) != 1 && left && left->widget == s->cur_field->widget &&
                (left->flags[1] & FB1_WRAP)) {
                ent.field = cur.field;
                ent.occurrence = cur.occurrence;
                screen_entered_set(s, ent);
            } else {
                // Unlike the grid row and grid, the entered field is not cleared here; the next
                // pass reads the levels again after the exit step.
                field_exit_step(K_OTHER, 0);
                continue;
            }
        }
        // The grid is compared too, since row 2 of one grid is not row 2 of another.
        if (ent.grid_row && (ent.grid_row != cur.grid_row || ent.grid != cur.grid)) {
            grid_row_exit_run(context);
            // The levels are read again before one is cleared, so that changes made by the exit
            // processing are kept. If another screen is now current, nothing is written to this
            // one.
            if (current() == s) {
                ent = screen_entered(s);
                ent.grid_row = 0;
                screen_entered_set(s, ent);
            }
            continue;
        }
        if (ent.group && ent.group != cur.group) {
            group_exit_step(context, 0);
            continue;
        }
        if (ent.grid && ent.grid != cur.grid) {
            grid_exit_run(context, 0);
            if (current() == s) {
                ent = screen_entered(s);
                ent.grid = nullptr;
                screen_entered_set(s, ent);
            }
            continue;
        }
        if (ent.card && ent.card != cur.card) {
            int again = card_path_leave(cur.card);
            // Cleared before a possible new pass, or the same card would be left twice.
            ent.card = nullptr;
            screen_entered_set(s, ent);
            if (again)
                continue;
        }
        if (pass < SYNC_PASS_LIMIT && screen_deck_events(s, context))
            continue;
        // With no field there is nothing to enter. The default handler takes the keys, and the
        // exit steps above have had their turn first.
        if (!s->cur_field) {
            resume();
            st.handler = WidgetKeys::defaults;
            arrows_set_edit_cursor(s);
            status_refresh();
            return 0;
        }
        if (cur.card && cur.card != ent.card) {
            int again = card_path_enter(cur.card);
            ent.card = cur.card;
            screen_entered_set(s, ent);
            if (again)
                continue;
        }
        if (cur.grid && cur.grid != ent.grid) {
            // A negative answer leaves the level unrecorded, so the next pass tries the entry
            // again unless the cursor has moved elsewhere.
            if (grid_entry_run(context) >= 0 && current() == s) {
                ent = screen_entered(s);
                ent.grid = cur.grid;
                screen_entered_set(s, ent);
            }
            continue;
        }
        if (cur.group && cur.group != ent.group) {
            if (group_entry_run(context) >= 0 && current() == s) {
                ent = screen_entered(s);
                ent.group = cur.group;
                screen_entered_set(s, ent);
            }
            continue;
        }
        if (cur.grid_row && cur.grid_row != ent.grid_row) {
            if (grid_row_entry_run(context) >= 0 && current() == s) {
                ent = screen_entered(s);
                ent.grid_row = cur.grid_row;
                screen_entered_set(s, ent);
            }
            continue;
        }
        if (cur.field != ent.field || cur.occurrence != ent.occurrence) {
            // Set before the entry processing, which can therefore still change it.
            // cursor_after_entry and the status refresh look at it on a later pass.
            st.whole_selected = 1;
            field_entry_run(context);
            entered_field = true;
            if (current() == s) {
                ent = screen_entered(s);
                ent.field = cur.field;
                ent.occurrence = cur.occurrence;
                screen_entered_set(s, ent);
            }
            continue;
        }
        FIELD_REC *e = s->cur_field;
        // With both arrow options on, the mode follows the field: an ordinary field outside a
        // submenu window gives fields mode, an edit-protected menu field gives menu mode, and
        // other cases keep the mode.
        if (option_value(IN_VARROW) && option_value(IN_HARROW)) {
            bool menu_field = (e->flags[1] & FB1_MENU) != 0;
            if (!menu_field && !(s->flags & SF_SUBMENU_WINDOW))
                s->flags &= ~SF_MENU_MODE;
            else if (menu_field && (e->flags[2] & EPROTECT))
                s->flags |= SF_MENU_MODE;
        }
        st.menu_state = (s->flags & SF_MENU_MODE) ? MS_MENU : MS_FIELDS;
        // Both lists go off first, so that of these two only the chosen handler's list is on
        // afterwards.
        tables_enable(st.wordwrap, false);
        tables_enable(st.optionmenu, false);
        s->flags &= ~SF_NO_EDIT_CURSOR;
        HandlerChoice choice = handler_for(s, e);
        st.handler = choice.handler;
        if (choice.no_edit)
            s->flags |= SF_NO_EDIT_CURSOR;
        tables_enable(choice.table, true);
        cursor_after_entry(e, choice.offset);
        st.protection = occurrence_protection(e->field_no, element_occurrence(e));
        mark(e);
        if (st.whole_selected)
            status_refresh();
        resume();
        // An answer of 1 from submenu_open calls for another pass, which reads the screen and
        // cursor afresh.
        if ((s->flags & SF_MENU_MODE) && submenu_flag() == 0 && submenu_open() == 1)
            continue;
        break;
    }
    // Only a field entered during this call and not yet validated gets its automatic key. The key
    // is pushed back to be read next, and item selection goes before help when both edits exist.
    if (entered_field && s->cur_field && !(s->cur_field->flags[0] & FB0_VALIDED)) {
        EXT_BLOCK **chain = obj_ext_chain(s->cur_field->widget);
        if (edit_find(chain, HARDITM))
            sm_ungetkey(HARD_ITSEL);
        else if (edit_find(chain, HARDHLP))
            sm_ungetkey(HARD_HELP);
    }
    st.submenu_flag = submenu_flag();
    return 1;
}

int key_route_byte(int key)
{
    // A negative split means there are no modifiers to remove, and the key is looked up as it is.
    int split = key_modifier_split(key);
    if (split >= 0) {
        bool fkey = (split & QK_FKEY) != 0;
        int alt = fkey ? QK_ALT_2 : QK_ALT_1;
        int shift = fkey ? QK_SHFT_2 : QK_SHFT_1;
        // SHIFT is dropped only together with ALT; a key with SHIFT alone keeps its own routing.
        // Function keys use the second pair of modifier bits.
        if (split & alt)
            split &= ~(alt | shift);
        key = key_modifier_join(split);
    }
    if (key >= 0 && key < ROUTE_KEYS)
        return key_routing(key);
    // Reached only by keys outside the routing table. These three are executed, and any other such
    // key is returned to the caller.
    if (key == HARD_HELP || key == HARD_ITSEL || key == ACTIVATE)
        return EXECUTE;
    return RETURN;
}
