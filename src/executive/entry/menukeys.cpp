/*
 * menukeys.cpp - key handlers of widgets that are chosen rather than typed
 * into: menu items and push buttons, selection widgets, scales, and the
 * rules tried before every widget handler (default and cancel button, tab
 * cards); submenus and the character-mode system menu.
 */
#include "menukeys.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "actions.h"
#include "cardjoin.h"
#include "korv/model/containers.h"
#include "entrycells.h"
#include "korv/executive/charmenu.h"
#include "entryexit.h"
#include "fieldval.h"
#include "inputsync.h"
#include "keyedit.h"
#include "korv/display.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/dragsel.h"
#include "korv/executive/exec.h"
#include "korv/executive/fieldforms.h"
#include "korv/executive/scale.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/addin.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "navigate.h"
#include "selgroup.h"
#include "valstate.h"

namespace {

// Turns keys on menus, buttons, lists, scales and tab cards into a returned key, a selection, a
// new value or a cursor move. Activation comes together in item_activate, which rewrites the
// event's key and answers KH_RETURN; buttons reach it after validation, menu items after the field
// exit. Exits, validation and range selection can run other code, so several handlers compare the
// current screen or cursor with what they saved before going on. Submenu depth, the submenu flag
// and the disabled system menu items live in menu_key_state(), which system_menu_run empties of
// items before and after its own key loop.
enum { RETURN_KEY_EDIT = 39, SUBMENU_EDIT = 41, ACCEL_NONE = 255, CARDS_MAX = 64, TEXT_MAX = 256 };
/* A viewport edge that is not set. */
enum { VP_NONE = 255 };
enum { WT_PLAIN = 0, WT_PUSH = 4, WT_SCALE_H = 10, WT_SCALE_V = 11, WT_LIST = 9, WT_CARD = 15 };
enum : uint32_t { SF_SYSTEM_MENU = 0x1000,
                  SF_FIXED_SIZE = 0x10000 };
enum { OP_SUBMENU = 60, OK_MANUAL = 1, QOR5_COMPAT = 81, GP_AUTOTAB = 8, FB1_NOTAB = 0x20 };
enum { JV_ITEM = 13, CONTEXT_RANGE = 1029, MODAL_SYSTEM_MENU = 4 };

SCREEN_REC *current() { return model().current_screen; }
bool menu_mode() { return screen_menu_mode(); }

FIELD_REC *element_of(SCREEN_REC *s, int field)
{
    // Field numbers start at 1 and the array at 0; 0 or a number past field_count gives null.
    return s && field >= 1 && field <= s->field_count ? s->fields[field - 1] : nullptr;
}

const edit_item *edit_of(WIDGET_REC *w, int type) { return w ? edit_find(obj_ext_chain(w), type) : nullptr; }

/* The element showing an occurrence of a widget, or its first element. */
FIELD_REC *shown_element(WIDGET_REC *w, int occurrence)
{
    for (int k = 0; k < w->elem_count; ++k)
        if (elem_occurrence(&w->elements[k]) == occurrence)
            return &w->elements[k];
    return &w->elements[0];
}

} // namespace

// Returns 0 when the occurrence has a control string and 1 when not. The QCTL binding is set in
// both cases, to null without a string, so each call replaces the previous item's binding.
int item_control_string(WIDGET_REC *w, int occurrence)
{
    char text[TEXT_MAX] = {};
    OCC_PROP_STORE *store = ext_block_find_keyed(w, PR_CONTROL_STRING);
    bool has = store && scroll_get_trimmed(store, occurrence, text) >= 0 && text[0];
    exec_service(EXEC_BIND_QCTL, has ? text : nullptr);
    return has ? 0 : 1;
}

// Decides which key the chosen item returns, the first rule that applies winning: the Java event,
// a disabled item, a control string, a return-key edit, and last the first nonblank character
// shown. The order matters, since a disabled item must not get as far as binding its control
// string.
int item_activate(FIELD_REC *e, int occurrence, KEY_EVENT *ev)
{
    SCREEN_REC *s = current();
    WIDGET_REC *w = e->widget;
    if (auto java = validation_state().cells.java_event) {
        FIELD_REC *before = s ? s->cur_field : nullptr;
        int r = java(JV_ITEM, e, e->field_no, ev->key, 0);
        // The event counts as having dealt with the item if it answers nonzero or if it moved to
        // another screen or field; key 0 is then returned, so no item key follows.
        if (r != 0 || current() != s || (s && s->cur_field != before)) {
            ev->key = 0;
            return KH_RETURN;
        }
    }
    MenuKeyState &mk = menu_key_state();
    if (std::find(mk.disabled.begin(), mk.disabled.end(), w) != mk.disabled.end()) {
        ev->key = EXIT;
        return KH_RETURN;
    }
    if (item_control_string(w, occurrence) == 0) {
        ev->key = QCTL;
        return KH_RETURN;
    }
    // The length byte must cover bytes 2 and 3, which hold the key with its high byte first: 1 and
    // 13 give 256 + 13 = 269.
    if (const edit_item *rk = edit_of(w, RETURN_KEY_EDIT); rk && rk[0] >= 4) {
        ev->key = (rk[2] << 8) | rk[3];
        return KH_RETURN;
    }
    // Blanks in front are skipped, so "  Open" returns 'O'. An item that is entirely blank is left
    // unhandled for the caller to decide.
    FIELD_REC *shown = shown_element(w, occurrence);
    for (int i = 0; shown->text && i < w->elem_length && shown->text[i]; ++i)
        if (shown->text[i] != ' ') {
            ev->key = static_cast<unsigned char>(shown->text[i]);
            return KH_RETURN;
        }
    return KH_NOT_HANDLED;
}

// The occurrence is validated first, and if that fails the key is dropped without the button
// taking effect.
int button_activate(FIELD_REC *e, int occurrence, KEY_EVENT *ev)
{
    if (field_occ_validate(e->field_no, occurrence, K_OTHER) < 0)
        return KH_DROP;
    return item_activate(e, occurrence, ev);
}

// Lets a key press a button the cursor need not be on. Field 0 means that the screen names no such
// button, and occurrence 0 stands for the occurrence its element shows. A button protected by
// TPROTECT is passed over, so the key goes on to the other handlers.
static int button_rule(KEY_EVENT *ev, int key, int field, int occurrence, bool not_from_button)
{
    SCREEN_REC *s = current();
    if (!s || ev->key != key || !field)
        return KH_NOT_HANDLED;
    FIELD_REC *b = element_of(s, field);
    if (!b)
        return KH_NOT_HANDLED;
    int occ = occurrence ? occurrence : elem_occurrence(b);
    if (occurrence_protection(widget_fldno(b->widget), occ) & TPROTECT)
        return KH_NOT_HANDLED;
    // On a push button NL belongs to that button, so the default button stands back. The cancel
    // button makes no such exception for EXIT.
    if (not_from_button && s->cur_field && s->cur_field->widget->widget_type == WT_PUSH)
        return KH_NOT_HANDLED;
    return button_activate(b, occ, ev);
}

int key_default_button(KEY_EVENT *ev)
{
    SCREEN_REC *s = current();
    return s ? button_rule(ev, NL, s->default_button, s->default_button_occ, true) : KH_NOT_HANDLED;
}

int key_cancel_button(KEY_EVENT *ev)
{
    SCREEN_REC *s = current();
    return s ? button_rule(ev, EXIT, s->cancel_button, s->cancel_button_occ, false) : KH_NOT_HANDLED;
}

// Returns 1 when the arrow is used up and 0 when it should go on to ordinary movement. The action
// depends on submenu depth: at depth 0 only DARR acts, deeper RARR opens the next level, and LARR
// closes.
int menu_arrow_key(int key)
{
    if (!menu_mode())
        return 0;
    MenuKeyState &mk = menu_key_state();
    int depth = mk.depth;
    enum { NONE, OPEN, CLOSE_ALL, CLOSE_THIS, CLOSE_ON_FIRST } action = NONE;
    switch (key) {
    case LARR: action = depth == 0 ? NONE : depth == 1 ? CLOSE_ALL : CLOSE_THIS; break;
    case RARR: action = depth == 0 ? NONE : OPEN; break;
    case DARR: action = depth == 0 ? OPEN : NONE; break;
    case UARR: action = depth == 1 ? CLOSE_ON_FIRST : NONE; break;
    default: break;
    }
    switch (action) {
    case NONE: return 0;
    case OPEN:
        // If no submenu opens from the item, those already open are closed and the arrow goes on
        // as a plain movement.
        if (!submenu_open()) {
            submenus_close_all();
            mk.submenu_flag = 0;
            return 0;
        }
        break;
    case CLOSE_ON_FIRST: {
        // Up leaves the first-level submenu only from field 1 and only with the manual submenu
        // option; elsewhere it just moves between items.
        FIELD_REC *e = cursor_element();
        if (!e || e->field_no != 1 || option_value(OP_SUBMENU) != OK_MANUAL)
            return 0;
        submenus_close_all();
        break;
    }
    case CLOSE_ALL:
        // Leaving the first level closes the submenus but still answers 0, so the same LARR can go
        // on to move the cursor.
        submenus_close_all();
        mk.submenu_flag = 0;
        return 0;
    case CLOSE_THIS: {
        // Only the innermost window closes, so the depth drops by one, from 3 to 2 for example.
        SCREEN_REC *s = current();
        if (s && (s->flags & SF_SUBMENU_WINDOW)) {
            sm_close_window();
            --mk.depth;
        }
        break;
    }
    }
    mk.submenu_flag = 1;
    return 1;
}

int key_menu_mode(KEY_EVENT *ev)
{
    SCREEN_REC *s = current();
    FIELD_REC *e = cursor_element();
    if (!s || !e)
        return KH_NOT_HANDLED;
    WIDGET_REC *w = e->widget;
    int type = w->widget_type;
    int key = ev->key;
    bool list_or_button = type == WT_LIST || type == WT_PUSH;
    int menu_bit = menu_mode() ? NV_MENU : 0;
    // On lists and buttons the space bar chooses; on other widgets it moves to the next item. The
    // key's routing bits are masked off so that only its movement flags reach tab_forward.
    if (key == ' ' && !list_or_button) {
        tab_forward((key_route_byte(' ') & ~KEY_ROUTE_BITS) | menu_bit);
        return KH_HANDLED;
    }
    if (key == XMIT || key == NL || key == ACTIVATE || key == ' ') {
        if (type == WT_PLAIN && !(e->flags[1] & FB1_MENU))
            return KH_NOT_HANDLED;
        // An item with a submenu returns no key of its own: the flag is cleared, menu_state is set
        // to undecided and the key is dropped.
        if (edit_of(w, SUBMENU_EDIT)) {
            menu_key_state().submenu_flag = 0;
            input_state().menu_state = MS_UNDECIDED;
            return KH_DROP;
        }
        if (field_exit_check(K_OTHER) < 0)
            return KH_DROP;
        // The field exit may have opened or closed a screen; s and e would then no longer describe
        // what the user sees, so nothing is activated.
        if (current() != s)
            return KH_DROP;
        // If the exit moved the cursor off the item, the widget's first element stands in for it.
        FIELD_REC *item = s->cur_field == e ? e : &w->elements[0];
        int r = item_activate(item, elem_occurrence(item), ev);
        if (r != KH_NOT_HANDLED)
            return r;
        // In the system menu an item without any key still has to end the menu, so EXIT is
        // returned, which its key loop treats as leaving.
        if (s->flags & SF_SYSTEM_MENU) {
            ev->key = EXIT;
            return KH_RETURN;
        }
        return KH_DROP;
    }
    if (key == BKSP) {
        backtab_core((key_route_byte(BKSP) & ~KEY_ROUTE_BITS) | menu_bit);
        return KH_HANDLED;
    }
    if (key == LARR || key == RARR || key == DARR || key == UARR)
        return menu_arrow_key(key) ? KH_HANDLED : KH_NOT_HANDLED;
    return KH_NOT_HANDLED;
}

namespace {
/* A list box in a check group takes ranges from its keys as from a drag. */
bool range_list(WIDGET_REC *w) { return w->widget_type == WT_LIST && field_selection_kind(w) == SEL_ANY; }
bool radio_list(WIDGET_REC *w) { return w->widget_type == WT_LIST && field_selection_kind(w) == SEL_EXACTLY_ONE; }

/* A range applied at the cursor's item and the list validated as on exit;
   the handler's answer when that did not go through. */
int range_at_cursor(SCREEN_REC *s, FIELD_REC *e, int how)
{
    GROUP_REC *group = s->cur_group;
    drag_selection_begin(e, DRAG_REMEMBER | DRAG_APPLY | DRAG_REPAINT | how);
    // Applying the range may run code that changes screen, cursor or group, and then the exit
    // check would validate the wrong field.
    if (current() != s || cursor_element() != e || s->cur_group != group)
        return KH_DROP;
    return field_exit_check(CONTEXT_RANGE) < 0 ? KH_DROP : KH_HANDLED;
}

/* The page keys inside a check list: a page towards the first occurrence
   or the last that holds data, or to either end. */
int check_list_page(int key)
{
    FIELD_REC *e = cursor_element();
    if (!e)
        return -1;
    WIDGET_REC *w = e->widget;
    ARRAY_INFO *info = widget_array(w);
    int field = w->elements[0].field_no;
    int last = std::max(sm_num_occurs(field), 1);
    int now = element_occurrence(e);
    // Without a scroll increment a page in an array is one less than the elements shown, and at
    // least 1. Showing 5 from occurrence 7 of 9, a page is 4: EXTPU goes to 3, and EXTPD stops at
    // 9 instead of 11.
    int page = info && info->scroll_increment ? info->scroll_increment : std::max(w->elem_count - (info ? 1 : 0), 1);
    int target = now;
    switch (key) {
    case EXTPU: target = std::max(now - page, 1); break;
    case EXTPD: target = std::min(now + page, last); break;
    case EXTFB: target = 1; break;
    case EXTFE: target = last; break;
    default: return -1;
    }
    if (target == now)
        return -1;
    int column = w->cursor_offset;
    if (sm_o_off_gofield(field, target, column) < 0)
        return -1;
    FIELD_REC *at = cursor_element();
    // Success is judged by where the cursor really is: still in this widget and on another
    // occurrence. Otherwise -1 lets list_move_key refuse the key.
    return at && at->widget == w && element_occurrence(at) != now ? 0 : -1;
}

/* Arrows and extend keys on a list in a selection group: the cursor moves
   to another item, which is chosen (radio group) or starts or ends a range
   (check group). */
int list_move_key(KEY_EVENT *ev, SCREEN_REC *s, FIELD_REC *e)
{
    WIDGET_REC *w = e->widget;
    int key = ev->key;
    bool arrow = key == DARR || key == UARR;
    bool extend = key == EXTD || key == EXTU || key == EXTPU || key == EXTPD || key == EXTFB || key == EXTFE;
    // Arrows choose as they move only in a radio list, or in a check list outside add mode. In add
    // mode they are left to ordinary movement, so the ranges already chosen stay as they are.
    if (arrow && !(radio_list(w) || (range_list(w) && !add_mode())))
        return KH_NOT_HANDLED;
    if (extend && !range_list(w))
        return KH_NOT_HANDLED;
    if (!arrow && !extend)
        return KH_NOT_HANDLED;
    int before = element_occurrence(e);
    int moved = key == DARR || key == UARR || key == EXTD || key == EXTU ? vertical_move(key, key_nav_flags(key) & ~NV_MENU)
                                                                        : check_list_page(key);
    FIELD_REC *at = cursor_element();
    // Nothing is chosen if the cursor left the list or did not move. An arrow is then simply
    // finished, while an extend key that failed to move is refused.
    bool same_list = current() == s && at && at->widget == w && element_occurrence(at) != before;
    if (!same_list)
        return extend && moved < 0 ? KH_REFUSE : KH_HANDLED;
    // The recorded input position has to catch up with the new item before anything is selected
    // there; if this fails or moves the cursor again, the key is dropped.
    if (input_position_sync(0, 0) < 0 || current() != s || cursor_element() != at)
        return KH_DROP;
    if (radio_list(w)) {
        if (field_select_item(at->field_no, 0) < 0)
            return KH_DROP;
        return field_exit_check(K_ARROW) < 0 ? KH_DROP : KH_HANDLED;
    }
    return range_at_cursor(s, at, extend ? DRAG_EXTEND : DRAG_NEW_RANGE);
}
} // namespace

int key_toggle_list(KEY_EVENT *ev)
{
    SCREEN_REC *s = current();
    FIELD_REC *e = cursor_element();
    if (!s || !e)
        return KH_NOT_HANDLED;
    WIDGET_REC *w = e->widget;
    GROUP_MEMBER *m = widget_group_member(w);
    int key = ev->key;
    // In this compatibility mode the space bar moves on without choosing.
    if (key == ' ' && option_value(QOR5_COMPAT) == 1)
        return field_advance(ev, 0);
    if (key == ' ' || key == NL || key == ACTIVATE || (key == EXT && range_list(w))) {
        if (range_list(w)) {
            // EXT stretches the range already begun; the other keys add a range in add mode and
            // start a new one outside it.
            int how = key == EXT ? DRAG_EXTEND : add_mode() ? DRAG_ADD_RANGE : DRAG_NEW_RANGE;
            if (int r = range_at_cursor(s, e, how); r != KH_HANDLED)
                return r;
        } else {
            if (field_select_item(e->field_no, 0) < 0)
                return KH_NOT_HANDLED;
            if (field_exit_check(K_OTHER) < 0)
                return KH_DROP;
        }
        // A group's own autotab flag decides for its members; only a widget outside a group is
        // judged by its field's FB1_NOTAB bit.
        bool stays = m ? !(m->group->group_flags & GP_AUTOTAB) : (e->flags[1] & FB1_NOTAB) != 0;
        if (stays)
            return KH_HANDLED;
        // A space still in the event would reach field_advance as a character, so it is given NL
        // to move by.
        if (key < 256)
            ev->key = NL;
        return field_advance(ev, 0);
    }
    if (key == EXT)
        return KH_REFUSE;
    if (int r = list_move_key(ev, s, e); r != KH_NOT_HANDLED)
        return r;
    if (key == BKSP || key == TAB)
        return field_advance(ev, 0);
    if (key == FERA) {
        if (m && field_selection_kind(w) == SEL_EXACTLY_ONE)
            return KH_REFUSE;
        // field_select_item is the same call the space bar uses, so it is made only on a selected
        // item; on an unselected one an erase would select it.
        if (field_selected_bit_op(e->field_no, 0, BIT_TST) != 1)
            return KH_HANDLED;
        if (field_select_item(e->field_no, 0) < 0)
            return KH_HANDLED;
        field_exit_check(K_OTHER);
        return KH_HANDLED;
    }
    if (key == LARR || key == RARR) {
        // A list that can shift keeps its left and right arrows for shifting.
        if (w->widget_type == WT_LIST && widget_shift(w))
            return KH_NOT_HANDLED;
        // The arrows borrow the movement of BKSP and space. The real key is put back afterwards so
        // that the caller does not see the substitute.
        ev->key = key == LARR ? static_cast<int>(BKSP) : static_cast<int>(' ');
        int r = field_advance(ev, 0);
        ev->key = key;
        return r;
    }
    return KH_NOT_HANDLED;
}

// Works out a target value from the key, then tests protection, and sets the value last. Keys that
// mean nothing to a scale are left unhandled before the EPROTECT test, so they still work on a
// protected one.
int key_scale(KEY_EVENT *ev)
{
    FIELD_REC *e = cursor_element();
    if (!e)
        return KH_NOT_HANDLED;
    int key = ev->key;
    if (key >= 1 && key <= 255) {
        // A scale takes no typed text, so a character is marked with QK_ALT_1 and passed on
        // unhandled under that changed code.
        ev->key = key | QK_ALT_1;
        return KH_NOT_HANDLED;
    }
    if (key == HELP || key == FHLP || key == CSHLP || key == HARD_HELP || key == TAB || key == NL)
        return key_text_field(ev);
    if (key == FERA) {
        if (input_state().protection & CPROTECT)
            return KH_REFUSE;
        sm_putfield(e->field_no, "");
        return KH_HANDLED;
    }
    bool horizontal = e->widget->widget_type == WT_SCALE_H;
    WIDGET_REC *w = e->widget;
    // LSHF and RSHF move by the page step where the arrows move by 1. On a horizontal scale ending
    // at 100, value 98 with step 5 would reach 103 on RSHF and is held at 100.
    int value = scale_value_read(e), low = scale_low(w), high = scale_high(w), step = scale_page_step(w);
    int target;
    if (key == BOLN)
        target = low;
    else if (key == EOLN)
        target = high;
    else if (horizontal && (key == LARR || key == RARR || key == LSHF || key == RSHF))
        target = value + (key == LARR ? -1 : key == RARR ? 1 : key == LSHF ? -step : step);
    else if (!horizontal && (key == DARR || key == UARR || key == SPGU || key == SPGD))
        target = value + (key == DARR ? -1 : key == UARR ? 1 : key == SPGU ? -step : step);
    else
        return KH_NOT_HANDLED;
    if (input_state().protection & EPROTECT)
        return KH_REFUSE;
    // The ends may be given in reverse order, and std::clamp needs its lower bound first, so they
    // are sorted: from 100 to 0, a target of 105 gives 100.
    scale_value_set(e, std::clamp(target, std::min(low, high), std::max(low, high)));
    return KH_HANDLED;
}

// NCARD and PCARD work from anywhere on the screen, the left and right arrows only when the cursor
// is on a tab. The chosen card is raised before the cursor is placed on it.
int key_tab_card(KEY_EVENT *ev)
{
    SCREEN_REC *s = current();
    int key = ev->key;
    bool card_key = key == NCARD || key == PCARD;
    FIELD_REC *e = cursor_element();
    bool on_tab = e && e->widget->widget_type == WT_CARD;
    if (!s || !(card_key || ((key == RARR || key == LARR) && on_tab)))
        return KH_NOT_HANDLED;
    WIDGET_REC *card = e ? card_of_widget(e->widget) : nullptr;
    // Outside any card the card keys work from the screen's first card.
    if (!card && card_key)
        card = screen_first_card(s);
    WIDGET_REC *cards[CARDS_MAX];
    int n = card ? std::min(card_tabs_shown(card, cards, CARDS_MAX), static_cast<int>(CARDS_MAX)) : 0;
    if (n <= 0)
        return card_key ? KH_REFUSE : KH_NOT_HANDLED;
    int at = static_cast<int>(std::find(cards, cards + n, card) - cards);
    int direction = key == NCARD || key == RARR ? 1 : -1;
    // A card that is not among the tabs shown has no neighbours, so the first tab is taken.
    int next = at >= n ? 0 : at + direction;
    if (next < 0 || next >= n) {
        if (!card_key)
            return KH_REFUSE;
        // The card keys wrap round while the arrows stop at the ends. With 4 tabs, -1 becomes 3
        // and 4 becomes 0.
        next = (next + n) % n;
    }
    // With a single tab the wrap comes back to the same card, and the key is refused.
    if (cards[next] == card)
        return KH_REFUSE;
    WIDGET_REC *target = cards[next];
    card_path_raise(target);
    int field = widget_fldno(target);
    // From a tab the cursor goes to the next tab itself, otherwise to an enterable field found in
    // the card. The search counts from 0 and field numbers from 1: for a card at field 12 it
    // starts at 11, and a result of 14 means field 15.
    if (!on_tab) {
        int occ = 0;
        int flags = (key_route_byte(key) & ~KEY_ROUTE_BITS) | NV_IN_CARD | NV_NO_EDITS | (menu_mode() ? NV_MENU : 0);
        int found = field_search_enterable(field - 1, &occ, flags, SEARCH_FORWARD);
        if (found >= 0)
            field = found + 1;
    }
    if (field > 0)
        sm_gofield(field);
    return KH_HANDLED;
}

namespace {
enum { ADDIN_NO_CLOSE = 130 };

/* A message not yet on the terminal shows before the menu holds the keys. */
void message_pending_flush()
{
    if (msg_line_get(nullptr))
        sm_m_flush();
}
} // namespace

// The name is looked up on the current screen, so the menu must already be open. The widget enters
// the list only once, loses its mnemonic and is marked changed; item_activate later finds it there
// and answers EXIT.
void sysmenu_item_disable(const char *name)
{
    SCREEN_REC *s = current();
    WIDGET_REC *w = s && name ? screen_widget_by_name(name, s) : nullptr;
    if (!w)
        return;
    MenuKeyState &mk = menu_key_state();
    if (std::find(mk.disabled.begin(), mk.disabled.end(), w) == mk.disabled.end())
        mk.disabled.push_back(w);
    static const unsigned char no_mnemonic[] = {ACCEL_NONE};
    edit_put(obj_ext_chain(w), ACCEL, no_mnemonic, sizeof no_mnemonic);
    for (int k = 0; k < w->elem_count; ++k)
        field_mark_changed(&w->elements[k]);
}

void sysmenu_mark(SCREEN_REC *opener)
{
    if (!opener)
        return;
    if (opener->vp_top == 0 && opener->vp_left == 0 && opener->vp_bottom + 1 >= opener->lines &&
        opener->vp_right + 1 >= opener->columns)
        sysmenu_item_disable("offset");
    if (opener->flags & SF_DESIGN)
        return;
    if (opener->flags & SF_FIXED_SIZE)
        sysmenu_item_disable("resize");
    if (!(opener->flags & SF_SIBLING))
        sysmenu_item_disable("next");
    int no_close = 0;
    addin_prop_get(&opener->h.extensions, ADDIN_NO_CLOSE, &no_close);
    if (no_close)
        sysmenu_item_disable("close");
}

// Returns 0 once the menu has been left, -1 when there is no screen to open it from, or the window
// call's own result if that is nonzero. A failed opening returns before any state is changed, so
// nothing has to be put back.
int system_menu_run()
{
    SCREEN_REC *opener = current();
    if (!opener)
        return -1;
    message_pending_flush();
    /* One line below the opener's first visible line, at its first
       visible column. */
    int line = opener->origin_line + (opener->vp_top == VP_NONE ? 0 : opener->vp_top) + 1;
    int column = opener->origin_column + (opener->vp_left == VP_NONE ? 0 : opener->vp_left);
    if (int r = sm_r_window("sysmenu", line, column))
        return r;
    SCREEN_REC *menu = current();
    // The menu mode flag makes the menu key rules apply to this window, and the system menu flag
    // lets an item without a key return EXIT.
    menu->flags |= static_cast<uint32_t>(SF_SYSTEM_MENU) | static_cast<uint32_t>(SF_MENU_MODE);
    int modal = key_modal_state();
    key_modal_set(modal | MODAL_SYSTEM_MENU);
    // Double clicks have to come back from sm_input to end the loop; the old routing is kept and
    // restored at the end.
    int old_mdbl = sm_keyoption(MDBL, KEY_ROUTING, RETURN);
    // Emptied first, because marking adds to the list and entries of an earlier menu would point
    // to widgets of another window.
    menu_key_state().disabled.clear();
    sysmenu_mark(opener);
    for (;;) {
        int key = sm_input(IN_AUTO);
        // The chosen action is not carried out here: its keys are pushed back and read again once
        // the menu is closed. A double click is turned into CLWIN in this way.
        if (key == CLWIN || key == MDBL) {
            sm_ungetkey(CLWIN);
            break;
        }
        if (key == EXIT)
            break;
        if (key == PF(2) || key == PF(3) || key == PF(4)) {
            sm_ungetkey(key);
            sm_ungetkey(VWPT);
            break;
        }
        if (key == PF(5)) {
            sm_ungetkey(XMIT);
            sm_ungetkey(PF(5));
            sm_ungetkey(VWPT);
            break;
        }
        if (key == KEY_QUIT) {
            sm_ungetkey(KEY_QUIT);
            sm_ungetkey(CLWIN);
            break;
        }
        /* The menu window closed under it: nothing left to read keys for. */
        if (current() != menu)
            break;
    }
    // Closed only if it is still the current screen, since otherwise the call would close some
    // other window.
    if (current() == menu)
        sm_close_window();
    // The list holds pointers to the menu's widgets, so it must not outlive the window. The modal
    // state and the double-click routing go back to their saved values as well.
    menu_key_state().disabled.clear();
    key_modal_set(modal);
    sm_keyoption(MDBL, KEY_ROUTING, old_mdbl);
    message_pending_flush();
    return 0;
}
