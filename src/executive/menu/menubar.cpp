/*
 * menubar.cpp - the menu bar shown: which scope's menu it is, its mnemonic
 * table and accelerators, the system-menu switch, the popup menu of the
 * current field or screen, and the screen menu activated on window
 * changes.
 */
#include <cstring>
#include <string>

#include "menutree.h"

#include "korv/executive/charmenu.h"
#include "korv/executive/keys.h"
#include "korv/model/modelstate.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"

namespace {

// Fills the table that menu_key_lookup reads, one entry per key: 1 for an active item, 2 for an
// inactive one, 0 for none. The table is cleared before the null check, so a null menu leaves it
// empty. When two items share a key, the later one in the list wins.
void mnemonics_rebuild(MENU_NODE *menu)
{
    MenuState &st = menu_state();
    for (unsigned char &state : st.mnemonics)
        state = 0;
    if (!menu)
        return;
    for (MENU_ITEM *item = menu->items; item; item = item->next) {
        if (item->mnemonic < 0 || !item->label)
            continue;
        const char *p = item->label;
        // The mnemonic is an index into the label. The walk also stops at the terminator, so an
        // index past the end finds no character and the item is skipped below.
        for (int n = 0; *p && n < item->mnemonic; ++n)
            ++p;
        // An index that lands on a space moves to the next word: in "Save As", index 4 is the
        // space, so the key comes from the A at index 5.
        while (*p == ' ')
            ++p;
        if (!*p)
            continue;
        // The shift bit is cleared before the key is used as an index, and a key still outside the
        // table is dropped by the range check.
        int key = key_modifier_split(static_cast<unsigned char>(*p)) & ~QK_SHFT_1;
        if (key >= 0 && key < MENU_MNEMONIC_TABLE)
            st.mnemonics[key] = (item->flags & MNF_ACTIVE) ? 1 : 2;
    }
}

// Searches depth first in item order, so the first match wins. An inactive item is passed over
// together with its whole submenu, which makes the accelerators below it unreachable.
MENU_ITEM *accel_walk(MENU_NODE *menu, MENU_INSTALLED *record, int key)
{
    if (!menu)
        return nullptr;
    for (MENU_ITEM *item = menu->items; item; item = item->next) {
        if (!(item->flags & MNF_ACTIVE) || (item->state & MNS_VISITING))
            continue;
        if (item->type == MI_SUBMENU) {
            // The mark stops endless recursion when a submenu leads back to this same item. It is
            // taken off before the result is looked at, so a successful search leaves no marks
            // behind to hide items from the next one.
            item->state |= MNS_VISITING;
            MENU_ITEM *found = accel_walk(menu_item_submenu(item, record), record, key);
            item->state &= ~static_cast<uint32_t>(MNS_VISITING);
            if (found)
                return found;
        } else if (item->accel == key && (item->flags & MNF_ACCEL_ACTIVE)) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

// Chooses the scope to show: the override menu first, then the system menu if its switch is on,
// then the screen menu, then the application menu. Code that edits menus calls this after the
// edit, and the call costs little when nothing visible has changed.
void menu_bar_select()
{
    MenuState &st = menu_state();
    int candidate = MNS_APPLIC;
    if (st.slots[MNS_OVERRIDE])
        candidate = MNS_OVERRIDE;
    else if (st.system_switch)
        candidate = MNS_SYSTEM;
    else if (st.slots[MNS_SCREEN])
        candidate = MNS_SCREEN;
    // Only the application or system choice can still be empty here, as the other two were tested
    // above. The system scope is the last resort, and its slot may be empty too, so top can be
    // null from here on.
    if (!st.slots[candidate])
        candidate = MNS_SYSTEM;
    MENU_INSTALLED *top = st.slots[candidate];
    if (candidate == st.shown_scope) {
        // The same scope is shown again only if its record or its top menu is marked changed.
        // Editing code must therefore set the mark before it calls this function, or the edit does
        // not reach the display.
        bool changed = top && ((top->flags & MENU_INST_CHANGED) || (top->menu && (top->menu->state & MNS_CHANGED)));
        if (!changed)
            return;
    }
    st.shown_scope = candidate;
    if (top) {
        mnemonics_rebuild(top->menu);
        // Both marks are cleared once they are taken up, so the next call for the same scope
        // returns early.
        top->flags &= ~static_cast<uint32_t>(MENU_INST_CHANGED);
        if (top->menu)
            top->menu->state &= ~static_cast<uint32_t>(MNS_CHANGED);
    }
    char_menu_request(CM_CHANGED);
    if (menu_ws_present())
        menu_notice(WSR_MENU_NOTHING, 0, top ? top->root : nullptr);
}

int menu_shown_scope() { return menu_state().shown_scope; }

// The range check covers a shown_scope that is negative or past the slots. Callers must expect
// null, also for a valid scope whose slot is empty.
MENU_INSTALLED *menu_shown_record()
{
    MenuState &st = menu_state();
    return st.shown_scope >= 0 && st.shown_scope < MNS_SCOPES ? st.slots[st.shown_scope] : nullptr;
}

int menu_application_bar_unused() { return menu_state().system_switch != 0 ? 1 : 0; }

int menu_key_lookup(int character)
{
    if (character < 0 || character >= MENU_MNEMONIC_TABLE)
        return 0;
    return menu_state().mnemonics[character];
}

// One item can have different submenus in different installations. The child instance whose serial
// equals that of the record's root decides; without a record, a root or a match, the item's own
// submenu is used.
MENU_NODE *menu_item_submenu(MENU_ITEM *item, MENU_INSTALLED *record)
{
    if (record && record->root)
        for (MENU_INSTANCE *child = item->children; child; child = child->next_child)
            if (child->serial == record->root->serial)
                return child->node ? child->node->menu : nullptr;
    return item->submenu;
}

MENU_ITEM *menu_accel_find(int key)
{
    MENU_INSTALLED *record = menu_shown_record();
    if (!record || !record->menu || !record->root)
        return nullptr;
    return accel_walk(record->menu, record, key);
}

// The switch stays as it is when it is negative, while a character menu is open, or while a scope
// above MNS_SYSTEM is shown. The result is 0 in these cases too, so a caller cannot tell whether
// it moved.
int menu_system_switch()
{
    MenuState &st = menu_state();
    if (st.system_switch >= 0 && !char_menu_open() && st.shown_scope <= MNS_SYSTEM) {
        st.system_switch = !st.system_switch;
        menu_bar_select();
    }
    return 0;
}

// A nonzero value saves the current switch and replaces it; zero brings the saved one back. Only
// one value is kept: from 0, setting 1 and then 2 saves 1, so a following zero gives 1.
int menu_system_set(int value)
{
    MenuState &st = menu_state();
    if (value) {
        st.system_saved = st.system_switch;
        st.system_switch = value;
    } else {
        st.system_switch = st.system_saved;
    }
    menu_bar_select();
    return 0;
}

namespace {

/* Widget edits naming a popup menu's script and the menu. */
enum { EDIT_POPUP_SCRIPT = 18, EDIT_POPUP_MENU = 25 };

// True means that the edit exists, even with empty text. The copy ends at the first null byte or
// at the edit's length, whichever comes first, so the data needs no terminator.
bool widget_edit_text(WIDGET_REC *widget, int type, std::string *text)
{
    int length = 0;
    auto *p = reinterpret_cast<const char *>(edit_find_len(&widget->h.extensions, type, &length));
    if (!p)
        return false;
    *text = length > 0 ? std::string(p, strnlen(p, static_cast<size_t>(length))) : std::string();
    return true;
}

/* The current field's popup: the one installed for its widget, else the
   one its edits name, installed now. */
MENU_INSTALLED *field_popup(SCREEN_REC *screen)
{
    WIDGET_REC *widget = screen->cur_field ? screen->cur_field->widget : nullptr;
    if (!widget)
        return nullptr;
    MENU_EXT *ext = menu_object_ext(widget, EXT_MENU, false);
    if (ext && ext->installed)
        return ext->installed;
    std::string script, menu;
    bool has_script = widget_edit_text(widget, EDIT_POPUP_SCRIPT, &script);
    bool has_menu = widget_edit_text(widget, EDIT_POPUP_MENU, &menu);
    if (!has_script && !has_menu)
        return nullptr;
    MenuState &st = menu_state();
    // The slot is emptied first so that the value returned at the end can only come from the
    // installs below, not from the field popup of another widget.
    st.slots[MNS_FIELD] = nullptr;
    if (!menu_object_ext(widget, EXT_MENU, true))
        return nullptr;
    // A script that fails to load is not fatal: the request then goes out with the menu name
    // alone.
    if (has_script && menu_script_load(MNL_FIELD, script.c_str()) != 0)
        has_script = false;
    MENU_REQUEST r;
    menu_request_clear(&r);
    r.location = MNL_ANY;
    r.script = has_script ? script.c_str() : nullptr;
    r.menu = has_menu ? menu.c_str() : nullptr;
    // If the menu cannot be installed from the named script, a second try leaves the script out of
    // the request. The result of that try is read from the slot, which is still null if it failed.
    if (menu_install(MNS_FIELD, &r) != 0 && has_script) {
        r.script = nullptr;
        menu_install(MNS_FIELD, &r);
    }
    return st.slots[MNS_FIELD];
}

} // namespace

// Looks for the popup from the most specific place outwards: the current field, then the screen,
// then the record of the scope now shown. The answer goes into request->installed, which is null
// when none of them has a menu; the return value is 0 in either case.
int menu_popup_choose_request(MENU_REQUEST *request)
{
    MenuState &st = menu_state();
    MENU_INSTALLED *found = nullptr;
    if (st.shown_scope >= 0 && st.shown_scope <= MNS_OVERRIDE) {
        SCREEN_REC *screen = model().current_screen;
        // Field and screen popups count only if the current field is still the one stored by
        // menu_popup_record, and not in design mode. Otherwise the shown scope's menu is used.
        bool usable = screen && !(screen->flags & SF_DESIGN_MODE) && screen->cur_field == st.popup.field;
        if (usable) {
            found = field_popup(screen);
            if (!found) {
                MENU_EXT *ext = menu_object_ext(screen, EXT_MENU_REQUEST, false);
                if (ext && ext->installed)
                    found = ext->installed;
            }
        }
        if (!found)
            found = st.slots[st.shown_scope];
    }
    /* a 32-bit first word cannot hold the record: it goes in the reference word */
    if (request)
        request->installed = found;
    return 0;
}

const MENU_POPUP_AT &menu_popup_at() { return menu_state().popup; }

void menu_popup_record(SCREEN_REC *screen, int line, int column, FIELD_REC *field)
{
    menu_state().popup = {screen, line, column, field};
}
