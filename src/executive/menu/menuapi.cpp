/*
 * menuapi.cpp - the exported menu functions: each builds a request, hands
 * it to the installed dispatcher and keeps the answer for
 * sm_menu_bar_error; and the entry points through which key input, the
 * display and the screen model reach the dispatcher.
 */
#include <initializer_list>
#include <new>

#include "menuops.h"

#include "korv/executive/charmenu.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"

// Turns menu calls into an operation code, a value and a data pointer for the dispatcher held in
// the shared menu state. There are two main routes: menu_send records the answer in last_error,
// while menu_request returns it and leaves last_error as it was. The exported functions that
// change or query menus take the first route, mostly with a MENU_REQUEST filled in from their
// arguments; most entry points for keys, display and screens take the second. Both turn a failed
// allocation into MNERR_MALLOC, so that exception does not travel out to their callers. Without a
// dispatcher a call answers MNERR_NOT_SUPPORTED, or -1 or null where it returns a value.
int menu_request(int operation, int value, void *data)
{
    MenuState &st = menu_state();
    if (!st.dispatcher)
        return MNERR_NOT_SUPPORTED;
    try {
        return st.dispatcher(operation, value, data);
    } catch (const std::bad_alloc &) {
        return MNERR_MALLOC;
    }
}

bool menus_reachable()
{
    const MenuState &st = menu_state();
    return st.dispatcher && !st.suspended;
}

// Answers the previous setting so that a caller can put it back, which lets suspensions nest. The
// flag is looked at by menus_reachable and menu_screen_request; menu_send and menu_request go to
// the dispatcher regardless.
bool menus_suspend(bool on)
{
    bool was = menu_state().suspended;
    menu_state().suspended = on;
    return was;
}

// Success is stored as well, so a 0 replaces an earlier error. A missing dispatcher is answered
// before last_error is written, and sm_menu_bar_error then still gives the result of the call
// before.
int menu_send(int operation, int value, void *data)
{
    MenuState &st = menu_state();
    if (!st.dispatcher)
        return MNERR_NOT_SUPPORTED;
    int rc;
    try {
        rc = st.dispatcher(operation, value, data);
    } catch (const std::bad_alloc &) {
        rc = MNERR_MALLOC;
    }
    st.last_error = rc;
    return rc;
}

namespace {

int send(int operation, int value, void *data) { return menu_send(operation, value, data); }

// The strings are kept as pointers, not copied, so they must stay valid until the request has been
// sent. Clearing first gives the members a caller does not set a defined value.
MENU_REQUEST request_for(int location, const char *script, const char *menu)
{
    MENU_REQUEST r;
    menu_request_clear(&r);
    r.location = location;
    r.script = script;
    r.menu = menu;
    return r;
}

/* A getter's property must be of the value type asked for. */
bool getter_type_ok(int property, int type)
{
    if (menu_prop_value_type(property) == type)
        return true;
    // The request is not sent when the type is wrong, so the error that menu_send would have
    // stored is set by hand.
    menu_state().last_error = MNERR_DATA;
    return false;
}

// The dispatcher writes its answer into r.value. Failure is -1, so a caller that needs to tell it
// from a property holding -1 has to ask sm_menu_bar_error.
int get_int(int operation, MENU_REQUEST &r)
{
    if (!menu_state().dispatcher)
        return -1;
    if (!getter_type_ok(r.property, MENU_PROP_INT))
        return -1;
    return send(operation, 0, &r) == 0 ? r.value : -1;
}

char *get_str(int operation, MENU_REQUEST &r)
{
    MenuState &st = menu_state();
    if (!st.dispatcher)
        return nullptr;
    if (!getter_type_ok(r.property, MENU_PROP_TEXT))
        return nullptr;
    // The dispatcher writes into the text held by the menu state, and the caller gets a pointer to
    // that same text. A later text getter overwrites it, so a caller that wants to keep the answer
    // must copy it.
    r.text = st.text;
    return send(operation, 0, &r) == 0 ? st.text : nullptr;
}

// An item is named either by item or by position: callers with a position pass a null item, and
// callers with a name pass position -1. The cast is needed because r.text also serves the getters
// as their output buffer.
int item_change(int location, const char *script, const char *menu, const char *item, int position, int property,
                int value, const char *text)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.item = item;
    r.position = position;
    r.property = property;
    r.value = value;
    r.text = const_cast<char *>(text);
    return send(MENU_OP_ITEM_CHANGE, 0, &r);
}

/* The _any forms: the field's script, then the screen's, then the
   application's, as installation searches them. */
int item_change_any(const char *script, const char *menu, const char *item, int position, int property, int value,
                    const char *text)
{
    // If the field's script answers MNERR_ITEM and the screen's answers 0, the loop returns 0 and
    // the application's script is not tried. So at most one location is changed.
    int rc = MNERR_LOCATION;
    for (int location : {MNL_FIELD, MNL_SCREEN, MNL_APPLIC}) {
        rc = item_change(location, script, menu, item, position, property, value, text);
        // MNERR_NOT_SUPPORTED ends the search as well, since a missing dispatcher would give the
        // same answer for the other locations.
        if (rc == 0 || rc == MNERR_NOT_SUPPORTED)
            return rc;
        /* a found item that refuses the value is the answer */
        if (rc != MNERR_LOCATION && rc != MNERR_SCRIPT && rc != MNERR_MENU && rc != MNERR_ITEM)
            return rc;
    }
    // Nothing was found anywhere: the answer is the one for the application's script, the last
    // tried, and last_error holds the same code.
    return rc;
}

} // namespace

extern "C" {

// Loading and unloading need no MENU_REQUEST: the location travels as the value and the script
// name as the data pointer.
int sm_mnscript_load(int location, const char *script)
{
    return send(MENU_OP_LOAD, location, const_cast<char *>(script));
}

int sm_mnscript_unload(int location, const char *script)
{
    return send(MENU_OP_UNLOAD, location, const_cast<char *>(script));
}

int sm_menu_create(int location, const char *script, const char *menu)
{
    MENU_REQUEST r = request_for(location, script, menu);
    return send(MENU_OP_MENU_CREATE, 0, &r);
}

int sm_menu_change(int location, const char *script, const char *menu, int property, int value, const char *text)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.property = property;
    r.value = value;
    r.text = const_cast<char *>(text);
    return send(MENU_OP_MENU_CHANGE, 0, &r);
}

int sm_menu_get_int(int location, const char *script, const char *menu, int property)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.property = property;
    return get_int(MENU_OP_MENU_GET, r);
}

char *sm_menu_get_str(int location, const char *script, const char *menu, int property)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.property = property;
    return get_str(MENU_OP_MENU_GET, r);
}

int sm_menu_delete(int location, const char *script, const char *menu)
{
    MENU_REQUEST r = request_for(location, script, menu);
    return send(MENU_OP_MENU_DELETE, 0, &r);
}

// The new item's type travels in r.value and its name in r.text, the same members that carry the
// new property value in a change.
int sm_mnitem_create(int location, const char *script, const char *menu, int position, int type, const char *name)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.position = position;
    r.value = type;
    r.text = const_cast<char *>(name);
    return send(MENU_OP_ITEM_CREATE, 0, &r);
}

int sm_n_mnitem_create(int location, const char *script, const char *menu, const char *item, int type,
                       const char *name)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.item = item;
    r.value = type;
    r.text = const_cast<char *>(name);
    return send(MENU_OP_ITEM_CREATE, 0, &r);
}

int sm_mnitem_change(int location, const char *script, const char *menu, int position, int property, int value,
                     const char *text)
{
    return item_change(location, script, menu, nullptr, position, property, value, text);
}

int sm_n_mnitem_change(int location, const char *script, const char *menu, const char *item, int property,
                       int value, const char *text)
{
    return item_change(location, script, menu, item, -1, property, value, text);
}

int sm_mnitem_get_int(int location, const char *script, const char *menu, int position, int property)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.position = position;
    r.property = property;
    return get_int(MENU_OP_ITEM_GET, r);
}

int sm_n_mnitem_get_int(int location, const char *script, const char *menu, const char *item, int property)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.item = item;
    r.property = property;
    return get_int(MENU_OP_ITEM_GET, r);
}

char *sm_mnitem_get_str(int location, const char *script, const char *menu, int position, int property)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.position = position;
    r.property = property;
    return get_str(MENU_OP_ITEM_GET, r);
}

char *sm_n_mnitem_get_str(int location, const char *script, const char *menu, const char *item, int property)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.item = item;
    r.property = property;
    return get_str(MENU_OP_ITEM_GET, r);
}

int sm_mnitem_delete(int location, const char *script, const char *menu, int position)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.position = position;
    return send(MENU_OP_ITEM_DELETE, 0, &r);
}

int sm_n_mnitem_delete(int location, const char *script, const char *menu, const char *item)
{
    MENU_REQUEST r = request_for(location, script, menu);
    r.item = item;
    return send(MENU_OP_ITEM_DELETE, 0, &r);
}

// Each use defines four functions for one fixed location: by position or by item name (the n_
// forms), and for an integer (i) or a text (s). The integer forms send a null text and the text
// forms send value 0. With suffix app the first is sm_mnitem_change_i_app. The uses must stay
// inside the extern "C" block so that the pasted names are exported unmangled.
#define CHANGE_BY_POSITION(suffix, location)                                                                       \
    int sm_mnitem_change_i_##suffix(const char *script, const char *menu, int position, int property, int value)   \
    {                                                                                                              \
        return item_change(location, script, menu, nullptr, position, property, value, nullptr);                  \
    }                                                                                                              \
    int sm_mnitem_change_s_##suffix(const char *script, const char *menu, int position, int property,             \
                                    const char *text)                                                              \
    {                                                                                                              \
        return item_change(location, script, menu, nullptr, position, property, 0, text);                         \
    }                                                                                                              \
    int sm_n_mnitem_change_i_##suffix(const char *script, const char *menu, const char *item, int property,       \
                                      int value)                                                                   \
    {                                                                                                              \
        return item_change(location, script, menu, item, -1, property, value, nullptr);                           \
    }                                                                                                              \
    int sm_n_mnitem_change_s_##suffix(const char *script, const char *menu, const char *item, int property,       \
                                      const char *text)                                                            \
    {                                                                                                              \
        return item_change(location, script, menu, item, -1, property, 0, text);                                  \
    }
CHANGE_BY_POSITION(app, MNL_APPLIC)
CHANGE_BY_POSITION(screen, MNL_SCREEN)
CHANGE_BY_POSITION(field, MNL_FIELD)
#undef CHANGE_BY_POSITION

int sm_mnitem_change_i_any(const char *script, const char *menu, int position, int property, int value)
{
    return item_change_any(script, menu, nullptr, position, property, value, nullptr);
}
int sm_mnitem_change_s_any(const char *script, const char *menu, int position, int property, const char *text)
{
    return item_change_any(script, menu, nullptr, position, property, 0, text);
}
int sm_n_mnitem_change_i_any(const char *script, const char *menu, const char *item, int property, int value)
{
    return item_change_any(script, menu, item, -1, property, value, nullptr);
}
int sm_n_mnitem_change_s_any(const char *script, const char *menu, const char *item, int property, const char *text)
{
    return item_change_any(script, menu, item, -1, property, 0, text);
}

// The scope to install into travels as the value; the location, script and menu that identify what
// is installed go in the request.
int sm_menu_install(int scope, int location, const char *script, const char *menu)
{
    MENU_REQUEST r = request_for(location, script, menu);
    return send(MENU_OP_INSTALL, scope, &r);
}

int sm_menu_remove(int scope) { return send(MENU_OP_REMOVE, scope, nullptr); }

char *sm_inst_script(int scope)
{
    MenuState &st = menu_state();
    // The error is set first and cleared once the scope is in range and its slot is filled. A null
    // answer with last_error 0 therefore means that a menu is installed but its record has no
    // script.
    st.last_error = MNERR_DATA;
    if (scope < 0 || scope >= MNS_SCOPES || !st.slots[scope])
        return nullptr;
    st.last_error = 0;
    return st.slots[scope]->script ? st.slots[scope]->script->name : nullptr;
}

int sm_menu_bar_error(void) { return menu_state().last_error; }

int sm_popup_at_cur(void)
{
    MenuState &st = menu_state();
    SCREEN_REC *screen = model().current_screen;
    if (!st.dispatcher || !screen)
        return MNERR_NOT_SUPPORTED;
    menu_popup_record(screen, screen->cursor_line + screen->origin_line, screen->cursor_column + screen->origin_column,
                      screen->cur_field);
    sm_ungetkey(POPUP_MENU);
    return 0;
}

} // extern "C"

// The key is handed back unchanged, even when it has caused the switch, so the caller still has to
// process it.
int menu_system_key(int key)
{
    if (key == SFTS && menu_state().dispatcher)
        menu_request(MENU_OP_SYSTEM_SWITCH, 0, nullptr);
    return key;
}

int menu_toggle_set(int value) { return menu_request(MENU_OP_SYSTEM_SET, value, nullptr); }

void menu_flush() { menu_request(MENU_OP_FLUSH, 0, nullptr); }

// The dispatcher leaves the record in r.installed. A request that fails gives null, without the
// reason.
MENU_INSTALLED *menu_scope_top_get(int scope)
{
    MENU_REQUEST r;
    menu_request_clear(&r);
    return menu_request(MENU_OP_SCOPE_TOP, scope, &r) == 0 ? static_cast<MENU_INSTALLED *>(r.installed) : nullptr;
}

int menu_scope_push(int scope, MENU_INSTALLED *record)
{
    MENU_REQUEST r;
    menu_request_clear(&r);
    r.installed = record;
    return menu_request(MENU_OP_SCOPE_PUSH, scope, &r);
}

int menu_scope_pop(int scope) { return menu_request(MENU_OP_SCOPE_POP, scope, nullptr); }

int menu_installed_free(MENU_INSTALLED *record)
{
    MENU_REQUEST r;
    menu_request_clear(&r);
    r.installed = record;
    return menu_request(MENU_OP_INSTALLED_FREE, 0, &r);
}

// Unlike the scope calls above, this one goes through menu_send, so its answer replaces
// last_error.
int menu_screen_popup_drop(SCREEN_REC *screen) { return send(MENU_OP_SCREEN_POPUP_DROP, 0, screen); }

int menu_ext_ensure(void *object)
{
    MenuState &st = menu_state();
    return st.dispatcher ? st.dispatcher(MENU_OP_EXT_ENSURE, 0, object) : MNERR_NOT_SUPPORTED;
}

void sm_mn_free_request(EXT_BLOCK *block)
{
    MenuState &st = menu_state();
    if (st.dispatcher)
        st.dispatcher(MENU_OP_EXT_FREE, 0, block);
}

int sm_mn_bar_activate()
{
    MenuState &st = menu_state();
    if (!st.dispatcher)
        return MNERR_NOT_SUPPORTED;
    // Searches from the top screen down, and the first screen with an installed menu supplies the
    // bar. A screen without a menu thus leaves the bar of the one below it in use.
    for (SCREEN_REC *screen = window_state().display_top; screen; screen = screen->below) {
        MENU_EXT *ext = menu_object_ext(screen, EXT_MENU, false);
        if (ext && ext->installed) {
            st.slots[MNS_SCREEN] = ext->installed;
            // The record becomes the sole entry of the screen scope, so a link left from an
            // earlier installation must not stay behind it. The changed flag is set before
            // MENU_OP_BAR_SELECT so that the dispatcher finds it there.
            ext->installed->next = nullptr;
            ext->installed->flags |= MENU_INST_CHANGED;
            st.dispatcher(MENU_OP_BAR_SELECT, 0, nullptr);
            return 0;
        }
    }
    // No displayed screen has a menu, so the slot is emptied; otherwise it could go on pointing to
    // the record of a screen that has left the display.
    st.slots[MNS_SCREEN] = nullptr;
    return 0;
}

// The code from the dispatcher is not returned; it stays in last_error, and the caller goes by the
// record alone.
MENU_INSTALLED *menu_popup_choose()
{
    MENU_REQUEST r;
    menu_request_clear(&r);
    send(MENU_OP_POPUP_CHOOSE, 0, &r);
    return static_cast<MENU_INSTALLED *>(r.installed);
}

int menu_key_translate(int key)
{
    MenuState &st = menu_state();
    int split = key_modifier_split(key);
    // Function keys carry Alt and Shift in other bits than the remaining keys, so the kind of key
    // decides which bits are tested and removed. If split holds QK_ALT_1 and 'f', strip is 102,
    // the plain letter, and that is what the menu bar is asked about.
    bool fkey = (split & QK_FKEY) != 0;
    int alt = fkey ? QK_ALT_2 : QK_ALT_1;
    int strip = split & ~(fkey ? (QK_ALT_2 | QK_SHFT_2) : (QK_ALT_1 | QK_SHFT_1));
    /* An alt-held letter that is no mnemonic stays the key it was: never
       the plain letter, which would be typed as data. */
    if ((split & alt) && strip >= 0 && strip <= 255)
        return char_menu_key(strip) == MNBR ? static_cast<int>(MNBR) : key;
    // Keys held with Alt whose stripped code is 0 to 255 have returned above and do not reach the
    // accelerators. For the others, the item's control string is bound first and QCTL then
    // replaces the key, so that the string is there when QCTL is handled. If there is no control
    // string or the binding fails, the key passes through unchanged.
    if (key != 0 && st.dispatcher) {
        MENU_ITEM *item = menu_accel_find(key);
        if (item && item->control && exec_service(EXEC_BIND_QCTL, item->control) == 0)
            return QCTL;
    }
    return key;
}

int menu_ext_ensure_chain(EXT_BLOCK **chain)
{
    if (!menu_state().dispatcher)
        return MNERR_NOT_SUPPORTED;
    // A chain that already has a menu block counts as success. This makes repeated calls harmless
    // and keeps a second EXT_MENU block off the chain.
    if (ext_block_find(*chain, EXT_MENU))
        return 0;
    EXT_BLOCK *block = ext_block_new(EXT_MENU, EXT_HEAD + sizeof(MENU_EXT));
    if (!block)
        return MNERR_MALLOC;
    // From here the chain holds the block; menu_ext_release later passes it to the dispatcher to
    // be freed.
    ext_block_push(chain, block);
    return 0;
}

namespace {
const char SYSTEM_SCRIPT[] = "smsysmen";
const char SYSTEM_MENU[] = "sm_main_menu";
} // namespace

void menu_system_start()
{
    char_menu_install();
    // The system entry is taken out of the options menu only if that script was loaded and
    // menu_ws_present answers non-zero.
    if (sm_mnscript_load(MNL_APPLIC, "smoptmen") == 0 && menu_ws_present())
        sm_n_mnitem_delete(MNL_APPLIC, "smoptmen", "sm_options_menu", "sm_opt_sys");
    // The answer is not checked, so start-up goes on even when the system menu cannot be
    // installed.
    sm_menu_install(MNS_SYSTEM, MNL_APPLIC, SYSTEM_SCRIPT, SYSTEM_MENU);
}

// Answers the earlier active state, which a caller can pass back as enable to restore it. When the
// state cannot be read the answer is -1 and no change is attempted.
int menu_system_item(const char *item, int enable)
{
    int was = sm_n_mnitem_get_int(MNL_APPLIC, SYSTEM_SCRIPT, SYSTEM_MENU, item, MNI_ACTIVE);
    if (was >= 0)
        sm_n_mnitem_change(MNL_APPLIC, SYSTEM_SCRIPT, SYSTEM_MENU, item, MNI_ACTIVE, enable ? 1 : 0, nullptr);
    return was;
}

int menu_screen_request(int operation, EXT_BLOCK **chain)
{
    /* Suspended menus let a window open as if there were none. */
    if (menu_state().suspended)
        return 0;
    // This operation is handled here because the dispatcher's own version takes an object, as
    // menu_ext_ensure passes it, whereas the caller has a chain of blocks.
    if (operation == MENU_OP_EXT_ENSURE)
        return menu_ext_ensure_chain(chain);
    return menu_request(operation, 0, chain);
}

// Which screen is passed makes no difference: the choice is made again from the top of the
// display.
int menu_bar_activate_screen(SCREEN_REC *) { return sm_mn_bar_activate(); }

// The popup is removed through the element's widget, so the request concerns the widget as a whole
// and not this one element.
void menu_field_popup_remove(FIELD_REC *element)
{
    if (element)
        menu_widget_popup_remove(element->widget);
}

void menu_viewport_resize_item(int active)
{
    sm_n_mnitem_change(MNL_APPLIC, SYSTEM_SCRIPT, "sm_viewport_menu", "sm_vp_resize", MNI_ACTIVE, active ? 1 : 0,
                       nullptr);
}

// Blocks with other tags are left alone, so this can be called for any block of a chain. Menu
// blocks are freed by the dispatcher, and without one nothing is done.
void menu_ext_release(void *, EXT_BLOCK *block)
{
    if (block->tag == EXT_MENU || block->tag == EXT_MENU_REQUEST)
        sm_mn_free_request(block);
}
