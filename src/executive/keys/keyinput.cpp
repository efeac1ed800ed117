/*
 * keyinput.cpp - key sources in their fixed order (abort, push-back,
 * playback, keyboard), the fetch with its hooks, menu keys and immediate
 * keys, and the reader behind sm_getkey.
 */
#include "keyinput.h"

#include "keyhooks.h"
#include "keyseq.h"
#include "keystack.h"
#include "korv/bitop.h"
#include "korv/display.h"
#include "korv/display/display_install.h"
#include "korv/display/status.h"
#include "korv/executive/charmenu.h"
#include "korv/executive/menus.h"
#include "korv/executive/mouse.h"
#include "korv/executive/keys.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/termout.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"

namespace {

/* Keys for which a window system does not show the wait cursor. */
constexpr int QUICK_KEYS[] = {BKSP, DELE, LARR, RARR, UARR, DARR, INSL, DELL};
/* States of sm_delay_cursor: not busy, busy, busy shown at once. */
enum { BUSY_OFF = 0, BUSY_ON = 1, BUSY_NOW = 2 };

// Without a driver the answer is -1, which the callers read as no key, no input ready or no paste.
int device(int operation, int value)
{
    device_driver_fn driver = term_out_state().driver;
    return driver ? driver(operation, value, nullptr) : -1;
}

void debugger(int event, int code, intptr_t value1, intptr_t value2)
{
    if (auto hook = key_cells().debugger)
        hook(event, code, value1, value2);
}

SCREEN_REC *current_screen() { return model().current_screen; }

/* Menus may act on keys: no screen, or one that is not a centred window
   outside design mode. */
bool menus_for_screen()
{
    SCREEN_REC *s = current_screen();
    return !s || !(s->flags & SCREEN_CENTRED) || (s->flags & SCREEN_DESIGN);
}

bool routed(int key, int bit) { return (key_routing(key) & bit) != 0; }


/* The keyboard source may give a raw key within the wait. */
bool raw_ready(int wait)
{
    if (seq_replaying())
        return true;
    /* The mouse layer answers neither while it is off. */
    int r = mouse_key_hook(MOUSE_POLL, wait);
    if (r == MOUSE_NOTHING)
        return false;
    if (r == MOUSE_READY)
        return true;
    /* Only the device's own wait lets other threads in; hooks and timers
       around it run as the engine. */
    auto told = key_cells().input_wait;
    // The pointer is fetched once, so the same function hears both the 1 before the wait and the 0
    // after it. A wait of 0 is not announced.
    if (told && wait != 0)
        told(1);
    bool ready = device(DEV_WAIT_KEY, wait) > 0;
    if (told && wait != 0)
        told(0);
    return ready;
}

int raw_read(int for_input)
{
    // Raw keys left over for replay come first, to keep the order of typing. Then -1 from the
    // mouse layer means that it leaves the read to the device.
    int raw = seq_replay_next();
    if (raw >= 0)
        return raw;
    raw = mouse_key_hook(MOUSE_READ, 0);
    if (raw == -1)
        raw = device(for_input ? DEV_READ_INPUT_KEY : DEV_READ_KEY, 0);
    return raw;
}

/* The next raw key of a started sequence arrives within the sequence wait,
   which is finer than the tenths of the other waits. */
bool sequence_next_ready()
{
    int ms = seq_wait_ms();
    // A sequence wait of 0 sets no limit: the next raw key is taken as ready and the read itself
    // waits for it.
    if (ms == 0 || seq_replaying())
        return true;
    // The mouse layer counts in tenths, so the wait is rounded up: 250 ms becomes 3 tenths, and 1
    // ms becomes 1 rather than 0.
    int r = mouse_key_hook(MOUSE_POLL, (ms + MS_PER_TENTH - 1) / MS_PER_TENTH);
    if (r == MOUSE_NOTHING)
        return false;
    if (r == MOUSE_READY)
        return true;
    return device(DEV_WAIT_KEY_MS, ms) > 0;
}

/* A translated key, unless it is a control character that is no key. */
int checked_key(int key)
{
    if (!seq_stray_control(key))
        return key;
    seq_bell();
    return -1;
}

/* One logical key from the keyboard through sequence translation; -1 when
   nothing is delivered. */
int keyboard_key(int for_input)
{
    for (;;) {
        int raw = raw_read(for_input);
        if (raw < 0)
            return -1;
        int r = key_sequence_translate(raw);
        if (r == SEQ_PUSHED)
            return checked_key(key_stack_pop());
        // A provisional key is already on the stack, but a longer sequence may still match. If
        // another raw key comes in time, the provisional key is popped and matching goes on;
        // otherwise matching is abandoned and that key is the answer.
        if (r == SEQ_PROVISIONAL) {
            if (sequence_next_ready()) {
                key_stack_pop();
                continue;
            }
            seq_abandon();
            return checked_key(key_stack_pop());
        }
        // The raw key led to no key and started no sequence, so it is used up without a result.
        if (!seq_matching())
            return -1;
        /* A started sequence waits only the sequence wait for each raw key. */
        if (sequence_next_ready())
            continue;
        return seq_break() ? checked_key(key_stack_pop()) : -1;
    }
}

// Puts a finished key on the stack marked KEY_DELIVERED. If key_fetch meets it there again, the
// mark keeps it from passing the menus and hooks twice. Answers 0 when the push is refused.
int deliver(int key)
{
    if (!key_stack_push(key | KEY_DELIVERED))
        return 0;
    return 1;
}

/* Menu-bar, popup and soft-key handling; answers the key, 0 to drop. */
int menu_keys(int key, bool *changed)
{
    KeyCells &c = key_cells();
    bool modal = key_modal_state() != 0;
    bool menus = menus_reachable();
    bool no_menu = !menus || !char_menu_bar_present();
    if (key == MNBR && routed(MNBR, EXECUTE)) {
        // The bar opens only if no menu is open, no modal state is set, a bar is present and the
        // screen allows it. In a modal state or without a bar the key is dropped; with a menu
        // already open or on a centred window it goes on unchanged.
        if (!char_menu_open() && !modal && !no_menu && menus_for_screen()) {
            key = char_menu_request(CHAR_MENU_BAR);
            *changed = key != MNBR;
        } else if (modal || no_menu) {
            return 0;
        }
    }
    if (key == POPUP_MENU) {
        bool centred = !menus_for_screen();
        // When no character popup can open, a window system hook gets the request and the key ends
        // here. Without that hook the key goes on only if a menu bar is present and no modal state
        // is set.
        if (char_menu_open() || modal || no_menu || centred) {
            ws_hook_fn ws = foundation_cells().ws_hook;
            if (menus && ws && !modal) {
                ws(WSR_MENU_POPUP, 0, nullptr);
                return 0;
            }
            if (no_menu || modal)
                return 0;
        } else {
            key = char_menu_request(CHAR_MENU_POPUP);
            *changed = key != POPUP_MENU;
        }
    }
    // The kind is compared with the shift, Ctrl and Alt bits masked out, then Ctrl and Alt are
    // ruled out, so a soft key counts plain or shifted.
    bool sft = (key & FK_KIND_MASK & ~(QK_SHFT_2 | QK_CTRL_2 | QK_ALT_2)) == FK_SFT && (key & QK_FKEY) &&
               !(key & (QK_CTRL_2 | QK_ALT_2));
    if ((key == SFTS && routed(SFTS, EXECUTE)) || sft) {
        if (key == SFTS && menus)
            menu_request(MENU_SOFTKEYS_SWITCHED, 0, nullptr);
        if (c.field_event)
            c.field_event(FIELD_EVENT_SOFTKEYS);
        if (key == SFTS)
            return 0;
        // Only the base changes and the offset stays: a key 3 above FK_SFT becomes the key 3 above
        // FK_PF.
        key = key - FK_SFT + FK_PF;
        *changed = true;
    }
    return key;
}

/* Immediate keys act at read time; answers whether the key goes on. */
bool immediate_key(int key)
{
    if (key < KEY_NAMED_FIRST || key > KEY_NAMED_LAST || !routed(key, EXECUTE))
        return true;
    switch (key) {
    case INS: insert_mode_toggle(); break;
    case LP: display_screen_print(); break;
    case REFR: sm_rescreen(); break;
    // menu_keys already consumes SFTS when it is routed to EXECUTE, so this case mainly serves a
    // key that the key change hook has turned into SFTS.
    case SFTS:
        if (menus_reachable())
            menu_request(MENU_SOFTKEYS_SWITCHED, 0, nullptr);
        break;
    case DBUG: debugger(DBG_KEY_BREAK, key_stack_count(), 0, 0); break;
    case ADDM: add_mode_toggle(); break;
    default: return true;
    }
    // Having acted, the key goes on only if it is routed to RETURN as well. INS routed to EXECUTE
    // alone toggles the mode and never reaches the reader.
    return routed(key, RETURN);
}

} // namespace

KeyInputState &key_input_state()
{
    static KeyInputState s;
    return s;
}

void key_input_state_reset() { key_input_state() = KeyInputState{}; }

int key_inxform() { return sm_inquire(I_INXFORM); }

// filter_on is a stored result, so this must run again whenever the switch or one of the three
// hooks changes.
void key_filter_reread()
{
    KeyInputState &s = key_input_state();
    s.filter_on = s.filter_switch &&
                  (key_hook(HOOK_PLAYBACK) || key_hook(HOOK_RECORD) || key_hook(HOOK_PLAYBACK_CHECK));
}

bool key_delivered_waiting()
{
    const KeyStackState &k = key_stack();
    return k.count && (k.keys[k.count - 1] & KEY_DELIVERED);
}

// Answers the first source that has a key, or 0; a higher first starts further down the order.
// Nothing is taken from the stack or the keyboard here, while a key from the playback hook is kept
// in playback_key until key_fetch collects it, so asking twice does not lose it.
int key_source_ready(int first, int wait)
{
    KeyInputState &s = key_input_state();
    if (first <= SRC_ABORT && s.abort_flag == ABT_ON)
        return SRC_ABORT;
    if (first <= SRC_PUSHBACK && key_stack_count())
        return SRC_PUSHBACK;
    if (first <= SRC_PLAYBACK) {
        if (s.playback_key)
            return SRC_PLAYBACK;
        const FNC_ENTRY *playback = key_hook(HOOK_PLAYBACK);
        if (s.filter_on && playback) {
            bool go = true;
            // The check hook decides how the search goes on: 0 ends it with no source, 1 asks the
            // playback hook, and other values go straight to the keyboard. A playback key of 0
            // also leads to the keyboard.
            if (const FNC_ENTRY *check = key_hook(HOOK_PLAYBACK_CHECK)) {
                int r = key_hook_call(HOOK_PLAYBACK_CHECK, check, wait);
                if (r == 0)
                    return 0;
                go = r == 1;
            }
            if (go) {
                if (int k = key_hook_call(HOOK_PLAYBACK, playback, 0)) {
                    s.playback_key = k;
                    return SRC_PLAYBACK;
                }
            }
        }
    }
    // With a wait of -1 the keyboard is named without polling, and the read in key_fetch does the
    // waiting.
    if (seq_replaying() || wait == -1)
        return SRC_KEYBOARD;
    return raw_ready(wait) ? SRC_KEYBOARD : 0;
}

// Takes one key from the source and runs it through menus, hooks and immediate actions. Answers 1
// with the finished key on the stack, or 0 when the key was used up on the way, so a caller that
// needs a key must try again.
int key_fetch(int source, int for_input)
{
    KeyInputState &s = key_input_state();
    int key = 0;
    bool from_stack = false, changed = false, pasted = false;
    switch (source) {
    case SRC_ABORT: return deliver(ABORT);
    case SRC_PUSHBACK:
        key = key_stack_pop();
        if (key & KEY_DELIVERED)
            return deliver(key & ~KEY_DELIVERED);
        // A queued click becomes MOUS only while it is still current; a stale one is dropped.
        if (key == MOUSE_CLICK) {
            if (!mouse_click_current())
                return 0;
            key = MOUS;
        }
        from_stack = true;
        break;
    case SRC_PLAYBACK:
        key = s.playback_key;
        s.playback_key = 0;
        break;
    case SRC_KEYBOARD:
        key = keyboard_key(for_input);
        if (key < 0)
            return 0;
        pasted = device(DEV_PASTE, DEV_PASTE_ASK) > 0;
        break;
    default: return 0;
    }
    if (!from_stack) {
        if (!(key = mouse_key_hook(MOUSE_FILTER, key)))
            return 0;
        // The stack gives back the last key pushed, so POPUP_MENU goes on before MOUS is
        // delivered: the reader gets MOUS first and the popup request afterwards.
        if (key == MOUS && routed(MOUS, EXECUTE) && mouse_popup_pending() && !foundation_cells().ws_hook) {
            mouse_popup_record();
            key_stack_push(POPUP_MENU);
        }
    }
    if (!key_modal_state() && menus_for_screen())
        key = menu_key_translate(key);
    if (key)
        key = menu_keys(key, &changed);
    if (!key)
        return 0;
    // A pushed-back key skips the change and record hooks unless menu_keys turned it into another
    // key. Recording comes after the change hook, so it stores the key as changed; a change to 0
    // drops the key.
    if (!from_stack || changed) {
        debugger(DBG_KEYS, DBG_KEY_CHANGED, key, 0);
        if (const FNC_ENTRY *change = key_hook(HOOK_KEY_CHANGE))
            if (!(key = key_hook_call(HOOK_KEY_CHANGE, change, key)))
                return 0;
        if (s.filter_on)
            if (const FNC_ENTRY *record = key_hook(HOOK_RECORD))
                key_hook_call(HOOK_RECORD, record, key);
    }
    if (!immediate_key(key))
        return 0;
    // Once set, the flag makes key_source_ready answer SRC_ABORT on later calls that include that
    // source, until sm_isabort changes it. Under ABT_DISABLE the key is dropped.
    if (key == ABORT) {
        if (s.abort_flag == ABT_DISABLE)
            return 0;
        s.abort_flag = ABT_ON;
    }
    // Only keys 1 to 0xff carry the paste mark; named and function keys lose it.
    return deliver(pasted && key > 0 && key <= 0xff ? key | KEY_PASTED : key);
}

int key_read(int for_input)
{
    /* The engine waits for the user, not the other way round. */
    bool busy = msg_state_busy() != 0;
    if (busy) {
        sm_delay_cursor(BUSY_OFF);
        msg_line_compose();
    }
    // One pass can end without a key, since menus, hooks and immediate keys may use it up.
    while (!key_wait_any(-1, for_input)) {
    }
    int key = key_stack_pop() & ~KEY_DELIVERED;
    // Both marks must be off before the range test below, or a marked character would miss the
    // translation table. Hooks have seen the key untranslated by then.
    key_input_state().pasted = (key & KEY_PASTED) != 0;
    key &= ~KEY_PASTED;
    debugger(DBG_KEYS, DBG_KEY_READ, key_stack_count(), 0);
    if (key >= 0 && key < 256)
        if (const unsigned char *table = xlate_table_installed(XLATE_INPUT))
            key = table[key];
    if (busy) {
        sm_delay_cursor(BUSY_ON);
        msg_line_compose();
        if (!foundation_cells().ws_hook) {
            sm_m_flush();
        } else if (key > 255) {
            // Under a window system the busy state is shown at once only for keys above 255 that
            // are not in QUICK_KEYS, so editing and cursor keys do not make the cursor flicker.
            bool quick = false;
            for (int q : QUICK_KEYS)
                quick = quick || key == q;
            if (!quick)
                sm_delay_cursor(BUSY_NOW);
        }
    }
    return key;
}

extern "C" int sm_getkey(void) { return key_read(0); }

// The key is pushed without KEY_DELIVERED, so it passes menus and immediate actions when read.
// Keys come back in reverse: after pushing A and then B, B is read first. Answers -1 if the push
// is refused.
extern "C" int sm_ungetkey(int key)
{
    int count = key_stack_count();
    if (!key_stack_push(key))
        return -1;
    debugger(DBG_KEYS, DBG_KEY_PUSHED, key, count);
    return key;
}

extern "C" int sm_isabort(int value)
{
    KeyInputState &s = key_input_state();
    int old = s.abort_flag;
    if (value != ABT_NOCHANGE)
        s.abort_flag = value;
    return old;
}

// A negative value only asks for the switch; other values set it and work out filter_on anew.
extern "C" int sm_keyfilter(int on)
{
    KeyInputState &s = key_input_state();
    int old = s.filter_switch;
    if (on >= 0) {
        s.filter_switch = on;
        key_filter_reread();
    }
    return old;
}

// Drops pending input at each stage, from the key stack to the device. The abort flag, the modal
// state and the filter switch keep their values.
void key_input_reset()
{
    key_stack_clear();
    seq_reset();
    key_input_state().playback_key = 0;
    mouse_key_hook(MOUSE_RESET, 0);
    device(DEV_DROP_INPUT, 0);
    debugger(DBG_KEYS, DBG_KEY_READ, 0, 0);
}

int key_modal_state() { return key_input_state().modal_state; }

// Answers the old state so that a caller can put it back afterwards.
int key_modal_set(int state)
{
    int old = key_input_state().modal_state;
    key_input_state().modal_state = state;
    return old;
}

bool key_pasted() { return key_input_state().pasted; }

// Acts only if the key last read by key_read came from a paste.
void key_paste_rest_drop()
{
    if (key_input_state().pasted)
        device(DEV_PASTE, DEV_PASTE_DROP);
}

int insert_mode_toggle()
{
    // The reference leads to the inquiry value itself, so the status section and the hook, both
    // called after the change, meet the new mode.
    int &mode = *inquiry_int(I_INSMODE);
    mode = !mode;
    sb_section_refresh(SBS_OVERLAY);
    if (const FNC_ENTRY *hook = key_hook(HOOK_INSERT_TOGGLE))
        key_hook_call(HOOK_INSERT_TOGGLE, hook, mode);
    return mode;
}

int add_mode_toggle()
{
    int &mode = *inquiry_int(I_ADDMODE);
    mode = !mode;
    return mode;
}

void start_modes_toggle()
{
    /* Before the start both modes stand at 1: the toggle makes them 0. */
    *inquiry_int(I_INSMODE) = 1;
    *inquiry_int(I_ADDMODE) = 1;
    // Going through the toggle rather than storing 0 also refreshes the status section and tells
    // the insert hook of the starting mode.
    insert_mode_toggle();
    add_mode_toggle();
}

int insert_mode() { return *inquiry_int(I_INSMODE); }
int add_mode() { return *inquiry_int(I_ADDMODE); }
