/*
 * menustate.cpp - the menu system's state, its records' allocation and
 * texts, submenu links and the notices to the window-system hook.
 */
#include "menustate.h"

#include <cstring>
#include <initializer_list>

#include "korv/foundation.h"
#include "korv/foundation/fcells.h"

// Keeps the menu system's one state object, made on first use, and gives the menu files zeroed
// memory for records and texts, so that a fresh record starts with null links and texts. A record
// owns its texts: setting one frees the old copy, and freeing a menu frees its items and their
// texts too. Submenu items name their menu by text, and the pointer is filled in from the name
// afterwards. Notices go to the window-system hook and are dropped when there is none.
MenuState &menu_state()
{
    static MenuState state;
    return state;
}

MenuCells &menu_cells() { return menu_state().cells; }

void menu_request_clear(MENU_REQUEST *request)
{
    *request = MENU_REQUEST{};
    request->position = -1;
}

void *menu_alloc(size_t size)
{
    void *block = sm_fmalloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void menu_free(void *block) { sm_ffree(block); }

bool menu_text_copy(char **field, const char *text, size_t length)
{
    // The extra byte is already zero from menu_alloc and ends the copy, so text itself needs no
    // terminator at length.
    char *copy = static_cast<char *>(menu_alloc(length + 1));
    if (!copy)
        return false;
    std::memcpy(copy, text, length);
    // The old text goes only after the copy is made, so text may point into *field, and a failed
    // allocation leaves the field as it was.
    menu_free(*field);
    *field = copy;
    return true;
}

bool menu_text_copy(char **field, const char *text)
{
    if (!text) {
        menu_free(*field);
        *field = nullptr;
        return true;
    }
    return menu_text_copy(field, text, std::strlen(text));
}

bool menu_text_equal(const char *a, const char *b)
{
    // Two nulls are equal, but null and an empty text are not.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

MENU_ITEM *menu_item_new()
{
    MENU_ITEM *item = menu_new<MENU_ITEM>();
    if (item) {
        item->mnemonic = -1;
        // 100 is the default order; item_write leaves it out of the script.
        item->order = 100;
    }
    return item;
}

MENU_NODE *menu_node_new(uint32_t flags)
{
    MENU_NODE *menu = menu_new<MENU_NODE>();
    if (menu)
        menu->flags = flags;
    return menu;
}

void menu_item_free(MENU_ITEM *item)
{
    if (!item)
        return;
    for (char *text : {item->label, item->control, item->submenu_name, item->stat_text, item->help_tag, item->memo,
                       item->tm_class, item->name, item->act_pixmap, item->inact_pixmap, item->arm_pixmap,
                       item->hot_pixmap, item->button_label, item->tool_tip, item->ext_help_tag, item->toolbar_name})
        menu_free(text);
    menu_free(item);
}

void menu_node_free(MENU_NODE *menu)
{
    if (!menu)
        return;
    for (MENU_ITEM *item = menu->items; item;) {
        MENU_ITEM *next = item->next;
        menu_item_free(item);
        item = next;
    }
    for (char *text : {menu->title, menu->help_tag, menu->entry_fnc, menu->exit_fnc, menu->name, menu->ext_help_tag})
        menu_free(text);
    menu_free(menu);
}

void menu_submenu_link(MENU_SCRIPT *script, MENU_NODE *menu)
{
    if (!menu->name)
        return;
    // An item already linked is passed over, so of two menus with the same name the first one
    // linked keeps the items.
    for (MENU_NODE *m = script->menus; m; m = m->next)
        for (MENU_ITEM *item = m->items; item; item = item->next)
            if (item->type == MI_SUBMENU && !item->submenu && menu_text_equal(item->submenu_name, menu->name))
                item->submenu = menu;
}

void menu_submenus_resolve(MENU_SCRIPT *script)
{
    // Items naming an external menu keep a null link here; child_build then searches for the name
    // by scope.
    for (MENU_NODE *menu = script->menus; menu; menu = menu->next)
        if (!(menu->flags & MNF_EXTERNAL))
            menu_submenu_link(script, menu);
}

bool menu_ws_present() { return foundation_cells().ws_hook != nullptr; }

void menu_notice(int request, int value, void *data)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(request, value, data);
}

void menu_notice_pair(int request, int value, void *first, void *second)
{
    // The pair lives on the stack, so its address is good only during the call.
    MENU_PAIR pair{first, second};
    menu_notice(request, value, &pair);
}
