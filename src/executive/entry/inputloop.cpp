/*
 * inputloop.cpp - the data-entry loop: keys read and routed to the handler
 * chain; between keys the loop synchronises (inputsync.cpp).
 */
#include "inputloop.h"

#include <cstring>
#include <initializer_list>

#include "entrycells.h"
#include "korv/executive/charmenu.h"
#include "inputsync.h"
#include "exitstep.h"
#include "keyedit.h"
#include "menukeys.h"
#include "korv/wsrequests.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/executive.h"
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

// Reads keys until one ends data entry. sm_input validates the mode and brackets the work with
// zoom_resume and zoom_suspend; input_key_dispatch synchronises the cursor, reads and translates a
// key, and looks up its route, which says whether it is executed, returned or both. An executed
// key passes the mouse hook, the default and cancel buttons, the tab card and the widget's
// handler, then the defaults, until one handles it. The handlers share the event, and its key at
// the end is what the caller gets.
enum : uint32_t { SF_ZOOM_VIEW = 8, SF_CURSOR_RECOMPUTE = 0x400000 };
enum { MODE_MASK = 0x3FFF };
enum { XMIT_NL = 1, XMIT_TAB = 2 };

SCREEN_REC *current() { return model().current_screen; }

void tables_enable(KEY_LIST *list, bool on)
{
    if (list)
        list->flags = on ? (list->flags | KL_ENABLED) : (list->flags & ~KL_ENABLED);
}

int widget_keys_run(WidgetKeys which, KEY_EVENT *ev)
{
    switch (which) {
    case WidgetKeys::none: return KH_NOT_HANDLED;
    case WidgetKeys::defaults: return input_key_default(ev);
    case WidgetKeys::text: return key_text_field(ev);
    case WidgetKeys::wordwrap: return key_wordwrap_field(ev);
    case WidgetKeys::combo: return key_combo_field(ev);
    case WidgetKeys::menu_mode: return key_menu_mode(ev);
    case WidgetKeys::toggle_list: return key_toggle_list(ev);
    case WidgetKeys::scale: return key_scale(ev);
    }
    return KH_NOT_HANDLED;
}

} // namespace

int input_key_dispatch(int mode)
{
    INPUT_STATE &st = input_state();
    SCREEN_REC *s = current();
    ws_hook_fn ws = foundation_cells().ws_hook;
    if (!s) {
        int key = sm_getkey();
        return ws ? ws(WSR_KEY, key, nullptr) : key;
    }
    if (sm_mnutogl(mode & MODE_MASK) < 0)
        return -1;
    st.window_id = 0;
    // An id of 0 means no particular screen is watched for change or removal.
    int watched = (mode & (IN_FORM_CHANGE | IN_FORM_GONE)) ? s->screen_id : 0;
    int form_change = (mode & IN_FORM_CHANGE) != 0;
    int key = 0;
    for (;;) {
        if (input_position_sync(watched, form_change) < 0) {
            key = FORM_GONE;
            break;
        }
        key = key_read(1);
        if (key >= KEY_NAMED_FIRST && key <= KEY_NAMED_LAST)
            key = key_translate(key);
        st.last_key = key;
        // Synchronised again because the screen may have changed while the key was awaited. The
        // key is pushed back, so the next read gets it rather than losing it with the form.
        if (input_position_sync(watched, form_change) < 0) {
            if (key)
                sm_ungetkey(key);
            key = FORM_GONE;
            break;
        }
        // The hook is fetched anew for each key and may replace it before routing.
        if ((ws = foundation_cells().ws_hook))
            key = ws(WSR_KEY, key, nullptr);
        s = current();
        // On the last field NL and TAB can act as XMIT, chosen by separate bits: an XMIT_LAST
        // value of 3 converts both, 2 only TAB. Menu mode is exempt.
        if (s && !(s->flags & SF_MENU_MODE) && s->cur_field_no == s->field_count && s->field_count > 0) {
            int xmit = option_value(XMIT_LAST);
            if ((key == NL && (xmit & XMIT_NL)) || (key == TAB && (xmit & XMIT_TAB)))
                key = XMIT;
        }
        int route = key_route_byte(key);
        // A key without EXECUTE reaches no handler; it is either returned at once or dropped.
        if (!(route & EXECUTE)) {
            if (route & RETURN)
                break;
            continue;
        }
        KEY_EVENT event{key, route, key, KH_NOT_HANDLED};
        {
            int m = mouse_hook(MH_ACT, &event);
            // 0 means the mouse layer has finished with the event, so only RETURN still counts; 1
            // drops it even with RETURN set; 2 reads the event's key again from the start. Other
            // answers go on to the handlers.
            if (m == 0) {
                if (route & RETURN)
                    break;
                continue;
            }
            if (m == 1)
                continue;
            if (m == 2) {
                sm_ungetkey(event.key);
                continue;
            }
        }
        int result = key_default_button(&event);
        if (result == KH_NOT_HANDLED)
            result = key_cancel_button(&event);
        if (result == KH_NOT_HANDLED) {
            // The mouse hook or the buttons may have changed the event's key, so last_key is
            // refreshed for the handlers below.
            st.last_key = event.key;
            result = key_tab_card(&event);
            if (result == KH_NOT_HANDLED)
                result = widget_keys_run(st.handler, &event);
            if (result == KH_NOT_HANDLED)
                result = input_key_default(&event);
        }
        key = event.key;
        // A handler can end the loop without RETURN in the route, and KH_REFUSE or KH_DROP keeps
        // it going even with RETURN set.
        if (result == KH_RETURN)
            break;
        if (result == KH_REFUSE) {
            input_bell();
            continue;
        }
        if (result == KH_DROP)
            continue;
        /* What a handler changed marked itself; only the cursor's place is
           recomputed, so a key sends no more than it changed. */
        if (result == KH_HANDLED)
            if ((s = current()))
                s->flags |= uint32_t{SF_FIELDS_CHANGED} | uint32_t{SF_CURSOR_RECOMPUTE};
        // The route still belongs to the key as first looked up, even if a handler has replaced
        // it.
        if (route & RETURN)
            break;
    }
    s = current();
    // Each break comes through here, so submenus and the two special key tables do not stay active
    // after input ends.
    if (s && (s->flags & SF_MENU_MODE) && option_value(IN_SUBMENU) == 0)
        char_submenus_close();
    tables_enable(st.wordwrap, false);
    tables_enable(st.optionmenu, false);
    st.window_id = 0;
    return key;
}

extern "C" int sm_input(int mode)
{
    if ((mode & MODE_MASK) > IN_TOGL || mode < 0)
        return -1;
    INPUT_STATE &st = input_state();
    if (!st.initialised) {
        // Set even when a list is not found, so the lookup runs once and a list registered later
        // is not picked up. Of lists with the same name the first is kept.
        st.initialised = true;
        for (KEY_LIST *l = key_lists(); l; l = l->next) {
            if (!st.wordwrap && l->name && std::strcmp(l->name, "wordwrap") == 0)
                st.wordwrap = l;
            if (!st.optionmenu && l->name && std::strcmp(l->name, "optionmenu") == 0)
                st.optionmenu = l;
        }
    }
    zoom_resume();
    st.exit_context = 0;
    int key;
    for (;;) {
        key = input_key_dispatch(mode);
        SCREEN_REC *s = current();
        bool leaves = key == CLWIN || key == EXIT || key == XMIT || key == KEY_QUIT;
        // In a zoom view a leaving key closes one zoom level and is used up there; the caller sees
        // it only when no level is left to close.
        if (leaves && s && (s->flags & SF_ZOOM_VIEW) && zoom_levels() > 0) {
            zoom_leave();
            continue;
        }
        break;
    }
    zoom_suspend();
    return key;
}

/* The data-entry loop of the command prompt. */
extern "C" int sm_input_mode2(void) { return sm_input(IN_DATA); }
