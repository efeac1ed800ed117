/*
 * toolbars.cpp - operations 2049-2055 and 2064: a list of toolbars per
 * menu, filled from its toolbar entries (one toolbar per toolbar name),
 * the current list docked in the frame by the names' state records, the
 * buttons' images drawn from pictures, their tool tips, and a click on a
 * button routed as the item's command.
 */
#include "toolbars.h"

#include <commctrl.h>

#include <new>

#include "korv/menus.h"
#include "mwpictures.h"
#include "mwstate.h"

namespace {

// Keeps toolbars as linked lists whose head is the handle the menu operations pass around; one
// list at a time is current. Adding, removing and updating items changes the button records first
// and flags the toolbar; sm_mw_toolbars_update later makes the windows, rebuilds the buttons and
// shows or hides them. After a change it sends the frame a WM_SIZE, and mw_toolbars_place takes
// the visible toolbars' strips out of the client rectangle. Indicator and active changes also go
// straight to a live window. The current list and the tip mode are shared through g_bars.
enum { IMAGE_WIDTH = 16, IMAGE_HEIGHT = 15, TIP_MAX = 80, HOOK_TOOLBAR_MADE = 8 };
enum { EDIT_FIRST = 21, EDIT_LAST = 26 };

MW_TOOLBARS g_bars{nullptr, TOOLBAR_ON};

// A failed query and a null text both come back as an empty string, which callers read as no
// picture, no label or the unnamed toolbar.
std::string prop_text(PI_MENU_ITEM_REC *item, int property)
{
    PI_PROP_VALUE v{};
    return sm_pi_menu_item_prop(item, property, &v) == 0 && v.text ? v.text : "";
}

// A failed query reads as 0, so a button whose MNI_ACTIVE can't be had is added disabled.
int prop_int(PI_MENU_ITEM_REC *item, int property)
{
    PI_PROP_VALUE v{};
    return sm_pi_menu_item_prop(item, property, &v) == 0 ? v.value : 0;
}

int pool_number(PI_MENU_ITEM_REC *item)
{
    int index = 0;
    return sm_pi_menu_item_prop(item, PI_ITEM_POOL_INDEX, &index) == 0 ? index : -1;
}

bool any_image(const MW_TOOLBAR *t)
{
    for (const MW_TB_BUTTON &b : t->buttons)
        if (!b.images[MW_IMAGE_NORMAL].empty())
            return true;
    return false;
}

/* Labels show when the name's state asks for them, and on a toolbar of
   no pictures at all, whose buttons would be blank without them. */
bool labels_shown(const MW_TOOLBAR *t)
{
    return (t->state && (t->state->visibility & MW_BAR_LABELS)) || !any_image(t);
}

// Each handle is nulled as it is destroyed, so the call can be repeated, and buttons_build can
// follow it with new lists.
void images_free(MW_TOOLBAR *t)
{
    for (HIMAGELIST &l : t->images)
        if (l) {
            ImageList_Destroy(l);
            l = nullptr;
        }
}

/* One set of images drawn side by side into one bitmap; null when no
   button has an image of that kind. */
HIMAGELIST image_set(const MW_TOOLBAR *t, int kind)
{
    int count = static_cast<int>(t->buttons.size());
    bool any = false;
    for (const MW_TB_BUTTON &b : t->buttons)
        any |= !b.images[kind].empty();
    if (!any || count == 0)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC, not the memory DC: a new memory DC holds a monochrome bitmap, and
    // one compatible with it would lose the colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, IMAGE_WIDTH * count, IMAGE_HEIGHT);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    RECT all{0, 0, IMAGE_WIDTH * count, IMAGE_HEIGHT};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int i = 0; i < count; ++i) {
        const std::string &name = t->buttons[static_cast<size_t>(i)].images[kind];
        // A picture that fails to load or lock leaves its cell white, and the loop goes on with
        // the next button. Unlock and release pair with the lock and load that succeeded.
        MW_PIXMAP *p = name.empty() ? nullptr : sm_mw_pixmap_load(name.c_str(), 0);
        auto *info = p ? static_cast<BITMAPINFO *>(sm_mw_pixmap_lock(p)) : nullptr;
        if (info) {
            const BITMAPINFOHEADER &h = info->bmiHeader;
            // The pixels follow the header and the colour table: with a 40-byte header and 16
            // colours of 4 bytes each they start at byte 104.
            auto *bits = reinterpret_cast<const BYTE *>(info) + h.biSize + sm_mw_dib_colors(&h) * sizeof(RGBQUAD);
            // A picture of any size is scaled into its 16 by 15 cell, button 2's at x = 32. A
            // negative biHeight marks a top-down bitmap, so its sign is dropped for the source
            // height.
            StretchDIBits(dc, i * IMAGE_WIDTH, 0, IMAGE_WIDTH, IMAGE_HEIGHT, 0, 0, h.biWidth,
                          h.biHeight < 0 ? -h.biHeight : h.biHeight, bits, info, DIB_RGB_COLORS, SRCCOPY);
            sm_mw_pixmap_unlock(p);
        }
        if (p)
            sm_mw_pixmap_release(p);
    }
    // The strip has to leave the DC before ImageList_AddMasked, which can't work on a bitmap still
    // selected in one. The list keeps its own copy, so the strip is deleted afterwards.
    SelectObject(dc, old);
    DeleteDC(dc);
    HIMAGELIST list = ImageList_Create(IMAGE_WIDTH, IMAGE_HEIGHT, ILC_COLOR24 | ILC_MASK, count, 0);
    if (list)
        ImageList_AddMasked(list, strip, GetSysColor(COLOR_BTNFACE));
    DeleteObject(strip);
    return list;
}

/* The live toolbar made again from the button records. */
void buttons_build(MW_TOOLBAR *t)
{
    // Needs a live window. The control is emptied from the front and refilled from the records, so
    // state kept only in the control would be lost; check and enable bits therefore live in each
    // record's style.
    HWND w = t->window;
    while (SendMessageA(w, TB_BUTTONCOUNT, 0, 0) > 0)
        SendMessageA(w, TB_DELETEBUTTON, 0, 0);
    images_free(t);
    // These three slots are not numbered like the MW_IMAGE_ kinds: slot 1 holds the hot set (kind
    // 2) and slot 2 the disabled set (kind 3).
    t->images[0] = image_set(t, MW_IMAGE_NORMAL);
    t->images[1] = image_set(t, MW_IMAGE_HOT);
    t->images[2] = image_set(t, MW_IMAGE_DISABLED);
    SendMessageA(w, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(t->images[0]));
    SendMessageA(w, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(t->images[1]));
    SendMessageA(w, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(t->images[2]));
    bool labels = labels_shown(t);
    LONG style = GetWindowLongA(w, GWL_STYLE);
    // List style puts the text beside the image place instead of under it. It is used only for a
    // toolbar without pictures and taken off again once a button gains one.
    SetWindowLongA(w, GWL_STYLE, labels && !any_image(t) ? (style | TBSTYLE_LIST) : (style & ~TBSTYLE_LIST));
    int image = 0;
    for (const MW_TB_BUTTON &b : t->buttons) {
        TBBUTTON tb{};
        tb.idCommand = (b.style & MW_TBB_SEPARATOR) ? 0 : b.command;
        tb.fsStyle = static_cast<BYTE>((b.style & MW_TBB_SEPARATOR) ? BTNS_SEP
                                       : (b.style & MW_TBB_CHECK)   ? BTNS_CHECK
                                                                    : BTNS_BUTTON);
        tb.fsState = static_cast<BYTE>(((b.style & MW_TBB_DISABLED) ? 0 : TBSTATE_ENABLED) |
                                       ((b.style & MW_TBB_CHECKED) ? TBSTATE_CHECKED : 0));
        tb.iBitmap = (b.style & MW_TBB_SEPARATOR) ? 0 : b.images[MW_IMAGE_NORMAL].empty() ? I_IMAGENONE : image;
        if (!(b.style & MW_TBB_SEPARATOR) && !b.images[MW_IMAGE_NORMAL].empty())
            ++image;
        // iString carries a raw pointer into this string, so the string has to outlive the
        // TB_ADDBUTTONSA call below. A missing label becomes one blank; -1 means no text at all.
        std::string text = b.label.empty() ? " " : b.label;
        tb.iString = labels && !(b.style & MW_TBB_SEPARATOR) ? reinterpret_cast<INT_PTR>(text.c_str()) : -1;
        SendMessageA(w, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&tb));
    }
    SendMessageA(w, TB_AUTOSIZE, 0, 0);
    t->rebuild = false;
}

void realize(MW_TOOLBAR *t)
{
    MW_STATE &s = mw_state();
    // Does nothing when the window exists or the frame doesn't yet, so it can be called on each
    // update; a toolbar recorded before the frame gets its window then.
    if (t->window || !s.frame)
        return;
    // The window starts hidden, and the CCS_ styles stop the control from placing or sizing
    // itself, which is left to mw_toolbars_place.
    DWORD style = WS_CHILD | TBSTYLE_TOOLTIPS | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (t->state && t->state->allowed)
        style |= TBSTYLE_FLAT;
    t->window = CreateWindowExA(0, TOOLBARCLASSNAMEA, t->name.empty() ? "Toolbar" : t->name.c_str(), style, 0, 0,
                                0, 0, s.frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(MW_TOOLBAR_ID)),
                                s.instance, nullptr);
    if (!t->window)
        return;
    // The control has to know the TBBUTTON size before any button is added, so this comes first.
    SendMessageA(t->window, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(t->window, TB_SETBITMAPSIZE, 0, MAKELPARAM(IMAGE_WIDTH, IMAGE_HEIGHT));
    if (s.widget_hook)
        s.widget_hook(HOOK_TOOLBAR_MADE, 0, t);
    t->rebuild = true;
}

void toolbar_free(MW_TOOLBAR *t)
{
    // The window goes before the image lists it uses. A toolbar control doesn't destroy its image
    // lists, so they are freed here.
    if (t->window)
        DestroyWindow(t->window);
    images_free(t);
    delete t;
}

void relayout()
{
    MW_STATE &s = mw_state();
    if (s.frame) {
        RECT r;
        GetClientRect(s.frame, &r);
        // Nothing has been resized: the message repeats the present client size so that the
        // frame's WM_SIZE handling runs again.
        SendMessageA(s.frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    }
    /* The MDI children's frames move with the client: drawn again. */
    if (s.mdi_client)
        RedrawWindow(s.mdi_client, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

/* The button of an item, and its toolbar. */
MW_TB_BUTTON *button_of(MW_TOOLBAR *list, PI_MENU_ITEM_REC *item, MW_TOOLBAR **owner)
{
    // The result points into the toolbar's vector, so an insert or erase there makes it invalid.
    // The owner is written only when a button is found.
    for (MW_TOOLBAR *t = list; t; t = t->next)
        for (MW_TB_BUTTON &b : t->buttons)
            if (b.item == item) {
                if (owner)
                    *owner = t;
                return &b;
            }
    return nullptr;
}

void mark_rebuild(MW_TOOLBAR *t)
{
    // Both flags matter: rebuild has the buttons made again, and changed has sm_mw_toolbars_update
    // look at the toolbar's state.
    t->rebuild = true;
    if (t->state)
        t->state->changed = 1;
}

bool docked(int site) { return site == PV_TOOLBAR_TOP || site == PV_TOOLBAR_BOTTOM; }

} // namespace

MW_TOOLBARS &mw_toolbars() { return g_bars; }

// Only the record is reset; lists are freed by sm_mw_toolbar_list_destroy.
void mw_toolbars_reset() { g_bars = MW_TOOLBARS{nullptr, TOOLBAR_ON}; }

// Works through the list in order, each visible toolbar taking a full-width strip from what the
// earlier ones left, so the first at a side lies outermost. With a client from 0 to 600 and a
// control 22 high, the strip is 24: a top one sits at 0 and leaves 24 to 600, a bottom one sits at
// 576 and leaves 0 to 576.
void mw_toolbars_place(RECT *client)
{
    if (!client)
        return;
    for (MW_TOOLBAR *t = g_bars.current; t; t = t->next) {
        if (!t->window || !IsWindowVisible(t->window))
            continue;
        SIZE size{0, 0};
        SendMessageA(t->window, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
        int height = size.cy + 2;
        /* Docks other than top and bottom are laid out on top. */
        bool bottom = t->state && t->state->site == PV_TOOLBAR_BOTTOM;
        int y = bottom ? client->bottom - height : client->top;
        MoveWindow(t->window, client->left, y, client->right - client->left, height, TRUE);
        if (bottom)
            client->bottom -= height;
        else
            client->top += height;
        // The state keeps the strip just given, and a site that is neither top nor bottom is
        // rewritten to top, to match where the toolbar was laid out.
        if (t->state) {
            t->state->rect = RECT{client->left, y, client->right, y + height};
            if (!docked(t->state->site))
                t->state->site = PV_TOOLBAR_TOP;
        }
    }
}

extern "C" {

// With a null list this makes a list head, without a window. Otherwise the toolbar is linked in
// after the head, which never moves, so handles to the list stay good.
MW_TOOLBAR *sm_mw_toolbar_new(MW_TOOLBAR *list, const char *name)
{
    MW_BAR_STATE *state = mw_bar_state(name);
    auto *t = new (std::nothrow) MW_TOOLBAR{};
    if (!t)
        return nullptr;
    t->name = name ? name : "";
    t->state = state;
    if (list) {
        /* After the list's toolbars of the dock order before it. */
        MW_TOOLBAR *at = list;
        // Equal toolbars keep their order of arrival, as the walk passes those that compare as 0.
        while (at->next && mw_bar_compare(at->next->state, state) <= 0)
            at = at->next;
        t->next = at->next;
        at->next = t;
        if (state)
            state->changed = 1;
        realize(t);
    }
    return t;
}

// The head is itself the toolbar named "", so sm_mw_toolbar_find returns it for items that give no
// toolbar name.
MW_TOOLBAR *sm_mw_toolbar_new_list(void) { return sm_mw_toolbar_new(nullptr, ""); }

MW_TOOLBAR *sm_mw_toolbar_find(MW_TOOLBAR *list, const char *name)
{
    std::string n = name ? name : "";
    for (MW_TOOLBAR *t = list; t; t = t->next)
        if (t->name == n)
            return t;
    return nullptr;
}

// The windows are hidden, not destroyed, and the list stays with its owner, who can make it
// current again.
void sm_mw_toolbars_clear(void)
{
    for (MW_TOOLBAR *t = g_bars.current; t; t = t->next)
        if (t->window)
            ShowWindow(t->window, SW_HIDE);
    g_bars.current = nullptr;
    relayout();
}

void sm_mw_toolbar_set_list(MW_TOOLBAR *first)
{
    // Setting the same list again must not hide windows that are already up.
    if (first == g_bars.current)
        return;
    for (MW_TOOLBAR *t = g_bars.current; t; t = t->next)
        if (t->window)
            ShowWindow(t->window, SW_HIDE);
    g_bars.current = first;
    // Nothing is shown yet: the flags make the next sm_mw_toolbars_update show these toolbars and
    // lay out the frame.
    for (MW_TOOLBAR *t = first; t; t = t->next)
        if (t->state)
            t->state->changed = 1;
}

void sm_mw_toolbar_list_destroy(MW_TOOLBAR *list)
{
    if (!list)
        return;
    // Has to come before the freeing, since relayout and the tip lookup may walk the current list.
    // Only the head is compared, so pass the list's head.
    if (g_bars.current == list)
        g_bars.current = nullptr;
    list->buttons.clear();
    MW_TOOLBAR *t = list->next;
    while (t) {
        // The link is read before the toolbar holding it is deleted.
        MW_TOOLBAR *next = t->next;
        toolbar_free(t);
        t = next;
    }
    toolbar_free(list);
    relayout();
}

int sm_mw_toolbar_build(PI_MENU_OP *op)
{
    MW_TOOLBAR *list = sm_mw_toolbar_new_list();
    if (!list)
        return -1;
    // sm_mw_toolbar_new makes no window for a head, so it is made here.
    realize(list);
    return sm_pi_menu_fill(op ? op->def : nullptr, list);
}

int sm_mw_toolbar_show(PI_MENU_SHOW *show)
{
    auto *list = show ? static_cast<MW_TOOLBAR *>(show->handle) : nullptr;
    if (list)
        sm_mw_toolbar_set_list(list);
    else
        sm_mw_toolbars_clear();
    return 0;
}

int sm_mw_toolbar_add(PI_MENU_OP *op)
{
    // The handle is the list's head. Kinds that have no place on a toolbar return 0 like a
    // success; -1 is kept for a toolbar that couldn't be made.
    auto *list = op ? static_cast<MW_TOOLBAR *>(op->handle) : nullptr;
    if (!list)
        return 0;
    int kind = prop_int(op->item, MNI_TYPE);
    bool edit = kind >= EDIT_FIRST && kind <= EDIT_LAST;
    if (kind != MI_SEPARATOR && kind != MI_ACTION_BTTN && kind != MI_TOGGLE_BTTN && !edit)
        return 0;
    std::string name = prop_text(op->item, MNI_TOOLBAR_NAME);
    MW_TOOLBAR *t = sm_mw_toolbar_find(list, name.c_str());
    if (!t && !(t = sm_mw_toolbar_new(list, name.c_str())))
        return -1;
    MW_TB_BUTTON b{};
    b.item = op->item;
    b.position = op->position;
    /* An edit button's command is its edit kind, so that the frame runs
       the edit; any other the item's. */
    b.command = edit ? kind : pool_number(op->item) + PI_COMMAND_BASE;
    if (kind == MI_SEPARATOR) {
        b.style = MW_TBB_SEPARATOR;
    } else {
        b.style = (kind == MI_TOGGLE_BTTN ? MW_TBB_CHECK : 0) |
                  (prop_int(op->item, MNI_ACTIVE) ? 0 : MW_TBB_DISABLED) |
                  (prop_int(op->item, MNI_INDICATOR) ? MW_TBB_CHECKED : 0);
        b.images[MW_IMAGE_NORMAL] = prop_text(op->item, MNI_ACT_PIXMAP);
        b.images[MW_IMAGE_ARMED] = prop_text(op->item, MNI_ARM_PIXMAP);
        b.images[MW_IMAGE_HOT] = prop_text(op->item, MNI_HOT_PIXMAP);
        b.images[MW_IMAGE_DISABLED] = prop_text(op->item, MNI_INACT_PIXMAP);
        b.tip = prop_text(op->item, MNI_TOOL_TIP);
        b.label = prop_text(op->item, MNI_BUTTON_LABEL);
    }
    /* Toolbar order: by the item's position among the menu's entries. */
    auto at = t->buttons.begin();
    // Positions may have gaps: with 2, 5 and 9 present, 7 goes before 9. An equal position goes
    // before the one already there.
    while (at != t->buttons.end() && at->position < b.position)
        ++at;
    t->buttons.insert(at, b);
    mark_rebuild(t);
    return 0;
}

int sm_mw_toolbar_remove_item(PI_MENU_OP *op)
{
    MW_TOOLBAR *t = nullptr;
    MW_TB_BUTTON *b = op ? button_of(static_cast<MW_TOOLBAR *>(op->handle), op->item, &t) : nullptr;
    if (!b)
        return 0;
    // The pointer difference gives the button's index. After the erase b no longer points to this
    // button and must not be used.
    t->buttons.erase(t->buttons.begin() + (b - t->buttons.data()));
    mark_rebuild(t);
    return 0;
}

int sm_mw_toolbar_update_item(PI_MENU_OP *op)
{
    MW_TOOLBAR *t = nullptr;
    MW_TB_BUTTON *b = op ? button_of(static_cast<MW_TOOLBAR *>(op->handle), op->item, &t) : nullptr;
    if (!b || (b->style & MW_TBB_SEPARATOR))
        return 0;
    // An empty name is ignored, so the button keeps the picture it had.
    auto image = [&](int kind, int property) {
        std::string name = prop_text(op->item, property);
        if (!name.empty()) {
            b->images[kind] = name;
            mark_rebuild(t);
        }
    };
    switch (op->property) {
    case MNI_INDICATOR: {
        bool on = prop_int(op->item, MNI_INDICATOR) != 0;
        // The record is changed as well as the control, so the state survives a rebuild, and a
        // button not built yet starts with it.
        b->style = on ? (b->style | MW_TBB_CHECKED) : (b->style & ~MW_TBB_CHECKED);
        if (t->window)
            SendMessageA(t->window, TB_CHECKBUTTON, static_cast<WPARAM>(b->command), on);
        break;
    }
    case MNI_ACTIVE: {
        bool on = prop_int(op->item, MNI_ACTIVE) != 0;
        b->style = on ? (b->style & ~MW_TBB_DISABLED) : (b->style | MW_TBB_DISABLED);
        if (t->window)
            SendMessageA(t->window, TB_ENABLEBUTTON, static_cast<WPARAM>(b->command), on);
        break;
    }
    case MNI_ACT_PIXMAP: image(MW_IMAGE_NORMAL, MNI_ACT_PIXMAP); break;
    case MNI_ARM_PIXMAP: image(MW_IMAGE_ARMED, MNI_ARM_PIXMAP); break;
    case MNI_HOT_PIXMAP: image(MW_IMAGE_HOT, MNI_HOT_PIXMAP); break;
    case MNI_INACT_PIXMAP: image(MW_IMAGE_DISABLED, MNI_INACT_PIXMAP); break;
    // Needs no rebuild, since sm_mw_toolbar_notify reads the tip when it is asked for. Unlike a
    // label, a tip can be emptied.
    case MNI_TOOL_TIP: b->tip = prop_text(op->item, MNI_TOOL_TIP); break;
    case MNI_BUTTON_LABEL: {
        std::string label = prop_text(op->item, MNI_BUTTON_LABEL);
        if (!label.empty()) {
            b->label = label;
            mark_rebuild(t);
        }
        break;
    }
    default: break;
    }
    return 0;
}

int sm_mw_toolbars_update(void)
{
    MW_STATE &s = mw_state();
    bool layout = false;
    for (MW_TOOLBAR *t = g_bars.current; t; t = t->next) {
        realize(t);
        if (!t->window || !t->state)
            continue;
        // With the frame minimized, toolbars are hidden and marked changed, so the first update
        // after it is restored brings them back.
        if (s.frame && IsIconic(s.frame)) {
            if (IsWindowVisible(t->window)) {
                ShowWindow(t->window, SW_HIDE);
                t->state->changed = 1;
            }
            continue;
        }
        if (!t->state->changed && !t->rebuild)
            continue;
        bool empty = t->buttons.empty();
        // A toolbar hidden here isn't built; its rebuild flag stays set, and the buttons are made
        // when it is next shown.
        if ((t->state->visibility & MW_BAR_HIDDEN) || empty) {
            if (IsWindowVisible(t->window)) {
                ShowWindow(t->window, SW_HIDE);
                layout = true;
            }
        } else {
            if (t->rebuild)
                buttons_build(t);
            ShowWindow(t->window, SW_SHOW);
            layout = true;
        }
        t->state->changed = 0;
    }
    // One layout serves all the toolbars changed in this pass.
    if (layout)
        relayout();
    return 0;
}

void sm_mw_toolbar_tips_set(int mode) { g_bars.tips = mode == TOOLBAR_OFF ? TOOLBAR_OFF : TOOLBAR_ON; }

LRESULT sm_mw_toolbar_notify(NMHDR *notice)
{
    if (!notice || notice->code != TTN_GETDISPINFOA)
        return 0;
    auto *info = reinterpret_cast<NMTTDISPINFOA *>(notice);
    // The text is emptied first, so with tips off, or for a button not found, the control gets an
    // empty text and shows no tip. The return of 1 still marks the request as handled.
    info->szText[0] = '\0';
    info->lpszText = info->szText;
    if (g_bars.tips != TOOLBAR_ON)
        return 1;
    for (MW_TOOLBAR *t = g_bars.current; t; t = t->next)
        for (const MW_TB_BUTTON &b : t->buttons)
            if (!(b.style & MW_TBB_SEPARATOR) && static_cast<UINT_PTR>(b.command) == notice->idFrom) {
                // TIP_MAX is the size of szText, so a longer tip is cut to 79 characters and its
                // ending null.
                lstrcpynA(info->szText, b.tip.c_str(), TIP_MAX);
                return 1;
            }
    return 1;
}

} // extern "C"
