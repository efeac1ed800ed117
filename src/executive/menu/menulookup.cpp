/*
 * menulookup.cpp - the three locations where scripts are kept (the
 * application's list, the current screen's and the current field's menu
 * extension blocks) and the lookups of scripts, menus and items in them.
 */
#include "menuops.h"

#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screen.h"

namespace {

bool empty_name(const char *name) { return !name || !*name; }

} // namespace

bool menu_location_valid(int location)
{
    // Exactly one location passes; a mask that combines several does not.
    return location == MNL_APPLIC || location == MNL_SCREEN || location == MNL_FIELD;
}

MENU_EXT *menu_object_ext(void *object, int tag, bool create)
{
    // A null object gives null even with create, so callers can pass a current screen or widget
    // without testing it first.
    if (!object)
        return nullptr;
    EXT_BLOCK *block = create ? ext_block_get_or_add(object, tag, EXT_HEAD + sizeof(MENU_EXT))
                              : ext_block_find(*obj_ext_chain(object), tag);
    return block ? ext_data<MENU_EXT>(block) : nullptr;
}

void *menu_current_field_widget()
{
    SCREEN_REC *screen = model().current_screen;
    if (!screen || !screen->cur_field)
        return nullptr;
    return screen->cur_field->widget;
}

// Hands out the address of the list head, not the first script, so that a caller can link scripts
// in or out. The application's list needs no block, so create has no effect there. On failure
// *list is not written.
int menu_location_scripts(int location, bool create, MENU_SCRIPT ***list)
{
    if (location == MNL_APPLIC) {
        *list = &menu_state().app_scripts;
        return 0;
    }
    void *object = nullptr;
    if (location == MNL_SCREEN)
        object = model().current_screen;
    else if (location == MNL_FIELD)
        object = menu_current_field_widget();
    // For an unknown location the object is still null, which ends in MNERR_LOCATION like a
    // missing screen or field.
    MENU_EXT *ext = menu_object_ext(object, EXT_MENU, create);
    if (!ext)
        return MNERR_LOCATION;
    *list = &ext->scripts;
    return 0;
}

// A null name matches the first script of the list; an empty string is compared like any other
// name.
MENU_SCRIPT *menu_script_find(MENU_SCRIPT *list, const char *name)
{
    for (MENU_SCRIPT *s = list; s; s = s->next)
        if (!name || menu_text_equal(s->name, name))
            return s;
    return nullptr;
}

int menu_find_in_scope(int location, MENU_SCRIPT *known, const char *script_name, const char *menu_name,
                       MENU_NODE **menu, MENU_SCRIPT **script)
{
    *menu = nullptr;
    // A script passed in known settles the matter: neither location nor script_name is looked at.
    // On failure *menu is null, while *script keeps what it had.
    MENU_SCRIPT *only = known;
    MENU_SCRIPT **list = nullptr;
    if (!only) {
        int rc = menu_location_scripts(location, false, &list);
        if (rc != 0)
            return rc;
        if (!empty_name(script_name)) {
            only = menu_script_find(*list, script_name);
            if (!only)
                return MNERR_SCRIPT;
        }
    }
    if (only) {
        // Within one chosen script, external menus are found too. A null menu_name takes the first
        // menu.
        for (MENU_NODE *m = only->menus; m; m = m->next)
            if (!menu_name || menu_text_equal(m->name, menu_name)) {
                *menu = m;
                if (script)
                    *script = only;
                return 0;
            }
        return MNERR_MENU;
    }
    // Without a chosen script, menus flagged MNF_EXTERNAL are passed over, so they can be reached
    // only by way of their script. The first match in list order wins.
    for (MENU_SCRIPT *s = *list; s; s = s->next)
        for (MENU_NODE *m = s->menus; m; m = m->next)
            if (!(m->flags & MNF_EXTERNAL) && (!menu_name || menu_text_equal(m->name, menu_name))) {
                *menu = m;
                if (script)
                    *script = s;
                return 0;
            }
    return MNERR_MENU;
}

MENU_ITEM *menu_item_at(MENU_NODE *menu, const char *name, int position)
{
    // Positions count from 0 and matter only when name is null.
    int n = 0;
    for (MENU_ITEM *item = menu->items; item; item = item->next, ++n)
        if (name ? menu_text_equal(item->name, name) : n == position)
            return item;
    return nullptr;
}

int menu_item_find(const MENU_REQUEST *request, MENU_SCRIPT **script, MENU_NODE **menu, MENU_ITEM ***link)
{
    int rc = menu_find_in_scope(request->location, nullptr, request->script, request->menu, menu, script);
    if (rc != 0)
        return rc;
    // The item's name is used only at position -1. If the name is then null too, no position
    // equals -1 and the walk runs to the end, which is the place to append.
    const char *name = request->position == -1 ? request->item : nullptr;
    bool by_name = name != nullptr;
    // The walk keeps the address of the link, so the caller can insert or unlink without looking
    // for the predecessor. With items A and B, position 1 answers the link inside A, and position
    // 5 answers MNERR_ITEM with the empty link inside B.
    MENU_ITEM **at = &(*menu)->items;
    for (int n = 0; *at; at = &(*at)->next, ++n)
        if (by_name ? menu_text_equal((*at)->name, name) : n == request->position) {
            *link = at;
            return 0;
        }
    *link = at;
    return MNERR_ITEM;
}

MENU_NODE *menu_search_by_scope(int scope, const char *name)
{
    static const int field_screen_app[] = {MNL_FIELD, MNL_SCREEN, MNL_APPLIC};
    // The scope sets where in the array the search starts, and it then runs to the end: a field
    // tries all three locations, a screen the last two, any other scope the application alone. No
    // script is named, so external menus are not found.
    const int *first = field_screen_app + 2;
    if (scope == MNS_SCREEN)
        first = field_screen_app + 1;
    else if (scope == MNS_FIELD)
        first = field_screen_app;
    for (const int *location = first; location != field_screen_app + 3; ++location) {
        MENU_NODE *menu = nullptr;
        if (menu_find_in_scope(*location, nullptr, nullptr, name, &menu, nullptr) == 0)
            return menu;
    }
    return nullptr;
}
