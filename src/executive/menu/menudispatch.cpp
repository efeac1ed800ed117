/*
 * menudispatch.cpp - the menu dispatcher: every menu request by its
 * operation code, and its installation at start-up.
 */
#include "menuops.h"

#include "korv/executive/charmenu.h"
#include "korv/model/screen.h"

namespace {
MENU_REQUEST *request_of(void *data) { return static_cast<MENU_REQUEST *>(data); }
} // namespace

// The operation decides what the other two arguments mean: value is a location, a scope or a
// switch setting, and data is a script name, a request, a screen or an extension block. The casts
// are unchecked, so the caller must pass the type that belongs to the code. An unknown operation
// returns 0, the same as success.
int menu_dispatch(int operation, int value, void *data)
{
    switch (operation) {
    case MENU_OP_LOAD: return menu_script_load(value, static_cast<const char *>(data));
    case MENU_OP_UNLOAD: return menu_script_unload(value, static_cast<const char *>(data));
    case MENU_OP_BAR_SELECT: menu_bar_select(); return 0;
    case MENU_OP_SYSTEM_SWITCH: return menu_system_switch();
    case MENU_OP_SYSTEM_SET: return menu_system_set(value);
    /* A bar made for another display width is made again (the terminal
       was resized). */
    case MENU_OP_FLUSH: return char_menu_installed() ? char_menu_service(CM_FIT_DISPLAY, 0, nullptr) : 0;
    case MENU_OP_MENU_CREATE: return menu_create(request_of(data));
    case MENU_OP_MENU_CHANGE: return menu_change(request_of(data));
    case MENU_OP_MENU_GET: return menu_get(request_of(data));
    case MENU_OP_MENU_DELETE: return menu_delete(request_of(data));
    case MENU_OP_ITEM_CREATE: return menu_item_create(request_of(data));
    case MENU_OP_ITEM_CHANGE: return menu_item_change(request_of(data));
    case MENU_OP_ITEM_GET: return menu_item_get(request_of(data));
    case MENU_OP_ITEM_DELETE: return menu_item_delete(request_of(data));
    case MENU_OP_INSTALL: return menu_install(value, request_of(data));
    case MENU_OP_REMOVE: return menu_remove(value);
    // Null data is refused here, before the call is made.
    case MENU_OP_SCOPE_TOP: return data ? menu_scope_top(value, request_of(data)) : MNERR_NULL;
    case MENU_OP_SCOPE_PUSH: return menu_scope_push_request(value, request_of(data));
    case MENU_OP_SCOPE_POP: return menu_scope_pop_request(value);
    case MENU_OP_INSTALLED_FREE: return menu_installed_free_request(request_of(data));
    case MENU_OP_SCREEN_POPUP_DROP: return menu_screen_popup_drop_request(static_cast<SCREEN_REC *>(data));
    case MENU_OP_EXT_ENSURE: menu_ext_ensure_request(data); return 0;
    case MENU_OP_EXT_FREE: menu_ext_free_request(static_cast<EXT_BLOCK *>(data)); return 0;
    case MENU_OP_POPUP_CHOOSE: menu_popup_choose_request(request_of(data)); return 0;
    default: return 0;
    }
}

extern "C" void sm_mncrinit6(void) { menu_state().dispatcher = menu_dispatch; }

// Puts the whole menu state back to its initial values. Installed menus are removed before the
// application scripts are freed, while the menus they refer to still exist.
void menu_state_reset()
{
    MenuState &st = menu_state();
    st.cells = MenuCells{};
    // A scope can hold several records, so menu_remove is repeated until its slot is empty.
    for (int scope = 0; scope < MNS_SCOPES; ++scope)
        while (st.slots[scope])
            menu_remove(scope);
    while (MENU_SCRIPT *script = st.app_scripts) {
        // The list head moves on first, so it does not point to a freed script.
        st.app_scripts = script->next;
        menu_script_free(script);
    }
    // This also resets the dispatcher pointer, so sm_mncrinit6 has to run again before requests
    // can go through it.
    st = MenuState{};
}
