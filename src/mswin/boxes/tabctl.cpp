/*
 * tabctl.cpp - a deck of cards shown with the system tab control: its
 * window over the deck's area, one tab per shown card (label and
 * picture), the current card's tab selected and its members' windows
 * stacked over the control while the other cards' lie under it. Clicks on
 * the control go to the core, which brings the card up.
 */
#include "tabctl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <commctrl.h>

#include "korv/model/addin.h"
#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "korv/pi/access.h"
#include "mwmouse.h"
#include "mwfonts.h"
#include "mwpictures.h"
#include "screens.h"
#include "tiptext.h"
#include "tooltips.h"
#include "gridwidget.h"
#include "widgetrec.h"

namespace {

enum { NOTICE_WIDGET_MADE = 49154, IMAGE_SIZE = 22, IMAGES_FIRST = 2, IMAGES_GROW = 2 };
enum { ADDIN_CARD_PICTURE = 28, MEMBER_CHANGED = 0x4000, ITEM_TEXT_MAX = 256 };
// ARRANGE_ALL puts the members of all cards under the control, ARRANGE_OLD those of the card whose
// tab is selected, and ARRANGE_CURRENT lifts the core's current card over it.
enum { ARRANGE_ALL = 0, ARRANGE_OLD = 1, ARRANGE_CURRENT = 2 };
/* Sub-operations of platform 4096. */
enum {
    SUB_CARD_ADDED = 0,
    SUB_CARD_REMOVED = 1,
    SUB_CURRENT_CHANGED = 2,
    SUB_CARD_MOVED = 3,
    SUB_TAB_AT_MOUSE = 4,
    SUB_CARDS_VISIBILITY = 5,
    SUB_CARD_CHANGED = 6,
    SUB_RAISE = 7,
};
const char PROP_TAB_RECORD[] = "korv.tabs";

/* What the tab windows share: the class procedure under theirs, and the
   last tool-tip text answered (it must outlive the notification). */
struct TabShared {
    // Taken from the first control before it is subclassed and shared by the later ones, which are
    // of the same window class.
    WNDPROC class_proc = nullptr;
    char tip[ITEM_TEXT_MAX] = "";
    wchar_t wide_tip[ITEM_TEXT_MAX] = L"";
};
TabShared g_tabs;

/* The screen's objects in its order: widgets, texts, boxes. */
template <class Fn> void each_object(SCREEN_REC *s, Fn &&fn)
{
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *f = s->fields[i];
        // The fields list single elements, so a widget of three elements can turn up three times;
        // the test for its first element reports it once.
        if (f && f->widget && f == &f->widget->elements[0])
            fn(static_cast<void *>(f->widget));
    }
    for (REGION_REC *r = s->regions; r; r = r->next)
        fn(static_cast<void *>(r));
    for (BOX_REC *b = s->boxes; b; b = b->next)
        fn(static_cast<void *>(b));
}

DECK_LIST *deck_of(const MW_GRAPHIC *g)
{
    return g ? box_member_list(sm_pi_group_object(static_cast<PI_GROUP *>(g->object))) : nullptr;
}

bool in_design(const MW_GRAPHIC *g) { return sm_pi_screen_in_design(sm_pi_screen_object(g->screen->owner)) != 0; }

// Null unless the box is a tab deck whose control exists, which lets the callers skip a deck that
// has no window yet.
MW_GRAPHIC *tabs_of_box(BOX_REC *box)
{
    MW_GRAPHIC *g = box ? mw_graphic_of_group(sm_pi_group_of(box)) : nullptr;
    return g && g->kind == GK_TAB_CARD && g->window ? g : nullptr;
}

CARD_LIST *current_card(DECK_LIST *d)
{
    return d && d->current >= 0 && d->current < static_cast<int>(d->cards.size())
               ? d->cards[static_cast<size_t>(d->current)]
               : nullptr;
}

/* The card's label: its field's display text without the blanks around it. */
std::string card_label(WIDGET_REC *card)
{
    const char *text = card && card->elements ? sm_pi_element_text(PIT_FIELD, &card->elements[0]) : nullptr;
    std::string label = text ? text : "";
    // Two blanks, Main and one blank give first 2 and last 5, so 4 characters from index 2. A
    // label of blanks alone has no first character and becomes empty.
    size_t first = label.find_first_not_of(' ');
    size_t last = label.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : label.substr(first, last - first + 1);
}

/* The index of the card's picture in the control's image list, -1 none. */
int card_image(HWND tab, WIDGET_REC *card)
{
    const char *name = addin_prop_get(obj_ext_chain(card), ADDIN_CARD_PICTURE, nullptr);
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(tab, TCM_GETIMAGELIST, 0, 0));
    if (!name || !*name || !images)
        return -1;
    MW_PIXMAP *pixmap = sm_mw_pixmap_load(name, 0);
    if (!pixmap)
        return -1;
    HDC screen = GetDC(tab);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, IMAGE_SIZE, IMAGE_SIZE);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, IMAGE_SIZE, IMAGE_SIZE};
    sm_mw_dib_draw(dc, &r, pixmap);
    // ImageList_Add needs a bitmap that isn't selected in a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(tab, screen);
    sm_mw_pixmap_release(pixmap);
    // The list copies the bits, so the bitmap can be deleted right after. The bitmap must be as
    // wide as the list's images: one twice as wide would become two entries. A failure gives -1,
    // the same as no picture.
    int index = ImageList_Add(images, bitmap, nullptr);
    DeleteObject(bitmap);
    return index;
}

void tab_insert(HWND tab, int position, WIDGET_REC *card)
{
    std::string label = card_label(card);
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    item.pszText = label.data();
    item.iImage = card_image(tab, card);
    // The card pointer is the tab's identity: tab_of_card(), tab_mouse() and sm_mw_tooltip_text()
    // get the card back from it, whatever index the tab has by then.
    item.lParam = reinterpret_cast<LPARAM>(card);
    SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&item));
}

/* The index of the tab whose item data is the card; -1 none. */
int tab_of_card(HWND tab, WIDGET_REC *card)
{
    int n = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        TCITEMA item{};
        item.mask = TCIF_PARAM;
        if (SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) &&
            item.lParam == reinterpret_cast<LPARAM>(card))
            return i;
    }
    return -1;
}

/* Stacking: a window directly behind another. */
void behind(HWND w, HWND after)
{
    SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void arrange(MW_GRAPHIC *g, int mode);

/* A member's windows placed behind the tab window; the first placed is
   remembered. */
void member_place(void *member, HWND tab, HWND *first)
{
    auto put = [&](HWND w) {
        if (!w)
            return;
        // Going in directly behind the control puts a later window above an earlier one: A, B, C
        // placed in turn give the order control, C, B, A from the top. The first one placed is
        // thus the lowest of them.
        behind(w, tab);
        if (!*first)
            *first = w;
    };
    switch (obj_kind(member)) {
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(member);
        for (int i = 0; i < w->elem_count; ++i)
            if (MW_WIDGET *mw = mw_widget_rec(sm_pi_element_of_field(&w->elements[i])))
                put(mw->window);
        break;
    }
    case OBJ_REGION:
        if (auto *mw = static_cast<MW_WIDGET *>(sm_pi_label_platform_rec(sm_pi_label_of(static_cast<REGION_REC *>(member)))))
            put(mw->window);
        break;
    case OBJ_BOX: {
        MW_GRAPHIC *inner = mw_graphic_of_group(sm_pi_group_of(static_cast<BOX_REC *>(member)));
        if (!inner)
            break;
        if (inner->kind == GK_TAB_CARD && inner->window) {
            put(inner->window);
            // The inner control has just moved, so its own cards are gathered under it and its
            // current card is lifted over it again; otherwise their windows would stay at their
            // old depth.
            arrange(inner, ARRANGE_ALL);
            arrange(inner, ARRANGE_CURRENT);
        } else if (inner->kind == GK_GRID) {
            put(inner->grid);
        }
        break;
    }
    default: break;
    }
}

// Works by stacking alone: no window is shown or hidden here, and a card is out of sight because
// the control covers its windows. Without a deck or a control there is nothing to do.
void arrange(MW_GRAPHIC *g, int mode)
{
    DECK_LIST *d = deck_of(g);
    HWND tab = g->window;
    if (!d || !tab)
        return;
    CARD_LIST *current = current_card(d);
    int selected = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
    HWND first = nullptr;
    for (CARD_LIST *c : d->cards) {
        // The position test keeps cards without a tab out: with no tab selected, selected is -1,
        // and a card at -1 would match.
        bool take = mode == ARRANGE_ALL || (mode == ARRANGE_OLD ? c->tab_position == selected && c->tab_position >= 0
                                                                : c == current);
        if (!take)
            continue;
        for (void *member : c->members)
            member_place(member, tab, &first);
    }
    if (mode == ARRANGE_ALL && current)
        SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(current->tab_position), 0);
    // The first window placed is the lowest, so moving the control behind it brings the whole card
    // above the control: control, C, B, A becomes C, B, A, control. A card without windows leaves
    // the control where it is.
    if (mode == ARRANGE_CURRENT && first)
        behind(tab, first);
    InvalidateRect(tab, nullptr, TRUE);
}

void select_current(MW_GRAPHIC *g)
{
    CARD_LIST *current = current_card(deck_of(g));
    int want = current ? current->tab_position : -1;
    // Nothing is restacked when the control already has the right tab. With no current card want
    // is -1, the same value the control gives for no selection.
    if (SendMessageA(g->window, TCM_GETCURSEL, 0, 0) == want)
        return;
    // ARRANGE_OLD finds its card by the control's selection, so it has to run before TCM_SETCURSEL
    // changes that.
    arrange(g, ARRANGE_OLD);
    SendMessageA(g->window, TCM_SETCURSEL, static_cast<WPARAM>(want), 0);
    arrange(g, ARRANGE_CURRENT);
}

/* Tab under the cursor; -1 none, 0 for a control without tabs. */
int tab_at_mouse(MW_GRAPHIC *g)
{
    if (!g || !g->window)
        return PI_NO_RECORD;
    if (SendMessageA(g->window, TCM_GETITEMCOUNT, 0, 0) == 0)
        return 0;
    TCHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(g->window, &hit.pt);
    int at = static_cast<int>(SendMessageA(g->window, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (at >= 0)
        return at;
    // Off the tabs, the point is moved level with the first tab and no further left than it, then
    // tested again. With that tab at 2, 2, 62, 22 a mouse at 0, 100 is tested at 2, 12 and gives
    // tab 0. A point right of the last tab can still give -1.
    RECT first{};
    SendMessageA(g->window, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    if (hit.pt.x < first.left)
        hit.pt.x = first.left;
    hit.pt.y = (first.top + first.bottom) / 2;
    return static_cast<int>(SendMessageA(g->window, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

/* The card's tab moved: read at its old index, put at the new one. */
void card_moved(MW_GRAPHIC *g, int position, WIDGET_REC *card)
{
    int old = tab_of_card(g->window, card);
    if (old < 0) {
        tab_insert(g->window, position, card);
        return;
    }
    char text[ITEM_TEXT_MAX] = "";
    TCITEMA item{};
    // Picture index, card pointer and state are carried over with the text, so the picture isn't
    // loaded again and tab_of_card() still finds the card.
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM | TCIF_STATE;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    item.dwStateMask = static_cast<DWORD>(-1);
    SendMessageA(g->window, TCM_GETITEMA, static_cast<WPARAM>(old), reinterpret_cast<LPARAM>(&item));
    // Deleted before the insert, so the new index counts the tabs without this one: with A, B, C,
    // moving A to 2 leaves B, C and then gives B, C, A.
    SendMessageA(g->window, TCM_DELETEITEM, static_cast<WPARAM>(old), 0);
    SendMessageA(g->window, TCM_INSERTITEMA, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&item));
}

void show_window(HWND w, bool hidden)
{
    if (w && (IsWindowVisible(w) != 0) == hidden)
        ShowWindow(w, hidden ? SW_HIDE : SW_SHOWNA);
}

// Goes through the members of all the deck's cards, current or not, and takes the hidden state
// from the core. A nested deck has its members brought up to date before its own control.
void cards_visibility(MW_GRAPHIC *g)
{
    DECK_LIST *d = deck_of(g);
    if (!d)
        return;
    for (CARD_LIST *c : d->cards) {
        for (void *member : c->members) {
            switch (obj_kind(member)) {
            case OBJ_WIDGET: {
                auto *w = static_cast<WIDGET_REC *>(member);
                for (int i = 0; i < w->elem_count; ++i) {
                    PI_ELEMENT *e = sm_pi_element_of_field(&w->elements[i]);
                    if (MW_WIDGET *mw = mw_widget_rec(e))
                        show_window(mw->window, sm_pi_element_is_hidden(e) != 0);
                }
                break;
            }
            case OBJ_BOX: {
                MW_GRAPHIC *inner = mw_graphic_of_group(sm_pi_group_of(static_cast<BOX_REC *>(member)));
                if (inner && inner->kind == GK_TAB_CARD) {
                    cards_visibility(inner);
                    show_window(inner->window, sm_pi_group_is_hidden(static_cast<PI_GROUP *>(inner->object)) != 0);
                }
                break;
            }
            default: break;
            }
        }
    }
}

void raise_object(void *object)
{
    if (!object)
        return;
    if (obj_kind(object) == OBJ_WIDGET) {
        auto *w = static_cast<WIDGET_REC *>(object);
        for (int i = 0; i < w->elem_count; ++i) {
            PI_ELEMENT *e = sm_pi_element_of_field(&w->elements[i]);
            MW_WIDGET *mw = mw_widget_rec(e);
            if (!mw || !mw->window)
                continue;
            if (!IsWindowVisible(mw->window) && !sm_pi_element_is_hidden(e))
                ShowWindow(mw->window, SW_SHOWNA);
            behind(mw->window, HWND_TOP);
        }
    } else if (obj_kind(object) == OBJ_BOX) {
        MW_GRAPHIC *g = mw_graphic_of_group(sm_pi_group_of(static_cast<BOX_REC *>(object)));
        HWND w = g ? (g->kind == GK_GRID ? g->grid : g->window) : nullptr;
        if (!w)
            return;
        if (!sm_pi_group_is_hidden(static_cast<PI_GROUP *>(g->object)))
            ShowWindow(w, SW_SHOWNA);
        behind(w, HWND_TOP);
    }
}

void paint_card(HWND w, MW_GRAPHIC *g)
{
    if (!current_card(deck_of(g)) || sm_pi_group_is_hidden(static_cast<PI_GROUP *>(g->object)))
        return;
    // The control's own painting has already validated the window, so BeginPaint would give an
    // empty clip region; invalidating first opens the client area again. FALSE keeps what the
    // control drew from being erased.
    InvalidateRect(w, nullptr, FALSE);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(w, &paint);
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT *>(&r), 2);
    // Shifts drawing from the parent window's coordinates to the control's. With the control at
    // 40, 60 the origin becomes -40, -60, and a point at 50, 70 in the parent lands at 10, 10 in
    // the control.
    SetViewportOrgEx(dc, -r.left, -r.top, nullptr);
    sm_mw_graphics_draw(g->screen, g, dc);
    EndPaint(w, &paint);
}

/* A left or right button on the control: the card of the tab under the
   mouse is clicked, as its field, in the core. */
void tab_mouse(HWND w, MW_GRAPHIC *g, UINT m, WPARAM keys, LPARAM lp)
{
    TCHITTESTINFO hit{};
    // The casts keep the sign: a mouse left of or above the control gives negative coordinates,
    // and LOWORD alone would turn -1 into 65535.
    hit.pt = POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    int at = static_cast<int>(SendMessageA(w, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // A record made on the stack stands for the card in the mouse call, so a pointer to it holds
    // for that call alone. With no tab hit, or a card without elements, null is passed instead.
    MW_WIDGET card{};
    card.kind = PK_NO_WINDOW;
    if (at >= 0) {
        TCITEMA item{};
        item.mask = TCIF_PARAM;
        SendMessageA(w, TCM_GETITEMA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
        auto *widget = reinterpret_cast<WIDGET_REC *>(item.lParam);
        card.element = widget && widget->elements ? sm_pi_element_of_field(&widget->elements[0]) : nullptr;
    }
    sm_mw_widget_mouse(g->screen, card.element ? &card : nullptr, w, m, keys, hit.pt.x, hit.pt.y);
}

} // namespace

MW_GRAPHIC *mw_tab_record(HWND w) { return w ? static_cast<MW_GRAPHIC *>(GetPropA(w, PROP_TAB_RECORD)) : nullptr; }

HWND mw_card_tab_window(WIDGET_REC *card)
{
    CARD_LIST *c = card && card->widget_type == WT_CONTAINER ? container_link_find(card) : nullptr;
    MW_GRAPHIC *g = c && c->deck ? tabs_of_box(c->deck->owner) : nullptr;
    return g ? g->window : nullptr;
}

void mw_tab_sync(MW_GRAPHIC *g)
{
    if (!g || !g->window)
        return;
    select_current(g);
}

void mw_tab_release(MW_GRAPHIC *g)
{
    if (g && g->window && mw_state().tooltip)
        SendMessageA(g->window, TCM_SETTOOLTIPS, 0, 0);
}

int mw_tab_order(MW_SCREEN *ms)
{
    SCREEN_REC *s = ms ? sm_pi_screen_object(ms->owner) : nullptr;
    if (!s)
        return PI_NO_RECORD;
    /* Each card's members in the screen's object order. */
    for (auto *g = static_cast<MW_GRAPHIC *>(ms->graphics); g; g = g->next) {
        DECK_LIST *d = g->kind == GK_TAB_CARD ? deck_of(g) : nullptr;
        if (!d)
            continue;
        for (CARD_LIST *c : d->cards) {
            std::vector<void *> ordered;
            each_object(s, [&](void *object) {
                if (container_of_object(object) == c)
                    ordered.push_back(object);
            });
            // A member that the walk over the screen didn't give is kept, after the ordered ones,
            // so reordering loses none.
            for (void *m : c->members)
                if (std::find(ordered.begin(), ordered.end(), m) == ordered.end())
                    ordered.push_back(m);
            c->members = ordered;
        }
    }
    /* The windows outside containers: the first object's at the bottom,
       the last one's on top. */
    std::vector<HWND> outside;
    each_object(s, [&](void *object) {
        if (container_of_object(object))
            return;
        if (obj_kind(object) == OBJ_WIDGET) {
            auto *w = static_cast<WIDGET_REC *>(object);
            for (int i = 0; i < w->elem_count; ++i)
                if (MW_WIDGET *mw = mw_widget_rec(sm_pi_element_of_field(&w->elements[i])); mw && mw->window)
                    outside.push_back(mw->window);
        } else if (obj_kind(object) == OBJ_REGION) {
            if (auto *mw = static_cast<MW_WIDGET *>(sm_pi_label_platform_rec(sm_pi_label_of(static_cast<REGION_REC *>(object)))); mw && mw->window)
                outside.push_back(mw->window);
        }
    });
    // Going from last to first, each window is pushed to the very bottom: for A, B, C that is C,
    // then B under it, then A, which leaves C on top. The decrement sits in the test because the
    // index is unsigned.
    for (size_t i = outside.size(); i-- > 0;)
        behind(outside[i], HWND_BOTTOM);
    for (auto *g = static_cast<MW_GRAPHIC *>(ms->graphics); g; g = g->next)
        if (g->kind == GK_TAB_CARD && g->window && !container_of_object(sm_pi_group_object(static_cast<PI_GROUP *>(g->object)))) {
            // First the members of all cards go under the control, then the current card comes
            // over it; the second step alone could leave windows of other cards above the control.
            arrange(g, ARRANGE_ALL);
            arrange(g, ARRANGE_CURRENT);
        }
    return PI_OK;
}

int mw_container_operation(int sub, void *data)
{
    switch (sub) {
    case SUB_CARD_ADDED:
    case SUB_CARD_REMOVED:
    case SUB_CARD_MOVED: {
        auto *n = static_cast<CARD_TAB_NOTICE *>(data);
        CARD_LIST *c = n ? container_link_find(n->card) : nullptr;
        MW_GRAPHIC *g = c && c->deck ? tabs_of_box(c->deck->owner) : nullptr;
        // No control means no tab to change: sm_mw_tab_create() makes the tabs from the deck as it
        // stands when the window is made.
        if (!g)
            return PI_OK;
        if (sub == SUB_CARD_ADDED)
            tab_insert(g->window, n->position, n->card);
        else if (sub == SUB_CARD_REMOVED)
            SendMessageA(g->window, TCM_DELETEITEM, static_cast<WPARAM>(n->position), 0);
        else
            card_moved(g, n->position, n->card);
        return PI_OK;
    }
    case SUB_CURRENT_CHANGED:
        if (MW_GRAPHIC *g = tabs_of_box(static_cast<BOX_REC *>(data)))
            select_current(g);
        return PI_OK;
    case SUB_TAB_AT_MOUSE: return tab_at_mouse(tabs_of_box(static_cast<BOX_REC *>(data)));
    case SUB_CARDS_VISIBILITY:
    case SUB_CARD_CHANGED: {
        auto *card = static_cast<WIDGET_REC *>(data);
        CARD_LIST *c = card ? container_link_find(card) : nullptr;
        BOX_REC *deck = c && c->deck ? c->deck->owner : nullptr;
        if (sub == SUB_CARDS_VISIBILITY)
            if (MW_GRAPHIC *g = tabs_of_box(deck))
                cards_visibility(g);
        // Marked whether or not the control exists, so that changes() calls mw_tab_order() when
        // the group is updated.
        if (deck)
            sm_pi_group_mark_changed(deck, MEMBER_CHANGED);
        return PI_OK;
    }
    case SUB_RAISE: raise_object(data); return PI_OK;
    default: return PI_OK;
    }
}

extern "C" {

int sm_mw_tab_create(PI_GROUP *group)
{
    MW_GRAPHIC *g = mw_graphic_of_group(group);
    if (!g || !g->screen || !g->screen->window)
        return PI_NO_RECORD;
    // The members' windows are stacked as siblings of the control, and WS_CLIPSIBLINGS keeps it
    // from painting over those above it. The size of 100 by 100 holds until move() places the
    // window.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (sm_pi_group_is_hidden(group) ? 0 : WS_VISIBLE);
    HWND w = CreateWindowExA(0, WC_TABCONTROLA, "", style, 0, 0, 100, 100, g->screen->window,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(MW_TAB_CONTROL_ID)), mw_state().instance,
                             nullptr);
    if (!w)
        return PI_NO_RECORD;
    g->window = w;
    SetPropA(w, PROP_TAB_RECORD, g);
    auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
    // Must be read before the next line replaces the procedure; read afterwards, it would make
    // sm_mw_tab_wndproc() call itself.
    if (!g_tabs.class_proc)
        g_tabs.class_proc = proc;
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sm_mw_tab_wndproc));
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(NOTICE_WIDGET_MADE, static_cast<int>(reinterpret_cast<intptr_t>(w)), group);
    if (!in_design(g) && mw_state().tooltip)
        SendMessageA(w, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(mw_state().tooltip), 0);
    HFONT font = g->font ? g->font : sm_mw_widget_font(MW_FONT_OF_SCREEN, g->screen);
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HIMAGELIST images = ImageList_Create(IMAGE_SIZE, IMAGE_SIZE, ILC_COLOR, IMAGES_FIRST, IMAGES_GROW);
    // card_image() asks the control for this list, so it must be in place before the first tab is
    // inserted. The control doesn't own it, so WM_DESTROY takes it back and destroys it.
    SendMessageA(w, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    if (DECK_LIST *d = deck_of(g))
        for (CARD_LIST *c : d->cards)
            if (c->tab_position >= 0)
                tab_insert(w, c->tab_position, c->owner);
    return PI_OK;
}

LRESULT CALLBACK sm_mw_tab_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    MW_GRAPHIC *g = mw_tab_record(w);
    WNDPROC base = g_tabs.class_proc ? g_tabs.class_proc : DefWindowProcA;
    switch (m) {
    case WM_DESTROY: {
        auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(w, TCM_SETIMAGELIST, 0, 0));
        if (images)
            ImageList_Destroy(images);
        /* The tip window outlives the control: tools left for its tabs
           would name a window that is gone. */
        sm_mw_tooltip_remove_tabs(w);
        SendMessageA(w, TCM_SETTOOLTIPS, 0, 0);
        break;
    }
    case WM_NOTIFY:
        if (sm_mw_tooltip_text(w, reinterpret_cast<NMHDR *>(lp)))
            return 0;
        break;
    // These messages don't reach the class procedure, so a click doesn't select a tab by itself.
    // The selection follows when the core reports a new current card through SUB_CURRENT_CHANGED,
    // which keeps the stacking and the selected tab in step.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
        if (g)
            tab_mouse(w, g, m, wp, lp);
        return 0;
    case WM_CONTEXTMENU:
        if (g) {
            POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            ScreenToClient(w, &p);
            tab_mouse(w, g, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
        }
        return 0;
    case WM_NCDESTROY: {
        // WM_NCDESTROY is the window's last message, so the property is removed once the class
        // procedure has had it.
        LRESULT answer = CallWindowProcA(base, w, m, wp, lp);
        RemovePropA(w, PROP_TAB_RECORD);
        return answer;
    }
    default: break;
    }
    // The control goes first: its painting would otherwise cover what paint_card() draws, and its
    // cursor would replace the one set below.
    LRESULT answer = CallWindowProcA(base, w, m, wp, lp);
    if (m == WM_PAINT && g)
        paint_card(w, g);
    if (m == WM_SETCURSOR && g && g->screen->cursor) {
        SetCursor(g->screen->cursor);
        return TRUE;
    }
    return answer;
}

// Answers 1 when it has filled the notice and 0 when there is no tip to give: another code, a
// hidden window or group, design mode, no object or an empty text.
int sm_mw_tooltip_text(HWND w, NMHDR *n)
{
    if (!n || (n->code != TTN_NEEDTEXTA && n->code != TTN_NEEDTEXTW))
        return 0;
    HWND tips = mw_state().tooltip;
    if (!tips || SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0) < 0 || !IsWindowVisible(w))
        return 0;
    /* a tab's card, or the member a grid's column shows */
    MW_GRAPHIC *g = mw_tab_record(w);
    // A tab control is known by its property, a grid by its control id; which one it is decides
    // whether idFrom is read as a tab index or a column index.
    bool grid = !g && GetDlgCtrlID(w) == MW_GRID_CONTROL_ID;
    if (grid)
        g = mw_grid_record(w);
    if (!g || in_design(g) || sm_pi_group_is_hidden(static_cast<PI_GROUP *>(g->object)))
        return 0;
    void *object = nullptr;
    if (grid) {
        object = mw_grid_column_widget(w, static_cast<int>(n->idFrom));
    } else {
        TCITEMA item{};
        item.mask = TCIF_PARAM;
        if (SendMessageA(w, TCM_GETITEMA, n->idFrom, reinterpret_cast<LPARAM>(&item)))
            object = reinterpret_cast<void *>(item.lParam);
    }
    if (!object)
        return 0;
    std::string text = mw_object_tip_text(object);
    if (text.empty())
        return 0;
    char *joined = g_tabs.tip;
    // -1 means no width limit, which keeps a text without %N on one line.
    int widest = -1;
    // Each %N becomes a line break, and the widest line sets the tip's maximum width, since the
    // tip window shows several lines when a maximum is set. Name%NCity becomes two lines, and the
    // wider of them gives the width.
    if (text.find("%N") != std::string::npos) {
        std::string out;
        HDC dc = GetDC(tips);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(tips, WM_GETFONT, 0, 0)));
        size_t at = 0;
        for (;;) {
            size_t next = text.find("%N", at);
            std::string line = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
            SIZE size{};
            GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
            widest = std::max<int>(widest, size.cx);
            out += line;
            if (next == std::string::npos)
                break;
            out += "\r\n";
            at = next + 2;
        }
        SelectObject(dc, old);
        ReleaseDC(tips, dc);
        text = out;
    }
    SendMessageA(tips, TTM_SETMAXTIPWIDTH, 0, widest);
    // At most 255 bytes are kept; strncpy adds no terminator to a longer text, so the next line
    // does.
    std::strncpy(joined, text.c_str(), ITEM_TEXT_MAX - 1);
    joined[ITEM_TEXT_MAX - 1] = '\0';
    if (n->code == TTN_NEEDTEXTA) {
        reinterpret_cast<NMTTDISPINFOA *>(n)->lpszText = joined;
    } else {
        MultiByteToWideChar(CP_ACP, 0, joined, -1, g_tabs.wide_tip, ITEM_TEXT_MAX);
        reinterpret_cast<NMTTDISPINFOW *>(n)->lpszText = g_tabs.wide_tip;
    }
    return 1;
}

} // extern "C"
