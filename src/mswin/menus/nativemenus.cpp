/*
 * nativemenus.cpp - platform operations 2056-2063 and 2048: menu bars,
 * submenus and items built from the core's menus, changed, deleted and
 * destroyed; the frame's menu through the MDI client, with a placeholder
 * while no bar is current; the popup menu at the mouse pointer.
 */
#include "mwmenus.h"

#include <cstring>

#include "ini.h"
#include "korv/executive.h"
#include "korv/menus.h"
#include "mwstate.h"

namespace {

#define MW_SEC_WINDOWS_MENU "Korvimund WindowsMenu"
#define MW_SEC_EDIT_MENU "Korvimund EditMenu"

// Pixels kept free on each side of the pointer when the popup menu is placed.
enum { POPUP_EXCLUSION = 20 };

MW_MENUS g_menus{};

// A property that cannot be read counts as 0, so an item whose MNI_ACTIVE is unreadable comes out
// grayed.
int item_int(PI_MENU_ITEM_REC *item, int property)
{
    PI_PROP_VALUE v{};
    return sm_pi_menu_item_prop(item, property, &v) == 0 ? v.value : 0;
}

std::string item_text(PI_MENU_ITEM_REC *item, int property)
{
    PI_PROP_VALUE v{};
    return sm_pi_menu_item_prop(item, property, &v) == 0 && v.text ? v.text : "";
}

// The index becomes part of the native command id; -1 stands for an index that could not be read.
int pool_number(PI_MENU_ITEM_REC *item)
{
    int index = 0;
    return sm_pi_menu_item_prop(item, PI_ITEM_POOL_INDEX, &index) == 0 ? index : -1;
}

// Also serves as the test for a menu bar: submenus and the popup menu have no node, so null makes
// the callers add key labels to their items.
MW_MENUBAR_NODE *bar_node(HMENU menu)
{
    for (MW_MENUBAR_NODE *n = g_menus.bars; n; n = n->next)
        if (n->bar == menu)
            return n;
    return nullptr;
}

bool is_arrangement(UINT id) { return id >= MW_ID_ARRANGE_ICONS && id <= MW_ID_CASCADE; }

// Searches below the menu at any depth; a menu does not count as holding itself.
bool holds_submenu(HMENU menu, HMENU sub)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU child = GetSubMenu(menu, i);
        if (child && (child == sub || holds_submenu(child, sub)))
            return true;
    }
    return false;
}

/* Takes a submenu out of every menu that links it, at any depth. */
void unlink_submenu(HMENU menu, HMENU sub)
{
    // Runs from the last item down, because RemoveMenu shifts the items behind it and a forward
    // loop would skip one. RemoveMenu detaches the submenu without destroying it, so the caller
    // still owns the handle.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        HMENU child = GetSubMenu(menu, i);
        if (child == sub)
            RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
        else if (child)
            unlink_submenu(child, sub);
    }
}

HWND frame() { return mw_state().frame; }

// Windows does not repaint a visible menu bar when its items change, so the bar is drawn again,
// but just when the changed menu is the one on the frame.
void redraw_if_frame_menu(HMENU menu)
{
    if (frame() && GetMenu(frame()) == menu)
        DrawMenuBar(frame());
}

UINT item_flags(PI_MENU_ITEM_REC *item)
{
    UINT flags = 0;
    if (!item_int(item, MNI_ACTIVE))
        flags |= MF_GRAYED;
    return flags;
}

bool insert(HMENU menu, int position, UINT flags, UINT_PTR id, const std::string &text)
{
    // A position below zero or past the last item becomes -1, which InsertMenuA takes as append.
    UINT at = position < 0 || position >= GetMenuItemCount(menu) ? static_cast<UINT>(-1) : static_cast<UINT>(position);
    return InsertMenuA(menu, at, MF_BYPOSITION | flags, id, (flags & MF_SEPARATOR) ? nullptr : text.c_str()) != 0;
}

std::string label_with_accelerator(const char *label, const char *accelerator)
{
    std::string text = label;
    if (accelerator && *accelerator)
        text += std::string("\t") + accelerator;
    return text;
}

// Adds the three items that the core counts as one. Their ids must stay consecutive, since
// is_arrangement recognises them by range.
int build_arrangement(HMENU menu, int position)
{
    struct Row {
        const char *label_key, *label, *accel_key;
        UINT id;
    } const rows[] = {{"ArrangeIconsLabelAndMnemonic", "Arrange &Icons", "ArrangeIconsAccelerator", MW_ID_ARRANGE_ICONS},
                      {"TileLabelAndMnemonic", "&Tile", "TileAccelerator", MW_ID_TILE},
                      {"CascadeLabelAndMnemonic", "&Cascade", "CascadeAccelerator", MW_ID_CASCADE}};
    for (const Row &r : rows) {
        // The label is copied into a string before the second ini lookup, so it does not depend on
        // what the returned pointer refers to afterwards.
        std::string label = sm_mw_ini_get(MW_SEC_WINDOWS_MENU, r.label_key, r.label);
        std::string text = label_with_accelerator(label.c_str(), sm_mw_ini_get(MW_SEC_WINDOWS_MENU, r.accel_key, ""));
        if (!insert(menu, position, MF_STRING, r.id, text))
            return -1;
        // Keeps the items in table order: inserted at 2 they land on 2, 3 and 4. With an unchanged
        // position each one would push the previous one back and the order would be reversed.
        if (position >= 0)
            ++position;
    }
    return 0;
}

int build_edit_item(HMENU menu, int position, int kind, UINT flags)
{
    struct Row {
        const char *label_key, *label, *accel_key, *accel;
    } const rows[] = {{"CutLabelAndMnemonic", "Cu&t", "CutAccelerator", "Ctrl+X"},
                      {"DeleteLabelAndMnemonic", "Delete", "DeleteAccelerator", "Del"},
                      {"PasteLabelAndMnemonic", "&Paste", "PasteAccelerator", "Ctrl+V"},
                      {"SelectAllLabelAndMnemonic", "&Select All", "SelectAllAccelerator", "Ctrl+A"},
                      {"CopyLabelAndMnemonic", "&Copy", "CopyAccelerator", "Ctrl+C"},
                      {"ClearLabelAndMnemonic", "Clear", "ClearAccelerator", ""},
                      {"PasteSpecialLabelAndMnemonic", "Paste &Special", "PasetSpecialAccelerator", ""}};
    // The rows must stay in the order of the MT_EDIT constants, as the kind is the index.
    // sm_mw_menu_item_build lets through just the kinds from MT_EDIT_CUT to MT_EDIT_SPECIAL.
    const Row &r = rows[kind - MT_EDIT_CUT];
    bool bar = bar_node(menu) != nullptr;
    std::string label = sm_mw_ini_get(MW_SEC_EDIT_MENU, r.label_key, r.label);
    // In a menu bar the built-in key label is left out, but one set in the ini file is still shown
    // there.
    std::string accel = sm_mw_ini_get(MW_SEC_EDIT_MENU, r.accel_key, bar ? "" : r.accel);
    return insert(menu, position, MF_STRING | flags, static_cast<UINT_PTR>(kind),
                  label_with_accelerator(label.c_str(), accel.c_str()))
               ? 0
               : -1;
}

// The window list adds no item of its own. The menu is noted in every bar that contains it, and
// reinstalling the frame menu then passes it to the MDI client, which appends the child windows to
// it.
void window_list_take(HMENU menu, int position)
{
    for (MW_MENUBAR_NODE *n = g_menus.bars; n; n = n->next)
        if (holds_submenu(n->bar, menu)) {
            n->window_menu = menu;
            n->window_position = position;
        }
    // The MDI client puts its own separator ahead of the child windows, so one already at the end
    // would show twice.
    int last = GetMenuItemCount(menu) - 1;
    if (last >= 0 && (GetMenuState(menu, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(menu, static_cast<UINT>(last), MF_BYPOSITION);
    sm_mw_frame_menu_install();
}

int build_submenu(HMENU menu, int position, PI_MENU_OP *op, UINT flags)
{
    MW_STATE &s = mw_state();
    std::string label = item_text(op->item, MNI_LABEL);
    if (label.empty())
        label = "MenuItem";
    HMENU sub = CreatePopupMenu();
    if (!sub)
        return -1;
    flags |= MF_POPUP;
    if (s.widget_hook)
        s.widget_hook(MW_HOOK_MENU_FLAGS, 0, &flags);
    std::string text = mw_menu_item_text(op->item, bar_node(menu) != nullptr);
    // The submenu is linked to its parent before it is filled. Once linked it goes with the
    // parent; if the insert fails nobody owns it, so it is destroyed here.
    if (!insert(menu, position, flags, reinterpret_cast<UINT_PTR>(sub), text)) {
        DestroyMenu(sub);
        return -1;
    }
    // The bar resets the depth to 0, so its direct submenus are built at depth 1 and those at
    // depth 11 are still filled. One at depth 12 stays empty and is grayed, which also stops a
    // menu that contains itself from recursing without end.
    if (++g_menus.depth > MW_MENU_DEPTH_MAX) {
        // The item is already in the menu, so an appended one is now the last, at count - 1.
        int at = position < 0 || position >= GetMenuItemCount(menu) ? GetMenuItemCount(menu) - 1 : position;
        EnableMenuItem(menu, static_cast<UINT>(at), MF_BYPOSITION | MF_GRAYED);
    } else if (sm_pi_menubar_build(op->def, sub) != 0) {
        // Unlinked before it is destroyed, so that the parent keeps no item with a dead handle.
        // The result is still 0, and the rest of the parent goes on being built.
        unlink_submenu(menu, sub);
        DestroyMenu(sub);
    }
    --g_menus.depth;
    return 0;
}

int build_menu_bar(PI_MENU_OP *op)
{
    MW_STATE &s = mw_state();
    // A current bar that has been emptied is filled again under the same handle instead of being
    // replaced by a new one.
    HMENU bar = g_menus.current && GetMenuItemCount(g_menus.current) == 0 ? g_menus.current : CreateMenu();
    if (!bar)
        return -1;
    if (s.widget_hook)
        s.widget_hook(MW_HOOK_MENU_BAR, static_cast<int>(reinterpret_cast<intptr_t>(bar)), op->def);
    g_menus.depth = 0;
    // The node must exist before the items are built: bar_node decides from it whether labels show
    // their keys, and window_list_take looks through the nodes for the bar that holds the list.
    if (!bar_node(bar)) {
        auto *node = new (std::nothrow) MW_MENUBAR_NODE{bar, nullptr, 0, g_menus.bars};
        if (!node) {
            // The current bar is spared, because the frame may still be showing it.
            if (bar != g_menus.current)
                DestroyMenu(bar);
            return -1;
        }
        g_menus.bars = node;
    }
    return sm_pi_menubar_build(op->def, bar);
}

void mdi_setmenu(HMENU frame_menu, HMENU window_menu)
{
    if (mw_state().mdi_client)
        SendMessageA(mw_state().mdi_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(frame_menu),
                     reinterpret_cast<LPARAM>(window_menu));
}

} // namespace

MW_MENUS &mw_menus() { return g_menus; }

void mw_menus_reset()
{
    for (MW_MENUBAR_NODE *n = g_menus.bars; n;) {
        MW_MENUBAR_NODE *next = n->next;
        delete n;
        n = next;
    }
    g_menus = MW_MENUS{};
}

// Walks the native items while counting core items. With File, the three arrangement items and
// Help, core position 2 gives native position 4: File takes one step, the arrangement run three. A
// position past the end gives the item count, which insert treats as append.
int mw_menu_native_position(HMENU menu, int position)
{
    int count = GetMenuItemCount(menu);
    int native = 0;
    // A maximised MDI child puts its system menu at position 0 of the bar, which shifts the core's
    // items by one.
    if (bar_node(menu) && sm_mw_menu_has_child_sysmenu(menu))
        native = 1;
    /* The three arrangement items are one item of the core. */
    for (int seen = 0; native < count && seen < position; ++seen) {
        // GetMenuItemID gives -1 for an item with a submenu, which lies outside the arrangement
        // range, so a submenu counts as one item.
        if (!is_arrangement(GetMenuItemID(menu, native))) {
            ++native;
            continue;
        }
        while (native < count && is_arrangement(GetMenuItemID(menu, native)))
            ++native;
    }
    return native;
}

// An ampersand in the label is doubled so that Windows shows it instead of underlining the next
// letter. The label "R&D" with mnemonic 2 becomes "R&&&D": a literal ampersand, then the
// underlined D. A mnemonic index outside the label marks nothing.
std::string mw_menu_item_text(PI_MENU_ITEM_REC *item, bool in_bar)
{
    std::string label = item_text(item, MNI_LABEL);
    int mnemonic = item_int(item, MNI_MNEMONIC);
    std::string text;
    for (int i = 0; i < static_cast<int>(label.size()); ++i) {
        if (i == mnemonic)
            text += '&';
        text += label[static_cast<size_t>(i)];
        if (label[static_cast<size_t>(i)] == '&')
            text += '&';
    }
    int key = item_int(item, MNI_ACCEL);
    if (key && item_int(item, MNI_SHOW_ACCEL) && !in_bar) {
        const char *name = sm_keylabel(key);
        if (name && *name)
            text += std::string("\t") + name;
    }
    return text;
}

extern "C" {

// Compares the bar's first submenu with the system menu of the active child, and just while that
// child is maximised. Callers use the answer to skip or detach this foreign item.
int sm_mw_menu_has_child_sysmenu(HMENU menu)
{
    MW_STATE &s = mw_state();
    if (!menu || !s.mdi_client)
        return 0;
    BOOL maximised = FALSE;
    auto child = reinterpret_cast<HWND>(
        SendMessageA(s.mdi_client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised)));
    if (!child || !maximised || GetMenuItemCount(menu) < 1)
        return 0;
    HMENU first = GetSubMenu(menu, 0);
    return first && first == GetSystemMenu(child, FALSE) ? 1 : 0;
}

// A request without a handle asks for a whole menu bar; otherwise one item goes into the given
// menu. Kinds not handled here are passed over with 0, and -1 reports a failure.
int sm_mw_menu_item_build(PI_MENU_OP *op)
{
    if (!op)
        return -1;
    if (!op->handle)
        return build_menu_bar(op);
    auto menu = static_cast<HMENU>(op->handle);
    int position = mw_menu_native_position(menu, op->position);
    int kind = item_int(op->item, MNI_TYPE);
    UINT flags = item_flags(op->item);
    switch (kind) {
    case MI_SEPARATOR: return insert(menu, position, MF_SEPARATOR, 0, "") ? 0 : -1;
    case MI_SUBMENU: return build_submenu(menu, position, op, flags);
    case MI_ACTION_BTTN:
    case MI_TOGGLE_BTTN: {
        if (item_int(op->item, MNI_INDICATOR))
            flags |= MF_CHECKED;
        // The pool index in the id is how a later command or highlight message finds its way back
        // to the core's item.
        UINT_PTR id = static_cast<UINT_PTR>(PI_COMMAND_BASE + pool_number(op->item));
        return insert(menu, position, MF_STRING | flags, id, mw_menu_item_text(op->item, bar_node(menu) != nullptr))
                   ? 0
                   : -1;
    }
    case MT_WINDOWS_OPT: return build_arrangement(menu, position);
    case MT_WINDOWS_LIST: window_list_take(menu, position); return 0;
    default:
        if (kind >= MT_EDIT_CUT && kind <= MT_EDIT_SPECIAL)
            return build_edit_item(menu, position, kind, flags);
        return 0;
    }
}

// Reads the native item, changes the part the property stands for and writes it back. A request
// without a valid menu or position, or for an item Windows does not find, is ignored with 0.
int sm_mw_menu_item_update(PI_MENU_OP *op)
{
    if (!op || op->position < 0 || !op->handle || !IsMenu(static_cast<HMENU>(op->handle)))
        return 0;
    auto menu = static_cast<HMENU>(op->handle);
    UINT position = static_cast<UINT>(mw_menu_native_position(menu, op->position));
    char text[512] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    // The present text is read too, because it is written back together with the state further
    // down.
    info.fMask = MIIM_STATE | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    if (!GetMenuItemInfoA(menu, position, TRUE, &info))
        return 0;
    // Declared outside the switch because info points into it until SetMenuItemInfoA has run.
    std::string label;
    switch (op->property) {
    case MNI_SEP_STYLE: return 0;
    case MNI_SUBMENU: {
        HMENU sub = CreatePopupMenu();
        if (!sub)
            return -1;
        // The new submenu is built completely before the swap, so a failure leaves the old one in
        // place.
        if (sm_pi_menubar_build(op->def, sub) != 0) {
            DestroyMenu(sub);
            return -1;
        }
        HMENU old = info.hSubMenu;
        info.hSubMenu = sub;
        info.fMask = MIIM_SUBMENU;
        SetMenuItemInfoA(menu, position, TRUE, &info);
        // Replacing the link does not destroy the former submenu, and after the swap no item here
        // would free it.
        if (old)
            DestroyMenu(old);
        redraw_if_frame_menu(menu);
        return 0;
    }
    case MNI_INDICATOR:
        info.fState = item_int(op->item, MNI_INDICATOR) ? (info.fState | MFS_CHECKED) : (info.fState & ~MFS_CHECKED);
        break;
    case MNI_ACTIVE:
        info.fState = item_int(op->item, MNI_ACTIVE) ? (info.fState & ~(MFS_GRAYED | MF_DISABLED))
                                                     : (info.fState | MFS_GRAYED | MF_DISABLED);
        break;
    default:
        label = mw_menu_item_text(op->item, bar_node(menu) != nullptr);
        info.dwTypeData = label.data();
        // The item becomes a plain text item; with either of these types left on, the new label
        // would not be shown as text.
        info.fType &= ~static_cast<UINT>(MFT_OWNERDRAW | MFT_BITMAP);
        break;
    }
    MW_STATE &s = mw_state();
    if (s.widget_hook)
        s.widget_hook(MW_HOOK_MENU_FLAGS, 0, &info.fType);
    // MIIM_SUBMENU is left out, so an item that opens a submenu keeps it.
    info.fMask = MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
    SetMenuItemInfoA(menu, position, TRUE, &info);
    redraw_if_frame_menu(menu);
    return 0;
}

int sm_mw_menu_item_delete(PI_MENU_OP *op)
{
    if (!op || !op->handle || !IsMenu(static_cast<HMENU>(op->handle)))
        return 0;
    auto menu = static_cast<HMENU>(op->handle);
    int kind = item_int(op->item, MNI_TYPE);
    // The window list has no item of its own to delete. The bars forget the menu, and the
    // reinstall hands the MDI client the current bar without it.
    if (kind == MT_WINDOWS_LIST) {
        for (MW_MENUBAR_NODE *n = g_menus.bars; n; n = n->next)
            if (n->window_menu == menu)
                n->window_menu = nullptr;
        if (g_menus.window_menu == menu)
            g_menus.window_menu = nullptr;
        sm_mw_frame_menu_install();
        return 0;
    }
    UINT position = static_cast<UINT>(mw_menu_native_position(menu, op->position));
    if (kind == MT_WINDOWS_OPT) {
        // The position stays put, since each deletion moves the next item up to it. The loop ends
        // at the end of the menu or at the first other id.
        while (static_cast<int>(position) < GetMenuItemCount(menu) && is_arrangement(GetMenuItemID(menu, position)))
            DeleteMenu(menu, position, MF_BYPOSITION);
    } else {
        DeleteMenu(menu, position, MF_BYPOSITION);
    }
    redraw_if_frame_menu(menu);
    return 0;
}

// DestroyMenu frees the whole tree below a menu, so all links and records that mention it are
// cleared first. A handle that is no longer a menu is ignored.
int sm_mw_menu_destroy(int flag, HMENU menu)
{
    MW_STATE &s = mw_state();
    if (!menu || !IsMenu(menu))
        return 0;
    /* The layer's own popup menu, the top of the popup tree, is kept and
       emptied for the next popup. */
    if (menu == s.popup_menu && !flag) {
        while (GetMenuItemCount(menu) > 0)
            RemoveMenu(menu, 0, MF_BYPOSITION);
        return 0;
    }
    if (menu == g_menus.current) {
        // The placeholder takes the bar's place on the frame before the bar is destroyed, so the
        // frame is not left with a dead menu.
        g_menus.current = nullptr;
        g_menus.window_menu = nullptr;
        sm_mw_mdi_setmenu();
        // The maximised child's system menu belongs to the child window. Left in the bar, it would
        // be destroyed along with it.
        if (sm_mw_menu_has_child_sysmenu(menu))
            RemoveMenu(menu, 0, MF_BYPOSITION);
        if (s.frame)
            DrawMenuBar(s.frame);
    }
    // Other bars may link the same submenu; their items are removed so that they do not point to a
    // destroyed menu.
    for (MW_MENUBAR_NODE *n = g_menus.bars; n; n = n->next)
        if (n->bar != menu)
            unlink_submenu(n->bar, menu);
    for (MW_MENUBAR_NODE **p = &g_menus.bars; *p; p = &(*p)->next)
        if ((*p)->bar == menu) {
            MW_MENUBAR_NODE *gone = *p;
            *p = gone->next;
            delete gone;
            break;
        }
    for (MW_MENUBAR_NODE *n = g_menus.bars; n; n = n->next)
        if (n->window_menu == menu)
            n->window_menu = nullptr;
    if (g_menus.window_menu == menu)
        g_menus.window_menu = nullptr;
    if (s.popup_menu == menu)
        s.popup_menu = nullptr;
    DestroyMenu(menu);
    return 0;
}

// Without a handle the placeholder is shown and no bar is current. The former bar is not destroyed
// and keeps its node, so it can be installed again later.
int sm_mw_menubar_install(PI_MENU_SHOW *record)
{
    MW_STATE &s = mw_state();
    HMENU menu = record ? static_cast<HMENU>(record->handle) : nullptr;
    if (menu) {
        g_menus.current = menu;
        sm_mw_frame_menu_install();
    } else {
        sm_mw_mdi_setmenu();
        g_menus.current = nullptr;
        g_menus.window_menu = nullptr;
    }
    sm_mw_menu_refresh();
    if (s.frame)
        DrawMenuBar(s.frame);
    return 0;
}

// Must run before any bar is built, as it empties the bar list without freeing nodes, and before
// any bar is installed, as the placeholder is what the exchange relies on.
void sm_mw_frame_menu_init(void)
{
    MW_STATE &s = mw_state();
    if (!s.menu_bar)
        s.menu_bar = CreateMenu();
    g_menus.placeholder = CreateMenu();
    // The same menu is the placeholder's submenu and the window menu passed along with it, so the
    // MDI client has a valid place for its child list while no bar is current.
    if (g_menus.placeholder)
        AppendMenuA(g_menus.placeholder, MF_POPUP | MF_DISABLED, reinterpret_cast<UINT_PTR>(s.menu_bar), "");
    g_menus.depth = 0;
    g_menus.bars = nullptr;
    g_menus.placeholder_installed = 0;
    sm_mw_mdi_setmenu();
}

// Shows the placeholder. The flag makes a repeated call harmless and tells sm_mw_mdi_setmenu_real
// that a bar may follow.
void sm_mw_mdi_setmenu(void)
{
    if (g_menus.placeholder_installed || !g_menus.placeholder)
        return;
    mdi_setmenu(g_menus.placeholder, mw_state().menu_bar);
    g_menus.placeholder_installed = 1;
}

// Goes through the placeholder even when the same bar stays current: sm_mw_mdi_setmenu_real acts
// just while the placeholder is in place, so without the first step a changed window menu would
// not reach the MDI client.
void sm_mw_frame_menu_install(void)
{
    sm_mw_mdi_setmenu();
    g_menus.window_menu = nullptr;
    if (MW_MENUBAR_NODE *n = bar_node(g_menus.current))
        g_menus.window_menu = n->window_menu;
    sm_mw_mdi_setmenu_real();
}

void sm_mw_mdi_setmenu_real(void)
{
    if (!g_menus.placeholder_installed || !g_menus.current)
        return;
    mdi_setmenu(g_menus.current, g_menus.window_menu);
    g_menus.placeholder_installed = 0;
}

void sm_mw_menu_refresh(void)
{
    MW_STATE &s = mw_state();
    if (s.mdi_client)
        SendMessageA(s.mdi_client, WM_MDIREFRESHMENU, 0, 0);
    if (s.frame)
        DrawMenuBar(s.frame);
}

// With rebuild the popup is emptied and filled by the core again; without it the last contents are
// shown as they are.
int sm_mw_popup_menu(int rebuild, PI_MENU_DEF *menu)
{
    MW_STATE &s = mw_state();
    (void)menu;
    if (rebuild) {
        if (!s.popup_menu)
            s.popup_menu = CreatePopupMenu();
        if (!s.popup_menu)
            return 0;
        // DeleteMenu also destroys the submenus of the items it removes, so the former popup tree
        // does not pile up.
        while (GetMenuItemCount(s.popup_menu) > 0)
            DeleteMenu(s.popup_menu, 0, MF_BYPOSITION);
        sm_pi_menubar_rebuild(s.popup_menu);
        if (s.widget_hook)
            s.widget_hook(MW_HOOK_MENU_BAR, static_cast<int>(reinterpret_cast<intptr_t>(s.popup_menu)), menu);
    }
    if (!s.frame || !s.popup_menu)
        return 0;
    POINT p;
    GetCursorPos(&p);
    // The menu must not cover this square around the pointer: at 300, 200 it runs from 280, 180 to
    // 320, 220.
    TPMPARAMS exclude{sizeof(TPMPARAMS), RECT{p.x - POPUP_EXCLUSION, p.y - POPUP_EXCLUSION, p.x + POPUP_EXCLUSION,
                                              p.y + POPUP_EXCLUSION}};
    // TPM_RETURNCMD is not given, so the choice arrives at the frame as a command message and not
    // as a return value.
    TrackPopupMenuEx(s.popup_menu, TPM_RIGHTBUTTON, p.x, p.y, s.frame, &exclude);
    return 0;
}

// Bars other than the current one are destroyed through their nodes; the current one follows in
// the second loop, together with the menus of the shared state.
void sm_mw_menus_free(void)
{
    MW_STATE &s = mw_state();
    for (MW_MENUBAR_NODE *n = g_menus.bars; n;) {
        MW_MENUBAR_NODE *next = n->next;
        if (n->bar != g_menus.current && IsMenu(n->bar))
            DestroyMenu(n->bar);
        delete n;
        n = next;
    }
    g_menus.bars = nullptr;
    // The order and the IsMenu test matter: destroying the placeholder also destroys menu_bar, its
    // submenu, which is then no longer a menu and must not be destroyed twice.
    for (HMENU *m : {&s.popup_menu, &g_menus.current, &g_menus.placeholder, &s.menu_bar}) {
        if (*m && IsMenu(*m))
            DestroyMenu(*m);
        *m = nullptr;
    }
    g_menus = MW_MENUS{};
}

// Adds the distance from the window's outer corner to its client area to the given values. With
// the outer edge at 100 and the client area starting at 108, x grows by 8. Either pointer may be
// null, and on failure both values stay as they were.
void sm_mw_client_offset(HWND window, int *x, int *y)
{
    RECT outer;
    POINT origin{0, 0};
    if (!window || !GetWindowRect(window, &outer) || !ClientToScreen(window, &origin))
        return;
    if (x)
        *x += origin.x - outer.left;
    if (y)
        *y += origin.y - outer.top;
}

} // extern "C"
