/*
 * menuedit.cpp - loading and unloading scripts, and creating, changing,
 * querying and deleting menus and items (requests 11, 12, 21-24, 31-34).
 */
#include "menuops.h"

namespace {

bool empty_name(const char *name) { return !name || !*name; }

// Both range tests include their ends and rely on the order of the type constants: a new type
// placed between the limits is accepted without a change here.
bool item_type_valid(int type)
{
    return (type >= MI_SEPARATOR && type <= MI_TOGGLE_BTTN) || type == MT_WINDOWS_OPT || type == MT_WINDOWS_LIST ||
           (type >= MT_EDIT_CUT && type <= MT_EDIT_SPECIAL);
}

/* 0 when there is a request and its location is one of the menu system's,
   else the error. */
int request_check(const MENU_REQUEST *request)
{
    if (!request)
        return MNERR_DATA;
    return menu_location_valid(request->location) ? 0 : MNERR_LOCATION;
}

/* The menu a request names, in its location's scope. */
int request_menu(MENU_REQUEST *request, MENU_NODE **menu)
{
    // An error from the check is nonzero and is returned as it is; menu is then left untouched, so
    // callers set it to null beforehand.
    if (int rc = request_check(request))
        return rc;
    return menu_find_in_scope(request->location, nullptr, request->script, request->menu, menu, nullptr);
}

/* The item a request names, with its menu and script. */
int request_item(MENU_REQUEST *request, MENU_SCRIPT **script, MENU_NODE **menu, MENU_ITEM ***link)
{
    if (int rc = request_check(request))
        return rc;
    return menu_item_find(request, script, menu, link);
}

// Walks the links instead of the scripts, so the head of the list needs no special case. The
// script is not freed, and one that is not in the list changes nothing.
void script_unlink(MENU_SCRIPT **list, MENU_SCRIPT *script)
{
    for (MENU_SCRIPT **at = list; *at; at = &(*at)->next)
        if (*at == script) {
            *at = script->next;
            return;
        }
}

} // namespace

// Frees a script with its menus and name. The caller must have taken it out of its list first,
// because the list is not touched here.
void menu_script_free(MENU_SCRIPT *script)
{
    if (!script)
        return;
    // All menus are detached before the first one is freed. Items of one menu can point to another
    // as their submenu, so a single pass could meet a menu that is already gone.
    for (MENU_NODE *menu = script->menus; menu; menu = menu->next)
        menu_detach(menu);
    for (MENU_NODE *menu = script->menus; menu;) {
        MENU_NODE *next = menu->next;
        menu_node_free(menu);
        menu = next;
    }
    menu_free(script->name);
    menu_free(script);
}

// Loads a script file and puts it in the location's list in place of a script with the same name.
// The new script is read completely before the old one is touched, so a failed load leaves the old
// one in use.
int menu_script_load(int location, const char *name)
{
    if (!name)
        return MNERR_SCRIPT;
    if (!menu_location_valid(location))
        return MNERR_LOCATION;
    MENU_SCRIPT **list = nullptr;
    int rc = menu_location_scripts(location, true, &list);
    if (rc != 0)
        return rc;
    MENU_SCRIPT *script = menu_new<MENU_SCRIPT>();
    if (!script || !menu_text_copy(&script->name, name)) {
        menu_free(script);
        return MNERR_MALLOC;
    }
    rc = menu_script_load_file(script);
    if (rc != 0) {
        menu_script_free(script);
        return rc;
    }
    if (MENU_SCRIPT *old = menu_script_find(*list, name)) {
        script_unlink(list, old);
        menu_script_free(old);
        // Installed records may still refer to menus of the script just freed, so they are checked
        // before menu_bar_select looks at them again.
        menu_installed_check();
    }
    script->next = *list;
    *list = script;
    menu_bar_select();
    return 0;
}

// Unloads one script by name, or all scripts of the location when the name is null. An unknown
// name returns early, with nothing changed and no new choice of bar.
int menu_script_unload(int location, const char *name)
{
    if (!menu_location_valid(location))
        return MNERR_LOCATION;
    MENU_SCRIPT **list = nullptr;
    int rc = menu_location_scripts(location, false, &list);
    if (rc != 0)
        return rc;
    if (name) {
        MENU_SCRIPT *script = menu_script_find(*list, name);
        if (!script)
            return MNERR_SCRIPT;
        script_unlink(list, script);
        menu_script_free(script);
    } else {
        /* the loop ends when the lookup finds no script: that is the answer */
        while (MENU_SCRIPT *script = *list) {
            *list = script->next;
            menu_script_free(script);
        }
        rc = MNERR_SCRIPT;
    }
    menu_installed_check();
    menu_bar_select();
    return rc;
}

// Appends an empty menu to a script, making the script first if the location has none of that
// name. A menu name already used in the script is refused with MNERR_DATA.
int menu_create(MENU_REQUEST *request)
{
    // A null request passes this test on purpose of the order: request_check below turns it into
    // the same MNERR_DATA.
    if (request && !request->menu)
        return MNERR_DATA;
    if (int rc = request_check(request))
        return rc;
    MENU_SCRIPT **list = nullptr;
    int rc = menu_location_scripts(request->location, true, &list);
    if (rc != 0)
        return rc;
    const char *script_name = empty_name(request->script) ? nullptr : request->script;
    MENU_SCRIPT *script = menu_script_find(*list, script_name);
    MENU_SCRIPT *made = nullptr;
    if (!script) {
        // Without a script name the lookup may still find a script, but a new one cannot be made,
        // as it would have no name.
        if (!script_name)
            return MNERR_DATA;
        made = menu_new<MENU_SCRIPT>();
        if (!made || !menu_text_copy(&made->name, script_name)) {
            menu_free(made);
            return MNERR_MALLOC;
        }
        made->next = *list;
        *list = made;
        script = made;
    }
    // One walk does two jobs: it looks for a duplicate name and ends at the last link, where the
    // new menu is attached.
    MENU_NODE **tail = &script->menus;
    for (; *tail; tail = &(*tail)->next)
        if (menu_text_equal((*tail)->name, request->menu))
            return MNERR_DATA;
    MENU_NODE *menu = menu_node_new(MNF_NEW_MENU);
    if (!menu || !menu_text_copy(&menu->name, request->menu)) {
        menu_free(menu);
        // A script made only for this menu is taken out again, so a failed call leaves the list as
        // it was. A script that existed before is kept.
        if (made) {
            script_unlink(list, made);
            menu_script_free(made);
        }
        return MNERR_MALLOC;
    }
    *tail = menu;
    script->menu_count++;
    menu_submenu_link(script, menu);
    menu_bar_select();
    return 0;
}

int menu_change(MENU_REQUEST *request)
{
    MENU_NODE *menu = nullptr;
    int rc = request_menu(request, &menu);
    if (rc != 0)
        return rc;
    bool changed = false;
    rc = menu_prop_set(menu, nullptr, request, &changed);
    // Setting a property to the value it already has ends here with 0, without a redraw or a
    // notice.
    if (rc != 0 || !changed)
        return rc;
    // The mark must be set before menu_bar_select, which otherwise returns early when this menu's
    // scope is already shown.
    menu->state |= MNS_CHANGED;
    menu_bar_select();
    menu_notice_pair(WSR_MENU_CHANGED, request->property, menu, nullptr);
    return 0;
}

int menu_get(MENU_REQUEST *request)
{
    MENU_NODE *menu = nullptr;
    int rc = request_menu(request, &menu);
    if (rc != 0)
        return rc;
    // The null item tells menu_prop_get that the property of the menu itself is wanted;
    // menu_item_get passes an item instead.
    return menu_prop_get(menu, nullptr, request);
}

int menu_delete(MENU_REQUEST *request)
{
    if (int rc = request_check(request))
        return rc;
    MENU_SCRIPT **list = nullptr;
    int rc = menu_location_scripts(request->location, false, &list);
    if (rc != 0)
        return rc;
    MENU_SCRIPT *script = menu_script_find(*list, empty_name(request->script) ? nullptr : request->script);
    if (!script)
        return MNERR_SCRIPT;
    MENU_NODE **at = &script->menus;
    // Without a menu name the condition stops at once, so the script's first menu is deleted.
    while (*at && !(!request->menu || menu_text_equal((*at)->name, request->menu)))
        at = &(*at)->next;
    MENU_NODE *menu = *at;
    if (!menu)
        return MNERR_MENU;
    // Items of the same script that open this menu lose their pointer before it is freed. Their
    // submenu_name is left as it is.
    for (MENU_NODE *m = script->menus; m; m = m->next)
        for (MENU_ITEM *item = m->items; item; item = item->next)
            if (item->submenu == menu)
                item->submenu = nullptr;
    menu_detach(menu);
    *at = menu->next;
    menu_node_free(menu);
    script->menu_count--;
    menu_installed_check();
    menu_bar_select();
    return 0;
}

// Creates an item in front of the one the request names, or at the link the lookup gives when it
// finds none. The type comes from request->value and the name from request->text.
int menu_item_create(MENU_REQUEST *request)
{
    if (int rc = request_check(request))
        return rc;
    if (!item_type_valid(request->value))
        return MNERR_DATA;
    MENU_NODE *menu = nullptr;
    int rc = menu_find_in_scope(request->location, nullptr, request->script, request->menu, &menu, nullptr);
    if (rc != 0)
        return rc;
    // An item name must be unique within its menu. A request without text skips this test and gets
    // an empty name, so several unnamed items, such as separators, can stand side by side.
    if (request->text && menu_item_at(menu, request->text, -1))
        return MNERR_DATA;
    MENU_SCRIPT *script = nullptr;
    MENU_ITEM **link = nullptr;
    rc = menu_item_find(request, &script, &menu, &link);
    // MNERR_ITEM is no failure here, since the position may lie past the last item. The link is
    // used below in that case too, so menu_item_find must set it even when it returns this error.
    if (rc != 0 && rc != MNERR_ITEM)
        return rc;
    MENU_ITEM *item = menu_item_new();
    if (!item || !menu_text_copy(&item->name, request->text ? request->text : "")) {
        menu_free(item);
        return MNERR_MALLOC;
    }
    item->type = request->value;
    // The new item starts with the menu's inheritable flags. The indicator bit is then kept for
    // MI_TOGGLE_BTTN alone, whatever the menu says.
    item->flags = menu->flags & MNF_ITEM_INHERITED;
    if (item->type != MI_TOGGLE_BTTN)
        item->flags &= ~static_cast<uint32_t>(MNF_INDICATOR);
    item->next = *link;
    *link = item;
    menu->state |= MNS_CHANGED;
    menu->item_count++;
    menu_bar_select();
    menu_notice_pair(WSR_MENU_ITEM_SHOW, MENU_PLACE_NEW, menu, item);
    return 0;
}

namespace {

// Compares the flags before and after a change and reports each place the item entered or left. An
// item moved from the menu to the toolbar gives add = MENU_PLACE_TOOLBAR and remove =
// MENU_PLACE_MENU, so one show and one hide notice go out.
void display_bits_changed(MENU_NODE *menu, MENU_ITEM *item, uint32_t old_flags)
{
    uint32_t now = item->flags;
    int add = 0, remove = 0;
    if ((old_flags & MNF_NOT_IN_MENU) && !(now & MNF_NOT_IN_MENU))
        add |= MENU_PLACE_MENU;
    if (!(old_flags & MNF_NOT_IN_MENU) && (now & MNF_NOT_IN_MENU))
        remove |= MENU_PLACE_MENU;
    if ((old_flags & MNF_ON_TOOLBAR) && !(now & MNF_ON_TOOLBAR))
        remove |= MENU_PLACE_TOOLBAR;
    if (!(old_flags & MNF_ON_TOOLBAR) && (now & MNF_ON_TOOLBAR)) {
        add |= MENU_PLACE_TOOLBAR;
        // The item joins the toolbar before its show notice and leaves it only after its hide
        // notice, so it is on the toolbar while either notice is handled.
        menu_toolbar_add(menu, item);
    }
    if (add)
        menu_notice_pair(WSR_MENU_ITEM_SHOW, add, menu, item);
    if (remove)
        menu_notice_pair(WSR_MENU_ITEM_HIDE, remove, menu, item);
    if (remove & MENU_PLACE_TOOLBAR)
        menu_toolbar_remove(menu, item);
}

} // namespace

int menu_item_change(MENU_REQUEST *request)
{
    MENU_SCRIPT *script = nullptr;
    MENU_NODE *menu = nullptr;
    MENU_ITEM **link = nullptr;
    int rc = request_item(request, &script, &menu, &link);
    if (rc != 0)
        return rc;
    MENU_ITEM *item = *link;
    // The old flags are saved now because menu_prop_set overwrites them, and display_bits_changed
    // needs both states.
    uint32_t old_flags = item->flags;
    bool changed = false;
    rc = menu_prop_set(menu, item, request, &changed);
    if (rc != 0 || !changed)
        return rc;
    menu->state |= MNS_CHANGED;
    switch (request->property) {
    case MNI_DISPLAY_ON:
        display_bits_changed(menu, item, old_flags);
        break;
    case MNI_ORDER:
        // A new order matters only to an item on the toolbar. It is hidden at its old place,
        // sorted again and then shown at the new one, so the three calls must keep this order.
        if (item->flags & MNF_ON_TOOLBAR) {
            menu_notice_pair(WSR_MENU_ITEM_HIDE, MENU_PLACE_TOOLBAR, menu, item);
            menu_toolbar_resort(menu, item);
            menu_notice_pair(WSR_MENU_ITEM_SHOW, MENU_PLACE_TOOLBAR, menu, item);
        }
        break;
    case MNI_SUBMENU: {
        // The link is looked up again from the name, within the item's own script. If no menu
        // there has that name, the submenu stays null and no error is reported for it.
        item->submenu = nullptr;
        if (item->submenu_name)
            for (MENU_NODE *m = script->menus; m; m = m->next)
                if (menu_text_equal(m->name, item->submenu_name)) {
                    item->submenu = m;
                    break;
                }
        // An error from the rebuild does not stop the change: the notice and the new choice of bar
        // still follow, and the error is returned at the end.
        rc = menu_item_children_rebuild(menu, item);
        menu_notice_pair(WSR_MENU_ITEM_CHANGED, request->property, menu, item);
        break;
    }
    default:
        menu_notice_pair(WSR_MENU_ITEM_CHANGED, request->property, menu, item);
        break;
    }
    menu_bar_select();
    return rc;
}

int menu_item_get(MENU_REQUEST *request)
{
    MENU_SCRIPT *script = nullptr;
    MENU_NODE *menu = nullptr;
    MENU_ITEM **link = nullptr;
    int rc = request_item(request, &script, &menu, &link);
    if (rc != 0)
        return rc;
    return menu_prop_get(menu, *link, request);
}

// Deletes an item in a fixed order: its child instances go first, then the hide notice is sent
// while the item is still linked and readable, then it leaves the toolbar and the list, and only
// then is it freed.
int menu_item_delete(MENU_REQUEST *request)
{
    MENU_SCRIPT *script = nullptr;
    MENU_NODE *menu = nullptr;
    MENU_ITEM **link = nullptr;
    int rc = request_item(request, &script, &menu, &link);
    if (rc != 0)
        return rc;
    MENU_ITEM *item = *link;
    menu_item_children_free(item);
    menu_notice_pair(WSR_MENU_ITEM_HIDE, MENU_PLACE_DELETED, menu, item);
    if (item->flags & MNF_ON_TOOLBAR)
        menu_toolbar_remove(menu, item);
    *link = item->next;
    menu_item_free(item);
    menu->state |= MNS_CHANGED;
    menu->item_count--;
    menu_bar_select();
    return 0;
}
