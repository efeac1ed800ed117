/*
 * keydefault.cpp - the default key handler, last in the chain: what each
 * logical key does when no widget handler claimed it; and leaving a field
 * for the next one, with the field exit that key actions run first.
 */
#include "actions.h"
#include "entrycells.h"
#include "entryexit.h"
#include "fieldval.h"
#include "menukeys.h"
#include "fieldpos.h"
#include "exitstep.h"
#include "inputsync.h"
#include "keyedit.h"
#include "korv/wsrequests.h"
#include "korv/bitop.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/help.h"
#include "korv/executive/zoom.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/executive/wsmode.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/scrollkeys.h"
#include "navigate.h"

namespace {

enum { FB1_RETENTRY = 0x08, FB1_NOTAB = 0x20, RETURN_KEY_EDIT = 39 };
enum : uint32_t { SF_DESIGN = 0x8000 };
// Both bits are needed for a key to leave a group, so tests compare with the whole mask instead of
// checking for nonzero.
enum { GROUP_BITS = NV_GROUP | NV_LEAVE_GROUP };

SCREEN_REC *current() { return model().current_screen; }

/* Result of an action cell that answers as the exported call: handled. */
int act(int (*fn)(int), int key)
{
    if (fn)
        fn(key);
    return KH_HANDLED;
}

int act(int (*fn)())
{
    if (fn)
        fn();
    return KH_HANDLED;
}

// The option is inverted: IN_VALID at 0 means that leaving a field validates it.
bool validates() { return option_value(IN_VALID) == 0; }

/* The arrows of data entry never act as in a menu. */
int vertical(int key) { return vertical_move(key, key_nav_flags(key) & ~NV_MENU); }
int horizontal(int key) { return horizontal_move(key, key_nav_flags(key) & ~NV_MENU); }

// Gives the key without ALT and SHIFT, or 0 when ALT is not part of it, so callers can use the
// result as a yes or no.
int alt_base(int key)
{
    int split = key_modifier_split(key);
    if (split < 0)
        return 0;
    bool fkey = (split & QK_FKEY) != 0;
    int alt = fkey ? QK_ALT_2 : QK_ALT_1, shift = fkey ? QK_SHFT_2 : QK_SHFT_1;
    if (!(split & alt))
        return 0;
    return key_modifier_join(split & ~(alt | shift));
}

int page(int key)
{
    FIELD_REC *before = cursor_element();
    int r = array_scroll_key(key);
    if (r < 0)
        return r;
    FIELD_REC *e = cursor_element();
    // After a scroll the cursor may rest on an element that cannot be entered. In that case a
    // vertical move is tried, down first for SPGU and up first for SPGD, then the other way. The
    // key is refused only if both fail.
    if (!before || !e || field_enterable(e->field_no - 1, 0, key_nav_flags(key) | NV_OCCURRENCES) == 1)
        return KH_HANDLED;
    int first = key == SPGU ? EXTD : EXTU, second = key == SPGU ? EXTU : EXTD;
    if (vertical(first) >= 0 || vertical(second) >= 0)
        return KH_HANDLED;
    return KH_REFUSE;
}

int first_letter(KEY_EVENT *ev)
{
    int field = 0;
    int r = first_letter_select(ev->key, &field);
    if (r < 0)
        return KH_HANDLED;
    if (r == 0)
        return KH_REFUSE;
    // The entry processing of the selected field has to run before ACTIVATE is queued. It may move
    // the cursor, and then no ACTIVATE is sent.
    input_position_sync(0, 0);
    FIELD_REC *e = cursor_element();
    if (e && e->field_no == field)
        sm_ungetkey(ACTIVATE);
    return KH_HANDLED;
}

int rotate_by_one() { return sm_wrotate(1); }

int window_action(KEY_EVENT *ev, int (*fn)())
{
    if (fn)
        fn();
    // Read after the action, which may have changed the current screen. On a design screen the key
    // is cleared and the loop returns to its caller.
    SCREEN_REC *s = current();
    if (s && (s->flags & SF_DESIGN)) {
        ev->key = 0;
        return KH_RETURN;
    }
    return KH_HANDLED;
}

} // namespace

int field_exit_for_key(int key, int context, int validate)
{
    // Nothing to leave counts as success, so the key's action still goes ahead.
    if (!current() || !cursor_element())
        return 0;
    /* In a zoom window the field left is the array's, on the screen below. */
    bool suspended = zoom_suspend() != 0;
    // Must follow the suspension, so that mode and group are those of the screen being left. In
    // menu mode nothing is validated, whatever the caller asked.
    SCREEN_REC *s = current();
    if (s->flags & SF_MENU_MODE)
        validate = 0;
    int r = field_exit_step(context, validate);
    // The grid row is left before the group, and a refusal at either step stops the rest.
    if (r >= 0 && current() && current()->cur_group && (key_route_byte(key) & GROUP_BITS) == GROUP_BITS) {
        r = grid_row_exit_run(context);
        if (r >= 0)
            r = group_exit_step(context, validate);
    }
    if (suspended)
        zoom_resume();
    // Every failure becomes KH_DROP, so callers need only test for a negative result.
    return r < 0 ? KH_DROP : r;
}

int field_advance(KEY_EVENT *ev, int validate)
{
    INPUT_STATE &st = input_state();
    FIELD_REC *e = cursor_element();
    if (validate) {
        st.whole_selected = 1;
        // Screen and element are remembered outside the suspension and compared after the resume.
        // If the check moved the cursor, the key is dropped instead of advancing from the wrong
        // field.
        SCREEN_REC *s = current();
        /* A zoom column is checked as the array it shows. */
        bool suspended = zoom_suspend() != 0;
        int r = field_exit_check(K_NORMAL);
        if (suspended)
            zoom_resume();
        if (r < 0 || current() != s || cursor_element() != e)
            return KH_DROP;
    }
    if (e && (e->flags[1] & FB1_RETENTRY)) {
        // The edit's bytes 2 and 3 form the key, high byte first: 1 and 4 give 260. They are read
        // only if byte 0 is at least 4.
        if (const edit_item *rk = edit_find(obj_ext_chain(e->widget), RETURN_KEY_EDIT); rk && rk[0] >= 4)
            ev->key = (rk[2] << 8) | rk[3];
        else if (e->flags[1] & FB1_NOTAB) {
            int last = field_last_column(e);
            SHIFT_INFO *sh = widget_shift(e->widget);
            // The last column is counted from the shift: column 9 with a shift offset of 5 reads
            // text[14]. The cast keeps characters above 127 from becoming negative keys.
            int at = last + (sh ? sh->offset : 0);
            if (e->text && at >= 0)
                ev->key = static_cast<unsigned char>(e->text[at]);
        }
        return KH_RETURN;
    }
    // Taken from the original key, because the group step below replaces it with a space and still
    // needs these flags.
    int flags = key_route_byte(ev->key) & ~KEY_ROUTE_BITS;
    SCREEN_REC *s = current();
    // A field already left is not left again. NL also leaves the grid row, if one is entered.
    if (s && screen_entered(s).field) {
        if (field_exit_step(K_NORMAL, 0) < 0)
            return KH_DROP;
        if (ev->key == NL && screen_entered(s).grid_row && grid_row_exit_run(K_NORMAL) < 0)
            return KH_DROP;
    }
    if (s && screen_entered(s).group && (flags & GROUP_BITS) == GROUP_BITS) {
        if (entered_group_validate() < 0)
            return KH_DROP;
        // The space selects tab_forward in the switch, with the group bits still in flags.
        ev->key = ' ';
    }
    // A nonzero answer from the hook ends the advance after the field exit but before the cursor
    // moves.
    if (ws_hook_fn ws = foundation_cells().ws_hook)
        if (ws(WSR_DRAIN, ev->key, nullptr))
            return KH_HANDLED;
    int menu = screen_menu_mode() ? NV_MENU : 0;
    switch (ev->key) {
    case ' ':
    case RARR: tab_forward(flags | menu); break;
    case BKSP:
    case LARR:
        backtab_core(flags | menu);
        break;
    case NL: sm_nl(); break;
    case TAB: sm_tab(); break;
    default: {
        FIELD_REC *from = cursor_element();
        int occ = 0;
        // Looks for the next field by TAB's rules, starting from the current one. If none is found
        // the array is scrolled, and sm_tab is the last resort.
        int found = from ? field_search_enterable(from->field_no - 1, &occ, key_nav_flags(TAB), SEARCH_FORWARD) : -1;
        if (found >= 0)
            sm_o_gofield(found + 1, occ);
        else if (array_scroll_key(SCROLL_KEY_ADVANCE) != SCROLL_KEY_DONE)
            sm_tab();
        break;
    }
    }
    return KH_HANDLED;
}

int input_key_default(KEY_EVENT *ev)
{
    INPUT_STATE &st = input_state();
    int key = ev->key;
    int r = 0;
    int base = alt_base(key);
    // Keys that leave the field run its exit first, and a negative result stops the action in the
    // switch below. TAB and NL ask for no validation here; the others follow IN_VALID.
    if (key == TAB || key == NL) {
        r = field_exit_for_key(key, K_NORMAL, 0);
    } else if (key == BACK) {
        r = field_exit_for_key(key, K_BACKTAB, validates());
    } else if (key == HOME || key == EMOH) {
        r = field_exit_for_key(key, K_OTHER, validates());
        // Cleared even when the exit failed, so the next synchronisation does not hand on an older
        // context to group, grid and row processing.
        st.exit_context = 0;
    } else if (key == OPTDN) {
        return KH_DROP;
    } else if (base) {
        // ALT with a space is finished here, before any field exit.
        if (base == ' ')
            return KH_HANDLED;
        r = field_exit_for_key(key, K_OTHER, validates());
    }
    if (r < 0)
        return r;
    switch (key) {
    case SYSMN: return act(system_menu_run);
    // Only a screen that passes validation ends the loop; otherwise the key is dropped and entry
    // goes on.
    case XMIT: return sm_s_val() < 0 ? KH_DROP : KH_RETURN;
    case EXIT:
    case KEY_QUIT: return KH_RETURN;
    case HELP:
    case FHLP:
    case CSHLP:
    case ITSEL:
    case HARD_HELP:
    case HARD_ITSEL: return act(help_key_run, key);
    case TAB: sm_tab(); return KH_HANDLED;
    case NL: sm_nl(); return KH_HANDLED;
    case BACK: return act(sm_backtab);
    case HOME: sm_home(); return KH_HANDLED;
    // Accepted without any action, so they do not reach the refusal at the end.
    case INS:
    case LP:
    case REFR:
    case MNBR:
    case ADDM:
    case ACTIVATE: return KH_HANDLED;
    case CLR:
        sm_cl_unprot();
        zoom_update();
        return KH_HANDLED;
    case SPGU:
    case SPGD: return page(key);
    case LSHF:
    case RSHF:
        if (!field_shift_current(key))
            return KH_REFUSE;
        field_selection_clear();
        return KH_HANDLED;
    case LARR:
    case RARR:
        act(horizontal, key);
        field_selection_clear();
        return KH_HANDLED;
    case DARR:
    case UARR: return act(vertical, key);
    case EMOH: sm_last(); return KH_HANDLED;
    case ZOOM: {
        FIELD_REC *e = cursor_element();
        return e && zoom_field(e->field_no, element_occurrence(e)) > 0 ? KH_HANDLED : KH_REFUSE;
    }
    case MTGL:
        if (option_value(AUTO_TOGGLE))
            return KH_HANDLED;
        // The other mode is kept only if mode_start_field accepts it. If not, the second toggle
        // restores the old mode and the key is refused.
        sm_mnutogl(3);
        if (mode_start_field(1))
            return KH_HANDLED;
        sm_mnutogl(3);
        return KH_REFUSE;
    case VWPT: return window_action(ev, sm_winsize);
    case CYCL: return window_action(ev, rotate_by_one);
    case BOFD:
    case EOFD: return act(field_data_begin_end, key);
    default: break;
    }
    // Character codes and ALT keys are tried as a first letter. For an ALT key the field exit has
    // already run above.
    if ((key >= 1 && key <= 255) || base)
        return first_letter(ev);
    return KH_REFUSE;
}
