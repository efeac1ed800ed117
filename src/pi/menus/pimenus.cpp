/*
 * pimenus.cpp - the platform's native menus, popup menu and toolbars kept
 * in line with the menu system. Install requests and item changes wait
 * for the flush, so a burst of changes costs one platform request per
 * property and native menu.
 */
#include "pimenus.h"

#include <iterator>

#include "focus.h"
#include "korv/display/status.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/menus.h"
#include "korv/menus.h"
#include "korv/model/modelstate.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "menuacc.h"
#include "piscreen.h"
#include "pistate.h"
#include "pool.h"
#include "workq.h"

// make() casts a raw pool slot to one of these types without checking its size, so a record that
// outgrows the slot has to stop the build here.
static_assert(sizeof(PI_MENU_REC) <= MENU_POOL_RECORD_SIZE && sizeof(PI_MENU_DEF) <= MENU_POOL_RECORD_SIZE &&
                  sizeof(PI_MENU_ITEM_REC) <= MENU_POOL_RECORD_SIZE,
              "menu records fit the pools");

namespace {

PI_MENU_STATE &ms() { return pi_state().menu; }

bool per_screen() { return (pi_state().options.flags & PIO_MENUS_PER_SCREEN) != 0; }

// Linear walk that returns the first record the predicate accepts, or null. A predicate that
// returns false throughout turns it into a visit of the whole pool, which sm_pi_menu_object_gone
// and pi_menus_screen_gone use to clear pointers.
template <class T, class Match> T *find_in(PI_POOL *pool, Match match)
{
    int index = -1;
    while (void *record = sm_pi_pool_next(pool, &index))
        if (match(static_cast<T *>(record)))
            return static_cast<T *>(record);
    return nullptr;
}

// The slot number is kept in the record because sm_pi_pool_release takes an index, not a pointer.
// Null means the pool gave no slot, and callers report that as PI_NOMEM.
template <class T> T *make(PI_POOL *pool)
{
    int index = -1;
    auto *r = static_cast<T *>(sm_pi_pool_alloc(pool, nullptr, &index));
    if (r) {
        r->head.tag = EXT_PLATFORM;
        r->index = index;
    }
    return r;
}

// Find or create, so a menu never gets a second record. The pointers to native menus start out
// unset and are filled in by sm_pi_menubar_build.
PI_MENU_REC *rec_make(MENU_NODE *menu)
{
    if (PI_MENU_REC *r = pi_menu_rec_of(menu))
        return r;
    PI_MENU_REC *r = make<PI_MENU_REC>(ms().menus);
    if (r)
        r->menu = menu;
    return r;
}

// The owner counts only when the record is new. A place that already has one keeps its first
// owner, whatever is passed here.
PI_MENU_DEF *def_make(MENU_INSTANCE *node, PI_SCREEN *owner)
{
    if (PI_MENU_DEF *d = pi_menu_def_of(node))
        return d;
    PI_MENU_DEF *d = make<PI_MENU_DEF>(ms().submenus);
    if (d) {
        d->node = node;
        d->owner = owner;
    }
    return d;
}

PI_MENU_ITEM_REC *item_make(MENU_ITEM *item)
{
    if (PI_MENU_ITEM_REC *r = pi_menu_item_rec_of(item))
        return r;
    PI_MENU_ITEM_REC *r = make<PI_MENU_ITEM_REC>(ms().items);
    if (r)
        r->item = item;
    return r;
}

MENU_NODE *menu_of(MENU_INSTANCE *node) { return node && node->node ? node->node->menu : nullptr; }

/* The root of the tree a place belongs to. */
MENU_INSTANCE *root_of(MENU_INSTANCE *node)
{
    // Climbs from a submenu's place to the place of the menu that holds it until there is no
    // parent left. Toolbar entries hang on the root, so toolbar work starts from here.
    while (node && node->parent_node && node->parent_node->instance)
        node = node->parent_node->instance;
    return node;
}

/* A submenu item's place under `parent`, in the same tree. */
MENU_INSTANCE *child_place(MENU_ITEM *item, MENU_INSTANCE *parent)
{
    // One submenu item can be shown in several trees and has a place in each. Equal serials mark
    // places of the same tree; without a parent the first place is taken.
    for (MENU_INSTANCE *c = item->children; c; c = c->next_child)
        if (!parent || c->serial == parent->serial)
            return c;
    return nullptr;
}

// A null screen stands for the application's own bar throughout these functions.
PI_MENUBAR &bar_of(PI_SCREEN *screen) { return screen ? screen->menubar : ms().bar; }

// Takes the request by value so callers can write it as a braced list. The platform gets the
// address of this local copy, which is gone once the call returns.
int send(int operation, int value, PI_MENU_OP op) { return pi_platform(operation, value, &op); }

/* Position words of an entry among a root's toolbar entries; false when
   the item is not among them. */
bool toolbar_position(MENU_INSTANCE *root, MENU_ITEM *item, PI_MENU_OP &op)
{
    // For the entries A, separator, separator, B, the words for B are position 3, before 1,
    // last_separator 2, separators 2. An entry C after B gets position 4, before 2, last_separator
    // still 2, separators 0. A last_separator of -2 means that no separator came earlier.
    // sm_pi_menu_fill counts the same way, and the two must stay in step.
    int position = 0, before = 0, last_separator = -2, separators = 0;
    for (MENU_TOOLBAR_ENTRY *e = root ? root->toolbar : nullptr; e; e = e->next, ++position) {
        if (e->item == item) {
            op.position = position;
            op.before = before;
            op.last_separator = last_separator;
            op.separators = separators;
            return true;
        }
        if (e->item->type == MI_SEPARATOR) {
            last_separator = position;
            ++separators;
        } else {
            ++before;
            separators = 0;
        }
    }
    return false;
}

/* The menu made current on a screen's or the application's bar; the
   toolbar shown with it when toolbars are wanted. */
void install_current(PI_SCREEN *screen, PI_MENU_REC *menu, bool send_bar)
{
    PI_MENUBAR &bar = bar_of(screen);
    // With send_bar false the current menu is left alone and only the toolbar is brought in line
    // with MENU_TOOLBARS_WANTED.
    if (send_bar) {
        bar.current = menu;
        PI_MENU_SHOW show{screen, menu ? menu->bar_menu : nullptr};
        pi_platform(PO_MENUBAR_INSTALL, 0, &show);
    }
    PI_MENU_DEF *def = menu ? menu->def : nullptr;
    bool entries = def && def->node && def->node->toolbar;
    if (entries && (ms().flags & MENU_TOOLBARS_WANTED)) {
        PI_MENU_SHOW show{screen, def->toolbar};
        pi_platform(PO_TOOLBAR_SHOW, 0, &show);
        // Remembers that this bar has a toolbar up, so the request with a null toolbar goes out
        // once when it has to disappear and not on each later install.
        bar.flags |= MB_TOOLBAR_SHOWN;
    } else if (bar.flags & MB_TOOLBAR_SHOWN) {
        PI_MENU_SHOW show{screen, nullptr};
        pi_platform(PO_TOOLBAR_SHOW, 0, &show);
        bar.flags &= ~MB_TOOLBAR_SHOWN;
    }
}

/* The native menu bar and toolbar of a place built; its menu record. */
PI_MENU_REC *build_bar(MENU_INSTANCE *node, PI_SCREEN *owner)
{
    PI_MENU_DEF *def = def_make(node, owner);
    if (!def)
        return nullptr;
    // A root place has no parent item, so its request carries no opener.
    PI_MENU_ITEM_REC *opener = node->parent_item ? item_make(node->parent_item) : nullptr;
    if (send(PO_MENU_ADD, 0, {opener, def, 0, 0, -2, 0, 0, owner, nullptr}) != 0)
        return nullptr;
    if (node->toolbar)
        send(PO_TOOLBAR_BUILD, 0, {nullptr, def, 0, 0, -2, 0, 0, owner, nullptr});
    // The menu record is not made in this function but by sm_pi_menubar_build. It is therefore
    // looked up only after the requests, and the result is null if none exists by then.
    return pi_menu_rec_of(menu_of(node));
}

/* The menu a screen shows: its top override, else its menu bar. */
PI_MENU_REC *screen_top(PI_SCREEN *screen)
{
    PI_MENUBAR &bar = screen->menubar;
    return bar.overrides ? bar.overrides->menu : bar.screen_menu;
}

void requests_free(PI_INSTALL_REQ *r)
{
    while (r) {
        PI_INSTALL_REQ *next = r->next;
        pi_free(r);
        r = next;
    }
}

void drop_requests_for(PI_MENUBAR &bar, MENU_INSTANCE *node)
{
    // Walks the links themselves, so removing the first request needs no special case and the walk
    // goes on from the link just rewritten.
    for (PI_INSTALL_REQ **at = &bar.requests; *at;) {
        if ((*at)->node == node) {
            PI_INSTALL_REQ *gone = *at;
            *at = gone->next;
            pi_free(gone);
        } else {
            at = &(*at)->next;
        }
    }
}

/* The popup menus of a tree's records destroyed, deepest first. */
void popup_tree_destroy(MENU_INSTANCE *node, int depth)
{
    MENU_NODE *menu = menu_of(node);
    if (!menu)
        return;
    // Submenus go before the menu that holds them. Each is found through its place in this tree,
    // and the platform is told 1 for a submenu and 0 for the root.
    for (MENU_ITEM *item = menu->items; item; item = item->next)
        if (MENU_INSTANCE *child = item->type == MI_SUBMENU ? child_place(item, node) : nullptr)
            popup_tree_destroy(child, depth + 1);
    PI_MENU_REC *r = pi_menu_rec_of(menu);
    if (r && r->popup_menu) {
        pi_platform(PO_MENU_DESTROY, depth > 0 ? 1 : 0, r->popup_menu);
        // Only the popup handle is cleared. The record stays, because the same menu may also have
        // a native menu in a menu bar.
        r->popup_menu = nullptr;
    }
}

/* The bit of a property in a pending change; 0: the platform shows
   nothing of it. */
struct MASK_ROW {
    int property;
    uint16_t bit;
};
// The row order is also the order in which sm_pi_menus_apply_changes sends a change's properties.
// The sixteen rows use up all bits of the 16-bit mask, so one more property needs a wider mask in
// PI_ITEM_CHANGE too.
constexpr MASK_ROW k_mask[] = {
    {MNI_LABEL, 0x1},          {MNI_ACCEL, 0x2},        {MNI_SHOW_ACCEL, 0x4},  {MNI_SEP_STYLE, 0x8},
    {MNI_SUBMENU, 0x10},       {MNI_INDICATOR, 0x20},   {MNI_ACTIVE, 0x40},     {MNI_IS_HELP, 0x80},
    {MNI_MNEMONIC, 0x100},     {MNI_ACT_PIXMAP, 0x200}, {MNI_INACT_PIXMAP, 0x400}, {MNI_ARM_PIXMAP, 0x800},
    {MNI_HOT_PIXMAP, 0x1000},  {MNI_BUTTON_LABEL, 0x2000}, {MNI_RIGHT_2_LEFT, 0x4000}, {MNI_TOOL_TIP, 0x8000},
};

uint16_t bit_of(int property)
{
    for (const MASK_ROW &row : k_mask)
        if (row.property == property)
            return row.bit;
    return 0;
}

// Relies on the numeric order of the property ids: whatever lies between these two, both included,
// is sent to toolbars only and never to a native menu.
bool pixmap_property(int p) { return p >= MNI_ACT_PIXMAP && p <= MNI_TOOL_TIP; }
bool toolbar_property(int p) { return p == MNI_INDICATOR || p == MNI_ACTIVE || pixmap_property(p); }

/* Every place a menu is shown, in the toolbar of its tree's root. */
void update_toolbars(MENU_NODE *menu, MENU_ITEM *item, PI_MENU_ITEM_REC *irec, int operation, int property)
{
    // A menu can be shown in several trees, so each place is followed to its root. Roots without a
    // record or toolbar entries are passed over, as are those whose entries do not include the
    // item; otherwise toolbar_position fills in the position words.
    for (MENU_SHOW_NODE *n = menu ? menu->shown : nullptr; n; n = n->next) {
        MENU_INSTANCE *root = root_of(n->instance);
        PI_MENU_DEF *def = pi_menu_def_of(root);
        PI_MENU_OP op{irec, def, 0, 0, -2, 0, property, def ? def->owner : nullptr, def ? def->toolbar : nullptr};
        if (def && root->toolbar && toolbar_position(root, item, op))
            pi_platform(operation, 0, &op);
    }
}

/* The native menus of a menu record, at the item's shown position. */
int update_menus(PI_MENU_REC *r, MENU_ITEM *item, PI_MENU_ITEM_REC *irec, int operation, int property, bool count_all,
                 PI_MENU_DEF *submenu = nullptr)
{
    if (!r)
        return 0;
    // Without count_all a hidden item has no position and nothing is sent. Removal passes true,
    // since the item may already be marked hidden by then.
    int position = sm_pi_item_position(r->menu, item, count_all ? 1 : 0);
    if (position < 0)
        return 0;
    // The menu may have been built for a bar and for the popup, and both copies need the request.
    // The first nonzero answer ends the loop and is returned.
    for (void *handle : {r->bar_menu, r->popup_menu}) {
        if (!handle)
            continue;
        PI_MENU_OP op{irec, submenu, position, 0, -2, 0, property, r->def ? r->def->owner : nullptr, handle};
        if (int answer = pi_platform(operation, 0, &op))
            return answer;
    }
    return 0;
}

void change_free(PI_ITEM_CHANGE *c)
{
    while (c) {
        PI_ITEM_CHANGE *next = c->next;
        pi_free(c);
        c = next;
    }
}

void drop_change_of(PI_MENU_ITEM_REC *irec)
{
    // Pending changes point at the item's record, so they have to leave the list before that
    // record goes back to the pool.
    for (PI_ITEM_CHANGE **at = &ms().changes; *at;) {
        if ((*at)->item == irec) {
            PI_ITEM_CHANGE *gone = *at;
            *at = gone->next;
            pi_free(gone);
        } else {
            at = &(*at)->next;
        }
    }
}

/* The application's menu as the menu system shows it now. */
PI_MENU_REC *application_menu()
{
    // With a bar per screen this bar follows the application's menu alone; otherwise it follows
    // whatever menu the current scope has.
    MENU_INSTALLED *installed = sm_pi_menu_of_scope(per_screen() ? 1 : 0);
    return installed && installed->root ? pi_menu_rec_of(menu_of(installed->root)) : nullptr;
}

/* Status text of a native menu: the item that opens it. */
MENU_ITEM *opener_of_native(void *native)
{
    // The test for null matters: records without a native bar or popup menu hold null there and
    // would match a null handle. The result is also null for a root menu, which no item opens.
    PI_MENU_REC *r = find_in<PI_MENU_REC>(ms().menus, [native](PI_MENU_REC *m) {
        return native && (m->bar_menu == native || m->popup_menu == native);
    });
    return r && r->def && r->def->node ? r->def->node->parent_item : nullptr;
}

MENU_NODE *menu_of_object(int mode, void *object)
{
    // Mode 1 passes a native menu handle, which is searched for among the records. Mode 0 passes a
    // PI_MENU_DEF, which leads straight to its menu. Any other mode gives null.
    if (mode == 1) {
        PI_MENU_REC *r = find_in<PI_MENU_REC>(ms().menus, [object](PI_MENU_REC *m) {
            return object && (m->bar_menu == object || m->popup_menu == object);
        });
        return r ? r->menu : nullptr;
    }
    if (mode == 0)
        return object ? menu_of(static_cast<PI_MENU_DEF *>(object)->node) : nullptr;
    return nullptr;
}

int queue_function(const char *text)
{
    // A missing or empty text counts as success with nothing queued.
    return text && *text ? sm_pi_queue_string_event(text) : 0;
}

} // namespace

PI_MENU_REC *pi_menu_rec_of(MENU_NODE *menu)
{
    return menu ? find_in<PI_MENU_REC>(ms().menus, [menu](PI_MENU_REC *r) { return r->menu == menu; }) : nullptr;
}

PI_MENU_DEF *pi_menu_def_of(MENU_INSTANCE *node)
{
    return node ? find_in<PI_MENU_DEF>(ms().submenus, [node](PI_MENU_DEF *d) { return d->node == node; }) : nullptr;
}

PI_MENU_ITEM_REC *pi_menu_item_rec_of(MENU_ITEM *item)
{
    return item ? find_in<PI_MENU_ITEM_REC>(ms().items, [item](PI_MENU_ITEM_REC *r) { return r->item == item; })
                : nullptr;
}

// Records one native menu and asks the platform to add the shown items in order. For items A, B, C
// with B hidden, all three get an item record, but only A and C are sent, at positions 0 and 1.
// That numbering has to agree with sm_pi_item_position, which later updates use to find the entry.
int sm_pi_menubar_build(PI_MENU_DEF *def, void *native)
{
    MENU_NODE *menu = def ? menu_of(def->node) : nullptr;
    if (!menu)
        return PI_NO_RECORD;
    PI_MENU_REC *r = rec_make(menu);
    if (!r)
        return PI_NOMEM;
    // The same function serves both kinds of native menu; the flag set by sm_pi_menubar_rebuild
    // decides which handle is stored.
    if (ms().flags & MENU_BUILDING_POPUP)
        r->popup_menu = native;
    else
        r->bar_menu = native;
    // The first place the menu was built for stays its place; later builds do not replace it.
    if (!r->def)
        r->def = def;
    int shown = 0;
    for (MENU_ITEM *item = menu->items; item; item = item->next) {
        PI_MENU_ITEM_REC *irec = item_make(item);
        if (!irec)
            return PI_NOMEM;
        PI_MENU_DEF *sub = nullptr;
        if (item->type == MI_SUBMENU)
            if (MENU_INSTANCE *child = child_place(item, def->node))
                if (!(sub = def_make(child, nullptr)))
                    return PI_NOMEM;
        // Hidden items are skipped only after their record was made, because
        // sm_pi_menu_item_changed refuses items without one.
        if (!sm_pi_item_is_shown(item))
            continue;
        PI_MENU_OP op{irec, sub, shown++, 0, -2, 0, 0, def->owner, native};
        if (int answer = pi_platform(PO_MENU_ADD, 0, &op))
            return answer;
    }
    return 0;
}

int sm_pi_menubar_rebuild(void *native)
{
    PI_MENU_DEF *def = ms().popped;
    if (!def)
        return PI_NO_RECORD;
    // The flag must be up only while this build runs, or a later bar build would store its handle
    // as a popup menu. The answer is kept first so that the flag is also cleared after a failure.
    ms().flags |= MENU_BUILDING_POPUP;
    int answer = sm_pi_menubar_build(def, native);
    ms().flags &= ~MENU_BUILDING_POPUP;
    return answer;
}

int sm_pi_menu_fill(PI_MENU_DEF *def, void *toolbar)
{
    if (!def || !def->node)
        return PI_NO_RECORD;
    // The handle is stored before any entry is added, as later updates and the destroy request
    // take it from the record.
    def->toolbar = toolbar;
    PI_MENU_OP op{nullptr, def, 0, 0, -2, 0, 0, def->owner, toolbar};
    for (MENU_TOOLBAR_ENTRY *e = def->node->toolbar; e; e = e->next) {
        op.item = item_make(e->item);
        if (!op.item)
            return PI_NOMEM;
        if (int answer = pi_platform(PO_TOOLBAR_ADD, 0, &op))
            return answer;
        // The counts move on after the entry has been sent, so each entry is told only about what
        // stands before it.
        if (e->item->type == MI_SEPARATOR) {
            op.last_separator = op.position;
            ++op.separators;
        } else {
            ++op.before;
            op.separators = 0;
        }
        ++op.position;
    }
    return 0;
}

int sm_pi_menu_request(int scope, SCREEN_REC *screen, MENU_INSTANCE *node)
{
    PI_SCREEN *ps = nullptr;
    if (per_screen() && screen) {
        ps = sm_pi_screen_of_screen(screen);
        // A screen the platform side has no record for is no error: nothing is queued and 0 is
        // returned.
        if (!ps)
            return 0;
    }
    auto *r = static_cast<PI_INSTALL_REQ *>(pi_alloc(sizeof(PI_INSTALL_REQ)));
    if (!r)
        return PI_NOMEM;
    *r = PI_INSTALL_REQ{ps, node, scope, nullptr};
    // Requests are appended so that they are carried out in the order made. This decides which of
    // several override menus ends up on top.
    PI_INSTALL_REQ **at = &bar_of(ps).requests;
    while (*at)
        at = &(*at)->next;
    *at = r;
    return sm_pi_screen_queue_work(ps, WK_MENU);
}

// Builds the waiting requests of one bar, then switches the visible menu at most once. Requests
// for a screen menu M and overrides A and B leave the override list as B, A, so only B is
// installed. The record already current causes no request.
void sm_pi_menus_install(PI_SCREEN *screen)
{
    PI_MENUBAR &bar = bar_of(screen);
    PI_INSTALL_REQ *list = bar.requests;
    // The list is taken off the bar before the work starts, so a request that arrives during a
    // build waits for the next run and is not freed with this list.
    bar.requests = nullptr;
    for (PI_INSTALL_REQ *r = list; r; r = r->next) {
        PI_MENU_REC *menu = build_bar(r->node, screen);
        // For the application's bar, building is all that happens here; sm_pi_menus_apply_changes
        // makes the menu current.
        if (!screen || !menu)
            continue;
        if (r->scope == MNS_SCREEN) {
            bar.screen_menu = menu;
        } else if (r->scope == MNS_OVERRIDE) {
            auto *o = static_cast<PI_OVERRIDE *>(pi_alloc(sizeof(PI_OVERRIDE)));
            if (o) {
                *o = PI_OVERRIDE{menu, bar.overrides};
                bar.overrides = o;
            }
        }
    }
    requests_free(list);
    if (screen && screen_top(screen) != bar.current)
        install_current(screen, screen_top(screen), true);
}

// Gives a screen its menu bar at once, from the installation found in the screen's menu extension.
// Without per-screen menus, or with nothing installed, it returns 0 and does nothing.
int sm_pi_screen_menu_setup(PI_SCREEN *screen)
{
    if (!per_screen() || !screen || !screen->screen)
        return 0;
    EXT_BLOCK *block = screen->screen->h.extensions;
    while (block && block->tag != EXT_MENU)
        block = block->next;
    MENU_EXT *ext = block ? ext_data<MENU_EXT>(block) : nullptr;
    MENU_INSTANCE *node = ext && ext->installed ? ext->installed->root : nullptr;
    if (!node)
        return 0;
    PI_MENU_REC *menu = build_bar(node, screen);
    if (!menu)
        return PI_NOMEM;
    // The place has just been built, so a waiting request for it would build it a second time at
    // the flush. After a failed build the request is still there.
    drop_requests_for(screen->menubar, node);
    screen->menubar.screen_menu = menu;
    install_current(screen, menu, true);
    return 0;
}

// Keeps one change for each pair of item and menu and collects the properties as bits. Setting
// label, active and label again leaves one change with mask 0x1 | 0x40 = 0x41. Values are not
// stored, only which properties changed.
int sm_pi_menu_item_changed(int property, MENU_NODE *menu, MENU_ITEM *item)
{
    uint16_t bit = bit_of(property);
    if (!bit)
        return 0;
    PI_MENU_ITEM_REC *irec = pi_menu_item_rec_of(item);
    if (!irec)
        return PI_NO_RECORD;
    // A menu without a native record can still have items in a toolbar, so only changes that no
    // toolbar shows are dropped here.
    if (!pi_menu_rec_of(menu) && !toolbar_property(property))
        return 0;
    PI_ITEM_CHANGE *c = ms().changes;
    while (c && !(c->item == irec && c->menu == menu))
        c = c->next;
    if (!c) {
        c = static_cast<PI_ITEM_CHANGE *>(pi_alloc(sizeof(PI_ITEM_CHANGE)));
        if (!c)
            return PI_NOMEM;
        *c = PI_ITEM_CHANGE{irec, menu, nullptr, 0};
        PI_ITEM_CHANGE **at = &ms().changes;
        while (*at)
            at = &(*at)->next;
        *at = c;
    }
    c->mask |= bit;
    return 0;
}

void sm_pi_menus_apply_changes()
{
    PI_MENU_REC *app = application_menu();
    bool reinstalled = false;
    // The menu is switched before the item changes are sent. The flag notes that install_current
    // has already dealt with the application's toolbar in this run.
    if (app != ms().bar.current) {
        install_current(nullptr, app, true);
        reinstalled = true;
    }
    PI_ITEM_CHANGE *list = ms().changes;
    ms().changes = nullptr;
    for (PI_ITEM_CHANGE *c = list; c; c = c->next) {
        MENU_ITEM *item = c->item->item;
        for (const MASK_ROW &row : k_mask) {
            if (!(c->mask & row.bit))
                continue;
            if (toolbar_property(row.property))
                update_toolbars(c->menu, item, c->item, PO_TOOLBAR_UPDATE, row.property);
            // MNI_INDICATOR and MNI_ACTIVE go to toolbars and menus alike and pass this test; the
            // pixmap range stops here. A hidden item has no native entry to update.
            if (pixmap_property(row.property) || !sm_pi_item_is_shown(item))
                continue;
            PI_MENU_DEF *submenu = nullptr;
            // A new submenu may not have a place record yet, so one is made for the platform to
            // build from. It is looked up in the tree the menu was built for.
            if (row.property == MNI_SUBMENU)
                if (PI_MENU_REC *r = pi_menu_rec_of(c->menu))
                    if (MENU_INSTANCE *child = child_place(item, r->def ? r->def->node : nullptr))
                        submenu = def_make(child, nullptr);
            update_menus(pi_menu_rec_of(c->menu), item, c->item, PO_MENU_ITEM_UPDATE, row.property, false, submenu);
        }
    }
    change_free(list);
    // The wanted flag is what sm_pi_toolbar_want last asked for, the shown flag what the last
    // flush carried out. Toggling on and off between two flushes therefore costs nothing.
    bool wanted = ms().flags & MENU_TOOLBARS_WANTED;
    bool shown = ms().flags & MENU_TOOLBARS_SHOWN;
    if (wanted == shown)
        return;
    ms().flags = wanted ? ms().flags | MENU_TOOLBARS_SHOWN : ms().flags & ~MENU_TOOLBARS_SHOWN;
    if (!reinstalled)
        install_current(nullptr, ms().bar.current, false);
    if (!per_screen())
        return;
    for (SCREEN_REC *s = model().current_screen; s; s = s->below)
        if (PI_SCREEN *ps = sm_pi_screen_of_screen(s))
            install_current(ps, ps->menubar.current, false);
}

int sm_pi_toolbar_want(int on)
{
    // Only notes the wish; the toolbars change when sm_pi_menus_apply_changes compares it with
    // what is shown.
    ms().flags = on ? ms().flags | MENU_TOOLBARS_WANTED : ms().flags & ~MENU_TOOLBARS_WANTED;
    return 0;
}

int sm_pi_menu_show(int flags, MENU_NODE *menu, MENU_ITEM *item)
{
    PI_MENU_ITEM_REC *irec = item_make(item);
    if (!irec)
        return PI_NOMEM;
    if ((flags & MENU_PLACE_MENU) && sm_pi_item_is_shown(item))
        if (int answer = update_menus(pi_menu_rec_of(menu), item, irec, PO_MENU_ADD, 0, false))
            return answer;
    // Submenu items never get a toolbar button, even when flagged for the toolbar.
    // sm_pi_menu_item_hide applies the same test, so adding and removing match.
    if ((flags & MENU_PLACE_TOOLBAR) && (item->flags & MNF_ON_TOOLBAR) && item->type != MI_SUBMENU)
        update_toolbars(menu, item, irec, PO_TOOLBAR_ADD, 0);
    return 0;
}

int sm_pi_menu_item_hide(int flags, MENU_NODE *menu, MENU_ITEM *item)
{
    PI_MENU_ITEM_REC *irec = pi_menu_item_rec_of(item);
    if (!irec)
        return 0;
    bool gone = flags == MENU_PLACE_DELETED;
    // A deleted item that was hidden has no native entry. With hidden B between A and C, the
    // lookup would still answer 1, which is the position of C, so the request is left out.
    if ((flags & MENU_PLACE_MENU) || gone)
        if (!gone || sm_pi_item_is_shown(item))
            update_menus(pi_menu_rec_of(menu), item, irec, PO_MENU_REMOVE, 0, true);
    if (((flags & MENU_PLACE_TOOLBAR) || gone) && (item->flags & MNF_ON_TOOLBAR) && item->type != MI_SUBMENU)
        update_toolbars(menu, item, irec, PO_TOOLBAR_REMOVE, 0);
    // The record is released only on deletion, and everything that still points at the item or its
    // record is cleared first. A merely hidden item keeps its record and its command id.
    if (gone) {
        if (ms().chosen == item)
            ms().chosen = nullptr;
        if (ms().highlighted == item)
            ms().highlighted = nullptr;
        drop_change_of(irec);
        sm_pi_pool_release(ms().items, irec->index);
    }
    return 0;
}

int sm_pi_menu_prop_changed(int property, MENU_NODE *menu)
{
    if (property != MN_TITLE)
        return 0;
    PI_MENU_REC *r = pi_menu_rec_of(menu);
    if (!r)
        return 0;
    for (void *handle : {r->bar_menu, r->popup_menu})
        if (handle)
            send(PO_MENU_TITLE, 0, {nullptr, r->def, 0, 0, -2, 0, MN_TITLE, nullptr, handle});
    return 0;
}

int sm_pi_menu_unlink(MENU_NODE *menu, MENU_INSTANCE *node)
{
    PI_MENU_REC *r = pi_menu_rec_of(menu);
    // A caller that names a place gets nothing done unless the menu was built for that place; a
    // null place means any.
    if (!r || (node && r->def && r->def->node != node))
        return 0;
    for (SCREEN_REC *s = model().current_screen; s; s = s->below) {
        PI_SCREEN *ps = sm_pi_screen_of_screen(s);
        if (!ps)
            continue;
        PI_MENUBAR &bar = ps->menubar;
        for (PI_OVERRIDE **at = &bar.overrides; *at;) {
            if ((*at)->menu == r) {
                PI_OVERRIDE *gone = *at;
                *at = gone->next;
                pi_free(gone);
            } else {
                at = &(*at)->next;
            }
        }
        if (bar.screen_menu == r)
            bar.screen_menu = nullptr;
        // The overrides and the screen menu were cleared of this record above, so screen_top can
        // no longer return it and the screen falls back to its next menu, or to none.
        if (bar.current == r)
            install_current(ps, screen_top(ps), true);
    }
    if (r->def) {
        if (r->def->toolbar)
            pi_platform(PO_TOOLBAR_DESTROY, 0, r->def->toolbar);
        // The place record outlives the menu record here, so it must not keep the handle of a
        // destroyed toolbar.
        r->def->toolbar = nullptr;
    }
    if (r->bar_menu)
        pi_platform(PO_MENU_DESTROY, 1, r->bar_menu);
    if (r->popup_menu)
        pi_platform(PO_MENU_DESTROY, 1, r->popup_menu);
    if (ms().bar.current == r)
        install_current(nullptr, nullptr, true);
    sm_pi_pool_release(ms().menus, r->index);
    return 0;
}

int sm_pi_menu_destroy(MENU_NODE *menu)
{
    PI_MENU_REC *r = pi_menu_rec_of(menu);
    if (!r)
        return 0;
    bool was_current = false;
    if (PI_MENU_DEF *def = r->def) {
        // Only the bar of the place's owner is looked at, the application's if there is none. Its
        // current menu is cleared without an install request; the platform learns of it through
        // the 1 sent with the destroy.
        PI_MENUBAR &bar = bar_of(def->owner);
        if (bar.current == r) {
            bar.current = nullptr;
            was_current = true;
        }
        if (def->toolbar)
            pi_platform(PO_TOOLBAR_DESTROY, 0, def->toolbar);
        def->toolbar = nullptr;
    }
    if (r->bar_menu)
        pi_platform(PO_MENU_DESTROY, was_current ? 1 : 0, r->bar_menu);
    if (r->popup_menu)
        pi_platform(PO_MENU_DESTROY, 0, r->popup_menu);
    sm_pi_pool_release(ms().menus, r->index);
    return 0;
}

int sm_pi_menu_object_gone(MENU_INSTANCE *node)
{
    PI_MENU_DEF *def = pi_menu_def_of(node);
    // Requests are dropped even when the place has no record, since a request can wait for a place
    // that was never built.
    drop_requests_for(ms().bar, node);
    for (SCREEN_REC *s = model().current_screen; s; s = s->below)
        if (PI_SCREEN *ps = sm_pi_screen_of_screen(s))
            drop_requests_for(ps->menubar, node);
    if (!def)
        return 0;
    if (ms().popped == def) {
        ms().popped = nullptr;
        ms().popped_id = 0;
    }
    // Returns false each time so that the walk reaches every menu record; more than one may point
    // at this place record, which is about to be released.
    find_in<PI_MENU_REC>(ms().menus, [def](PI_MENU_REC *r) {
        if (r->def == def)
            r->def = nullptr;
        return false;
    });
    sm_pi_pool_release(ms().submenus, def->index);
    return 0;
}

int sm_pi_menu_popup(MENU_INSTANCE *node)
{
    if (!node)
        return 0;
    PI_MENU_DEF *def = def_make(node, nullptr);
    if (!def)
        return PI_NOMEM;
    int changed = 0;
    // The serial is compared as well as the record, so a place that was given a new serial counts
    // as a different popup. The platform is then told 1, and the menus of the previous popup are
    // destroyed while popped still leads to them.
    if (ms().popped != def || ms().popped_id != node->serial) {
        if (ms().popped && ms().popped->node)
            popup_tree_destroy(ms().popped->node, 0);
        ms().popped = def;
        ms().popped_id = node->serial;
        changed = 1;
    }
    sm_pi_cursor_busy_end();
    return pi_platform(PO_MENU_POPUP, changed, def);
}

int sm_pi_menu_select()
{
    MENU_INSTALLED *chosen = menu_popup_choose();
    if (!chosen)
        return 0;
    /* a dialog pops up only its own menus, never the application's */
    SCREEN_REC *s = model().current_screen;
    if (chosen->location == MNL_APPLIC && s && sm_pi_screen_is_dialog_window(sm_pi_screen_of_screen(s)))
        return 0;
    return sm_pi_menu_popup(chosen->root);
}

int sm_pi_menu_item_prop(PI_MENU_ITEM_REC *irec, int code, void *out)
{
    if (!irec || !out)
        return PI_NO_RECORD;
    // This code is answered from the record itself and writes a plain int. All other codes write a
    // PI_PROP_VALUE, so the caller's buffer must suit the code.
    if (code == -11) {
        *static_cast<int *>(out) = irec->index;
        return 0;
    }
    return sm_pi_item_prop(irec->item, code, static_cast<PI_PROP_VALUE *>(out));
}

PI_MENU_ITEM_REC *sm_pi_menu_pool_entry(int index)
{
    // Expects the pool index, not the command id: command 1003 is entry 3.
    return static_cast<PI_MENU_ITEM_REC *>(sm_pi_pool_get(ms().items, index));
}

int sm_pi_menu_item_exec(PI_MENU_ITEM_REC *irec)
{
    if (!irec || !irec->item)
        return PI_NO_RECORD;
    // The item's control text is queued as an event and not run here.
    return queue_function(irec->item->control);
}

int sm_pi_menu_status_text(int mode, void *object)
{
    const char *text = nullptr;
    if (mode == 3)
        text = static_cast<const char *>(object);
    else if (mode == 1)
        text = [&]() -> const char * {
            MENU_ITEM *opener = opener_of_native(object);
            return opener ? opener->stat_text : nullptr;
        }();
    else if (mode == 2 && object)
        text = static_cast<PI_MENU_ITEM_REC *>(object)->item->stat_text;
    // An item without text, or no item at all, shows an empty line, whereas
    // sm_pi_menu_status_clear passes null.
    sm_d_msg_line(text ? text : "", 7);
    return 0;
}

void sm_pi_menu_status_clear() { sm_d_msg_line(nullptr, 7); }

int sm_pi_menu_text111(int mode, void *object)
{
    MENU_NODE *menu = menu_of_object(mode, object);
    return menu ? queue_function(menu->entry_fnc) : PI_NO_RECORD;
}

int sm_pi_menu_text112(int mode, void *object)
{
    MENU_NODE *menu = menu_of_object(mode, object);
    return menu ? queue_function(menu->exit_fnc) : PI_NO_RECORD;
}

int sm_pi_menu_item_choose(int mode, void *object)
{
    MENU_ITEM *item = nullptr;
    if (mode == 1)
        item = opener_of_native(object);
    else if (mode == 2 && object)
        item = static_cast<PI_MENU_ITEM_REC *>(object)->item;
    // The item becomes the chosen one only once the three words are queued. When the opening word
    // is read back, pi_menu_help_bracket makes it the highlighted item, so the HELP that follows
    // finds it, and the closing word ends that.
    if (sm_pi_queue_push_words(3, PI_EV_MENU_HELP_OPEN, HELP, PI_EV_MENU_HELP_CLOSE) != 0)
        return PI_NOMEM;
    ms().chosen = item;
    return 0;
}

void pi_menu_help_bracket(int word)
{
    if (word == PI_EV_MENU_HELP_OPEN) {
        ms().highlighted = ms().chosen;
        // The choice is used up on opening, so a second opening word without a new choice
        // highlights nothing.
        ms().chosen = nullptr;
    } else {
        ms().highlighted = nullptr;
    }
}

int pi_highlighted_item(const char **help_text, const char **help_screen)
{
    MENU_ITEM *item = ms().highlighted;
    if (!item)
        return 0;
    // Either output may be null. The strings are not copied; they remain the item's own.
    if (help_text)
        *help_text = item->ext_help_tag;
    if (help_screen)
        *help_screen = item->help_tag;
    return 1;
}

void pi_highlighted_forget() { ms().highlighted = nullptr; }

// Frees the requests and the override links, but not the menu records they point at, which belong
// to the pool. The bar ends up empty, so a second call finds nothing to free.
void pi_menubar_free(PI_MENUBAR *bar)
{
    requests_free(bar->requests);
    while (PI_OVERRIDE *o = bar->overrides) {
        bar->overrides = o->next;
        pi_free(o);
    }
    *bar = PI_MENUBAR{};
}

void pi_menus_free()
{
    pi_menubar_free(&ms().bar);
    change_free(ms().changes);
    ms().changes = nullptr;
}

void pi_menus_screen_gone(PI_SCREEN *screen)
{
    pi_menubar_free(&screen->menubar);
    find_in<PI_MENU_DEF>(ms().submenus, [screen](PI_MENU_DEF *d) {
        // Requests for menus and toolbars pass the owner on to the platform, so no place record
        // may keep a pointer to a screen that is going away.
        if (d->owner == screen)
            d->owner = nullptr;
        return false;
    });
}
