/*
 * menuevents.cpp - the frame's menu messages back to the core: a chosen
 * item runs its action, a highlighted one shows its status text, help on
 * an item asks the core for the item's help.
 */
#include "mwmenus.h"

#include "korv/display.h"
#include "mwstate.h"

namespace {

// A closing menu arrives as flags 0xFFFF with a null menu handle. Ids from 0xF000 up belong to
// system commands.
enum { MENU_CLOSED = 0xFFFF, SYSTEM_IDS = 0xF000 };
enum { MODE_NATIVE_MENU = 1, MODE_ITEM = 2, MODE_TEXT = 3 };

// Undoes the numbering of sm_mw_menu_item_build, which adds PI_COMMAND_BASE to the item's pool
// index.
PI_MENU_ITEM_REC *item_of(int id) { return sm_pi_menu_pool_entry(id - PI_COMMAND_BASE); }

void mdi(UINT message)
{
    if (HWND client = mw_state().mdi_client)
        SendMessageA(client, message, 0, 0);
}

} // namespace

extern "C" {

// Returns 1 when the command was carried out; an item whose action gives a nonzero result counts
// as not handled, like an unknown id.
int sm_mw_menu_command(int id)
{
    if (id >= PI_COMMAND_BASE && id <= MW_ID_ITEM_LAST)
        return sm_pi_menu_item_exec(item_of(id)) == 0 ? 1 : 0;
    switch (id) {
    case MW_ID_ARRANGE_ICONS: mdi(WM_MDIICONARRANGE); return 1;
    case MW_ID_TILE: mdi(WM_MDITILE); return 1;
    case MW_ID_CASCADE: mdi(WM_MDICASCADE); return 1;
    default: return 0;
    }
}

void sm_mw_menu_select(int item, int flags, HMENU menu)
{
    MW_MENUS &r = mw_menus();
    r.selected_item = item;
    r.selected_flags = flags;
    r.selected_menu = menu;
    // This test must come first: 0xFFFF also has the MF_SYSMENU and MF_POPUP bits set, so a
    // closing menu would otherwise be taken by a later branch.
    if (flags == MENU_CLOSED && !menu) {
        sm_pi_menu_status_clear();
    } else if ((flags & MF_SYSMENU) || item > MW_ID_ITEM_LAST) {
        sm_pi_menu_status_text(MODE_TEXT, const_cast<char *>(""));
    } else if (flags & MF_POPUP) {
        // For an item that opens a submenu, Windows passes its position instead of an id, hence
        // the lookup by GetSubMenu.
        HMENU sub = GetSubMenu(menu, item);
        sm_pi_menu_text111(MODE_NATIVE_MENU, sub);
        sm_pi_menu_status_text(MODE_NATIVE_MENU, sub);
    } else if (item < PI_COMMAND_BASE) {
        sm_pi_menu_status_text(MODE_TEXT, const_cast<char *>(""));
    } else {
        sm_pi_menu_text112(MODE_NATIVE_MENU, menu);
        sm_pi_menu_status_text(MODE_ITEM, item_of(item));
    }
    sm_m_flush();
}

void sm_mw_menu_help(int item, int flags, HMENU menu)
{
    if ((flags & MF_SYSMENU) || item >= SYSTEM_IDS)
        return;
    if (flags & MF_POPUP)
        sm_pi_menu_item_choose(MODE_NATIVE_MENU, GetSubMenu(menu, item));
    else if (item >= PI_COMMAND_BASE)
        sm_pi_menu_item_choose(MODE_ITEM, item_of(item));
}

} // extern "C"
