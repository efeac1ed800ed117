/*
 * menuinstall.cpp - menus installed at the six scopes: installing and
 * removing them, the scope-stack requests, the menu extension blocks of
 * screens and widgets, and the check that drops installations whose menu
 * went away.
 */
#include "menutree.h"

#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screen.h"

namespace {

bool scope_valid(int scope) { return scope >= 0 && scope < MNS_SCOPES; }
bool empty_name(const char *name) { return !name || !*name; }

/* The extension block that owns the records of a screen-bound scope. */
MENU_EXT *owner_ext(int scope, bool create)
{
    // A screen's popup has a block of its own, tagged EXT_MENU_REQUEST, so one screen can hold a
    // menu and a popup at once. Scopes other than these three have no block and answer null, with
    // or without create.
    SCREEN_REC *screen = model().current_screen;
    switch (scope) {
    case MNS_SCREEN: return menu_object_ext(screen, EXT_MENU, create);
    case MNS_SCRN_POPUP: return menu_object_ext(screen, EXT_MENU_REQUEST, create);
    case MNS_FIELD: return menu_object_ext(menu_current_field_widget(), EXT_MENU, create);
    default: return nullptr;
    }
}

// The record must be out of its slot and block by now, since nothing is unlinked here. The script
// and menu it points at belong to the script lists and are left alone.
void record_free(MENU_INSTALLED *record)
{
    if (record->root)
        menu_instance_free(record->root, true);
    menu_free(record->script_name);
    menu_free(record->menu_name);
    menu_free(record);
}

/* The top record leaves its slot; freed when free_it. */
void slot_pop(int scope, bool free_it)
{
    // The slot must not be empty: top is used unchecked, so both callers test the slot first. With
    // free_it false the record lives on, detached, for whoever else still holds it.
    MenuState &st = menu_state();
    MENU_INSTALLED *top = st.slots[scope];
    st.slots[scope] = top->next;
    top->next = nullptr;
    if (free_it)
        record_free(top);
    // The record uncovered by the pop is marked as changed. If none is left and this scope was the
    // one shown, shown_scope goes back to -1.
    if (MENU_INSTALLED *now = st.slots[scope])
        now->flags |= MENU_INST_CHANGED;
    else if (st.shown_scope == scope)
        st.shown_scope = -1;
}

void ext_installed_release(MENU_EXT *ext);

// Narrows the requested locations to those the scope may draw from; 0 means none. A screen's menu
// or popup cannot come from a field's block, and a scope without a block takes application menus
// alone. The create calls are a needed side effect: they make the block in which menu_install
// later records the new installation.
int allowed_mask(int scope, int mask)
{
    SCREEN_REC *screen = model().current_screen;
    switch (scope) {
    case MNS_SCREEN:
    case MNS_SCRN_POPUP:
        if (!screen || !owner_ext(scope, true))
            return 0;
        return mask & (MNL_APPLIC | MNL_SCREEN);
    case MNS_FIELD:
        if (!menu_current_field_widget() || !owner_ext(scope, true))
            return 0;
        return mask & MNL_ANY;
    default: return mask & MNL_APPLIC;
    }
}

int installed_find(const MENU_REQUEST *request, int mask, int *location, MENU_SCRIPT **script, MENU_NODE **menu)
{
    // The search runs from the narrowest location outwards, so a field's menu hides one of the
    // same name in the screen or the application.
    static const int order[] = {MNL_FIELD, MNL_SCREEN, MNL_APPLIC};
    int rc = MNERR_SCRIPT;
    for (int where : order) {
        if (!(mask & where))
            continue;
        MENU_SCRIPT *known = nullptr;
        if (!empty_name(request->script)) {
            MENU_SCRIPT **list = nullptr;
            rc = menu_location_scripts(where, false, &list);
            // A location that is missing, or lacks the script, does not end the search. When all
            // fail, the caller gets the code of the last location tried, or MNERR_SCRIPT if the
            // mask let none through.
            if (rc != 0)
                continue;
            known = menu_script_find(*list, request->script);
            if (!known) {
                rc = MNERR_SCRIPT;
                continue;
            }
        }
        // With a script name alone, the script's first menu is taken. With a menu name alone,
        // known stays null and the lookup goes through all scripts of the location.
        if (!empty_name(request->menu) || !known) {
            rc = menu_find_in_scope(where, known, nullptr, empty_name(request->menu) ? nullptr : request->menu, menu,
                                    script);
        } else {
            *menu = known->menus;
            *script = known;
            rc = *menu ? 0 : MNERR_MENU;
        }
        if (rc == 0) {
            *location = where;
            return 0;
        }
    }
    return rc;
}

} // namespace

int menu_install(int scope, MENU_REQUEST *request)
{
    MenuState &st = menu_state();
    if (!scope_valid(scope))
        return MNERR_NOT_SUPPORTED;
    if (!request || (empty_name(request->script) && empty_name(request->menu)))
        return MNERR_SCRIPT;
    int mask = allowed_mask(scope, request->location);
    // MNS_OVERRIDE is left out because its installations stack. Elsewhere the top record goes
    // before the new menu is looked up, so a request that fails further down still leaves the old
    // menu removed.
    if (scope != MNS_OVERRIDE && st.slots[scope])
        menu_remove(scope);
    /* A record the screen or widget still holds, not the one shown, goes
       too: the new one takes its place in the block. */
    if (MENU_EXT *ext = owner_ext(scope, false))
        ext_installed_release(ext);
    if (mask == 0)
        return MNERR_LOCATION;
    int location = 0;
    MENU_SCRIPT *script = nullptr;
    MENU_NODE *menu = nullptr;
    int rc = installed_find(request, mask, &location, &script, &menu);
    if (rc != 0)
        return rc;
    MENU_INSTALLED *record = menu_new<MENU_INSTALLED>();
    // The root takes the current serial, which moves on only after a successful installation, so
    // two successful ones in a row get different numbers.
    MENU_INSTANCE *root = record ? menu_root_new(menu, scope, st.serial) : nullptr;
    if (!root) {
        menu_free(record);
        return MNERR_MALLOC;
    }
    record->location = location;
    // A failed name copy does not stop the installation, but the record can then no longer be
    // matched by name, so menu_installed_check drops it when it comes to the top.
    if (!menu_text_copy(&record->script_name, request->script) || !menu_text_copy(&record->menu_name, request->menu))
        record->flags |= MENU_INST_COPY_FAILED;
    record->flags |= MENU_INST_CHANGED;
    record->script = script;
    record->menu = menu;
    record->root = root;
    root->record = record;
    // The record is in no slot or block yet, so on failure freeing it, with its root and names,
    // undoes everything.
    if (menu_tree_build(root->node) != 0) {
        record_free(record);
        return MNERR_MALLOC;
    }
    // Field menus and screen popups are installed without this notice. The screen is passed along
    // just for MNS_SCREEN and MNS_OVERRIDE; other scopes that send the notice give null.
    if (scope != MNS_FIELD && scope != MNS_SCRN_POPUP) {
        SCREEN_REC *screen = scope == MNS_SCREEN || scope == MNS_OVERRIDE ? model().current_screen : nullptr;
        menu_notice_pair(WSR_MENU_INSTALL, scope, screen, root);
    }
    record->next = st.slots[scope];
    st.slots[scope] = record;
    // For a screen-bound scope the block now counts as the record's owner. menu_remove compares
    // this pointer with the slot's top to decide whether it may free the record.
    if (MENU_EXT *ext = owner_ext(scope, false))
        ext->installed = record;
    menu_bar_select();
    st.serial++;
    return 0;
}

int menu_remove(int scope)
{
    MenuState &st = menu_state();
    if (!scope_valid(scope))
        return MNERR_NOT_SUPPORTED;
    MENU_INSTALLED *top = st.slots[scope];
    if (!top)
        return MNERR_EMPTY_SCOPE;
    // A slot owns its record unless the scope is bound to a screen or widget. There the record is
    // freed only if the current block holds it; otherwise another block may still point at it, and
    // it merely leaves the slot.
    bool free_it = true;
    if (scope == MNS_SCREEN || scope == MNS_FIELD || scope == MNS_SCRN_POPUP) {
        MENU_EXT *ext = owner_ext(scope, false);
        free_it = ext && ext->installed == top;
        if (free_it)
            ext->installed = nullptr;
    }
    slot_pop(scope, free_it);
    menu_bar_select();
    return 0;
}

namespace {
bool stack_scope(int scope)
{
    // MNS_SCREEN and MNS_FIELD are refused. As this is a list of accepted scopes, it also serves
    // as the range check before the callers index the slots.
    return scope == MNS_APPLIC || scope == MNS_SYSTEM || scope == MNS_OVERRIDE || scope == MNS_SCRN_POPUP;
}
} // namespace

int menu_scope_top(int scope, MENU_REQUEST *request)
{
    if (!stack_scope(scope))
        return MNERR_NOT_SUPPORTED;
    MENU_INSTALLED *top = menu_state().slots[scope];
    if (!top)
        return MNERR_EMPTY_SCOPE;
    // The record stays in its slot and the request gets a plain pointer to it. A caller that wants
    // to keep it across menu_scope_pop_request must fetch it here first, because the pop does not
    // hand it back.
    request->installed = top;
    return 0;
}

int menu_scope_push_request(int scope, MENU_REQUEST *request)
{
    if (!stack_scope(scope))
        return MNERR_NOT_SUPPORTED;
    auto *record = static_cast<MENU_INSTALLED *>(request ? request->installed : nullptr);
    if (!record)
        return MNERR_NULL;
    MenuState &st = menu_state();
    record->flags = MENU_INST_CHANGED;
    // The record must not be in a slot already: overwriting next would cut the chain it was part
    // of.
    record->next = st.slots[scope];
    st.slots[scope] = record;
    menu_bar_select();
    return 0;
}

int menu_scope_pop_request(int scope)
{
    if (!stack_scope(scope))
        return MNERR_NOT_SUPPORTED;
    if (!menu_state().slots[scope])
        return MNERR_EMPTY_SCOPE;
    // The record is not freed. It can be pushed again or given to menu_installed_free_request.
    slot_pop(scope, false);
    menu_bar_select();
    return 0;
}

int menu_installed_free_request(MENU_REQUEST *request)
{
    auto *record = static_cast<MENU_INSTALLED *>(request ? request->installed : nullptr);
    if (!record)
        return MNERR_EMPTY_SCOPE;
    // Nothing is unlinked here, so the record must have been popped first, or its slot would point
    // at freed memory.
    record_free(record);
    return 0;
}

int menu_screen_popup_drop_request(SCREEN_REC *screen)
{
    if (!screen)
        return MNERR_NULL;
    MENU_EXT *ext = menu_object_ext(screen, EXT_MENU_REQUEST, false);
    if (!ext)
        return 0;
    MenuState &st = menu_state();
    SCREEN_REC *was_current = model().current_screen;
    MENU_INSTALLED *was_slot = st.slots[MNS_SCRN_POPUP];
    MENU_INSTALLED *record = ext->installed;
    // menu_remove finds the owning block through the current screen. The given screen is therefore
    // made current for a moment and its record put in the slot, so that the record counts as owned
    // and is freed.
    model().current_screen = screen;
    if (record) {
        record->next = nullptr;
        st.slots[MNS_SCRN_POPUP] = record;
        menu_remove(MNS_SCRN_POPUP);
    }
    model().current_screen = was_current;
    // The popup shown before comes back, unless it was the very record just freed.
    if (was_slot != record)
        st.slots[MNS_SCRN_POPUP] = was_slot;
    return 0;
}

int menu_ext_ensure_request(void *object)
{
    if (object)
        menu_object_ext(object, EXT_MENU, true);
    return 0;
}

namespace {

/* The block's installed record freed, and every slot that holds it emptied. */
void ext_installed_release(MENU_EXT *ext)
{
    MenuState &st = menu_state();
    MENU_INSTALLED *record = ext->installed;
    if (!record)
        return;
    // The break leaves only the inner loop, so every scope's chain is searched. Walking by the
    // address of each link lets a record be cut from the middle of a stack as well as from its
    // top.
    for (int scope = 0; scope < MNS_SCOPES; ++scope)
        for (MENU_INSTALLED **at = &st.slots[scope]; *at; at = &(*at)->next)
            if (*at == record) {
                *at = record->next;
                if (!st.slots[scope] && st.shown_scope == scope)
                    st.shown_scope = -1;
                break;
            }
    record->next = nullptr;
    record_free(record);
    ext->installed = nullptr;
}

} // namespace

void menu_widget_popup_remove(void *widget)
{
    if (MENU_EXT *ext = menu_object_ext(widget, EXT_MENU, false)) {
        ext_installed_release(ext);
        menu_bar_select();
    }
}

int menu_ext_free_request(EXT_BLOCK *block)
{
    if (!block)
        return 0;
    MENU_EXT *ext = ext_data<MENU_EXT>(block);
    // The installed record goes before the scripts, while the menus its tree was built from still
    // exist.
    ext_installed_release(ext);
    while (MENU_SCRIPT *script = ext->scripts) {
        ext->scripts = script->next;
        menu_script_free(script);
    }
    // Other scopes may show a menu from the scripts just freed; their lookups now fail and they
    // are removed.
    menu_installed_check();
    return 0;
}

void menu_installed_check()
{
    MenuState &st = menu_state();
    for (int scope = 0; scope < MNS_SCOPES; ++scope) {
        // Only the top of a stack is tested. Records below are looked at as they are uncovered,
        // and the first one that passes ends the work for that scope.
        while (MENU_INSTALLED *top = st.slots[scope]) {
            bool keep = !(top->flags & MENU_INST_COPY_FAILED) && top->menu;
            if (keep) {
                MENU_SCRIPT **list = nullptr;
                MENU_SCRIPT *script = menu_location_scripts(top->location, false, &list) == 0
                                          ? menu_script_find(*list, empty_name(top->script_name) ? nullptr
                                                                                                 : top->script_name)
                                          : nullptr;
                MENU_NODE *menu = nullptr;
                const char *menu_name = empty_name(top->menu_name) ? nullptr : top->menu_name;
                // The name alone is not enough: the lookup must give the same node. A script
                // loaded again under its old name has new nodes, so an installation of the old one
                // is dropped.
                keep = script && menu_find_in_scope(top->location, script, nullptr, menu_name, &menu, nullptr) == 0 &&
                       menu == top->menu;
            }
            if (keep)
                break;
            // This takes the top off the slot even when it does not free the record, so the loop
            // comes to an end.
            menu_remove(scope);
        }
    }
}
