/*
 * menutree.cpp - the instance trees behind installed menus: building them
 * below a node, freeing them, the toolbar list of each root, and keeping
 * them in step when menus and items change or go.
 */
#include "menutree.h"

namespace {

// Builds and frees the trees that stand behind installed menus. An instance has at most one show
// node for its menu, and the menu's submenu items carry child instances that point back to the
// node and item they hang from. Nodes are chained on their menu's shown list and children on their
// item's list, so a change to a menu or item can find its places in the trees. The root instance
// holds the toolbar list for its whole tree. MNS_VISITING marks keep menus that lead back to
// themselves from recursing without end.
MENU_INSTANCE *root_of(MENU_SHOW_NODE *node)
{
    MENU_INSTANCE *instance = node->instance;
    while (instance->parent_node)
        instance = instance->parent_node->instance;
    return instance;
}

// An item that is not in the menu yields the item count, which places it after all the others.
int item_position(MENU_NODE *menu, MENU_ITEM *item)
{
    int n = 0;
    for (MENU_ITEM *i = menu->items; i; i = i->next, ++n)
        if (i == item)
            return n;
    return n;
}

/* The path of (node, item) pairs from the root down to the entry. */
struct Step {
    MENU_SHOW_NODE *node;
    MENU_ITEM *item;
};
// Climbs from the entry to the root through the parent links and then reverses the steps. When
// room runs out, the steps nearest the root are the ones lost.
int path_of(MENU_ITEM *item, MENU_SHOW_NODE *node, Step *steps, int room)
{
    int n = 0;
    while (node && n < room) {
        steps[n++] = {node, item};
        item = node->instance->parent_item;
        node = node->instance->parent_node;
    }
    /* root first */
    for (int a = 0, b = n - 1; a < b; ++a, --b) {
        Step t = steps[a];
        steps[a] = steps[b];
        steps[b] = t;
    }
    return n;
}

/* True when the entry (item, node) comes before the existing entry e. */
bool comes_before(MENU_ITEM *item, MENU_SHOW_NODE *node, const MENU_TOOLBAR_ENTRY *e)
{
    // The order number decides first; only equal numbers are settled by the place in the tree.
    if (item->order != e->item->order)
        return item->order < e->item->order;
    enum { DEPTH = 64 };
    Step a[DEPTH], b[DEPTH];
    int na = path_of(item, node, a, DEPTH), nb = path_of(e->item, e->node, b, DEPTH);
    int common = 0;
    // Stops at the last node both paths share. For Open under File and Cut under Edit the nodes
    // differ at index 1, so common stays 0 and the positions of File and Edit in the bar decide.
    while (common + 1 < na && common + 1 < nb && a[common + 1].node == b[common + 1].node)
        ++common;
    if (a[common].node != b[common].node)
        return false;
    // One path runs through the other's item here, so the shorter one, the submenu item itself,
    // comes before what lies below it.
    if (a[common].item == b[common].item)
        return na < nb;
    MENU_NODE *menu = a[common].node->menu;
    return item_position(menu, a[common].item) < item_position(menu, b[common].item);
}

MENU_INSTANCE *child_with_serial(MENU_ITEM *item, int serial)
{
    for (MENU_INSTANCE *c = item->children; c; c = c->next_child)
        if (c->serial == serial)
            return c;
    return nullptr;
}

void node_unlink(MENU_SHOW_NODE *node)
{
    for (MENU_SHOW_NODE **at = &node->menu->shown; *at; at = &(*at)->next)
        if (*at == node) {
            *at = node->next;
            return;
        }
}

void child_unlink(MENU_INSTANCE *child)
{
    for (MENU_INSTANCE **at = &child->parent_item->children; *at; at = &(*at)->next_child)
        if (*at == child) {
            *at = child->next_child;
            return;
        }
}

void toolbar_entry_remove(MENU_INSTANCE *root, MENU_ITEM *item, MENU_SHOW_NODE *node)
{
    // Takes out one entry per call; a null node would match the item under any node.
    for (MENU_TOOLBAR_ENTRY **at = &root->toolbar; *at; at = &(*at)->next)
        if ((*at)->item == item && (!node || (*at)->node == node)) {
            MENU_TOOLBAR_ENTRY *gone = *at;
            *at = gone->next;
            menu_free(gone);
            return;
        }
}

// The instance must already have its serial and scope, as the node copies both. On failure neither
// the menu nor the instance has been touched.
MENU_SHOW_NODE *node_new(MENU_NODE *menu, MENU_INSTANCE *instance)
{
    MENU_SHOW_NODE *node = menu_new<MENU_SHOW_NODE>();
    if (!node)
        return nullptr;
    node->menu = menu;
    node->instance = instance;
    node->serial = instance->serial;
    node->scope = instance->scope;
    node->next = menu->shown;
    menu->shown = node;
    instance->node = node;
    return node;
}

/* A child instance of item below node, with its submenu's tree. */
int child_build(MENU_ITEM *item, MENU_SHOW_NODE *node)
{
    MENU_NODE *submenu = item->submenu;
    // A menu found by name is used for this tree only and not stored in the item, so the next
    // build searches again.
    if (!submenu)
        submenu = menu_search_by_scope(node->scope, item->submenu_name ? item->submenu_name : "_null_menu");
    // A menu still being built further up gets no second node. If A opens B and B opens A, A is
    // marked while B is built, and B's child for A stays without a node, which ends the recursion.
    if (submenu && (submenu->state & MNS_VISITING))
        submenu = nullptr;
    MENU_INSTANCE *child = menu_new<MENU_INSTANCE>();
    if (!child)
        return MNERR_MALLOC;
    child->parent_item = item;
    child->serial = node->serial;
    child->scope = node->scope;
    child->parent_node = node;
    // The child is linked before its node is made, so after a failed node_new it can still be
    // reached and freed through the item.
    child->next_child = item->children;
    item->children = child;
    if (!submenu)
        return 0;
    MENU_SHOW_NODE *below = node_new(submenu, child);
    if (!below)
        return MNERR_MALLOC;
    return menu_tree_build(below);
}

} // namespace

// False means that nothing was entered, either because memory ran out or because the tree has
// field scope, which keeps no toolbar list.
bool menu_toolbar_insert(MENU_ITEM *item, MENU_SHOW_NODE *node)
{
    MENU_INSTANCE *root = root_of(node);
    if (root->scope == MNS_FIELD)
        return false;
    MENU_TOOLBAR_ENTRY *entry = menu_new<MENU_TOOLBAR_ENTRY>();
    if (!entry)
        return false;
    entry->item = item;
    entry->node = node;
    MENU_TOOLBAR_ENTRY **at = &root->toolbar;
    // Passes every entry the new one does not come before, so an entry that ties with existing
    // ones lands after them.
    while (*at && !comes_before(item, node, *at))
        at = &(*at)->next;
    entry->next = *at;
    *at = entry;
    return true;
}

int menu_tree_build(MENU_SHOW_NODE *node)
{
    MENU_NODE *menu = node->menu;
    menu->state |= MNS_VISITING;
    // An error ends the loop through rc rather than a return, so the visiting mark is cleared on
    // failure as well. The part of the tree already built stays for the caller to free.
    int rc = 0;
    for (MENU_ITEM *item = menu->items; item && rc == 0; item = item->next) {
        // The insertion comes first in the condition because it must happen with or without a
        // hook; only the notice depends on the hook and the shown scope.
        if ((item->flags & MNF_ON_TOOLBAR) && menu_toolbar_insert(item, node) && menu_ws_present() &&
            node->scope == menu_state().shown_scope)
            menu_notice_pair(WSR_MENU_ITEM_SHOW, MENU_PLACE_TOOLBAR, menu, item);
        // The serial check gives an item one child per installation here, so a menu reached twice
        // in one tree has its submenus built only below the first node.
        if (item->type == MI_SUBMENU && !child_with_serial(item, node->serial))
            rc = child_build(item, node);
    }
    menu->state &= ~static_cast<uint32_t>(MNS_VISITING);
    return rc;
}

// Frees from the bottom up: the children of the menu's items, then the node, then the instance
// itself. Quiet holds back the toolbar notices only; the notices about nodes and roots are still
// sent.
void menu_instance_free(MENU_INSTANCE *instance, bool quiet)
{
    if (MENU_SHOW_NODE *node = instance->node) {
        MENU_NODE *menu = node->menu;
        MENU_INSTANCE *root = root_of(node);
        for (MENU_ITEM *item = menu->items; item; item = item->next) {
            // A marked item is already being worked on further up the recursion.
            if (item->state & MNS_VISITING)
                continue;
            item->state |= MNS_VISITING;
            if (MENU_INSTANCE *child = child_with_serial(item, instance->serial)) {
                menu_instance_free(child, quiet);
            } else if (item->flags & MNF_ON_TOOLBAR) {
                if (!quiet)
                    menu_notice_pair(WSR_MENU_ITEM_HIDE, MENU_PLACE_TOOLBAR, menu, item);
                toolbar_entry_remove(root, item, node);
            }
            item->state &= ~static_cast<uint32_t>(MNS_VISITING);
        }
        // Sent before the node is unlinked and freed, so the hook still gets a live node.
        menu_notice(WSR_MENU_UNLINKED, 0, node);
        node_unlink(node);
        menu_free(node);
        instance->node = nullptr;
    }
    if (instance->parent_item) {
        child_unlink(instance);
        menu_free(instance);
        return;
    }
    // Only a root, which has no parent item, gets this far; the entries left in its list go with
    // it.
    while (MENU_TOOLBAR_ENTRY *entry = instance->toolbar) {
        instance->toolbar = entry->next;
        menu_free(entry);
    }
    menu_notice(WSR_MENU_OPENER_GONE, 0, instance);
    menu_free(instance);
}

// Makes just the root and its node; the children and toolbar entries come from menu_tree_build on
// root->node.
MENU_INSTANCE *menu_root_new(MENU_NODE *menu, int scope, int serial)
{
    MENU_INSTANCE *root = menu_new<MENU_INSTANCE>();
    if (!root)
        return nullptr;
    root->serial = serial;
    root->scope = scope;
    if (!node_new(menu, root)) {
        menu_free(root);
        return nullptr;
    }
    return root;
}

void menu_detach(MENU_NODE *menu)
{
    // Reads the head of the list anew each time, because freeing one instance can take further
    // nodes of this menu off the list.
    while (MENU_SHOW_NODE *node = menu->shown) {
        MENU_INSTANCE *instance = node->instance;
        if (instance->parent_item) {
            menu_instance_free(instance, false);
            continue;
        }
        /* A root whose menu goes: its installation is removed at the next check. */
        if (MENU_INSTALLED *record = instance->record) {
            record->root = nullptr;
            record->menu = nullptr;
            record->flags |= MENU_INST_COPY_FAILED;
        }
        menu_instance_free(instance, true);
    }
}

void menu_item_children_free(MENU_ITEM *item)
{
    // Ends because menu_instance_free unlinks each child from this list.
    while (MENU_INSTANCE *child = item->children)
        menu_instance_free(child, false);
}

int menu_item_children_rebuild(MENU_NODE *menu, MENU_ITEM *item)
{
    menu_item_children_free(item);
    if (item->type != MI_SUBMENU)
        return 0;
    int rc = 0;
    for (MENU_SHOW_NODE *node = menu->shown; node && rc == 0; node = node->next) {
        // child_build is called from outside menu_tree_build here, so the menu has to be marked by
        // hand, or an item opening its own menu would build it again.
        menu->state |= MNS_VISITING;
        rc = child_build(item, node);
        menu->state &= ~static_cast<uint32_t>(MNS_VISITING);
    }
    return rc;
}

void menu_toolbar_add(MENU_NODE *menu, MENU_ITEM *item)
{
    for (MENU_SHOW_NODE *node = menu->shown; node; node = node->next)
        menu_toolbar_insert(item, node);
}

void menu_toolbar_remove(MENU_NODE *menu, MENU_ITEM *item)
{
    for (MENU_SHOW_NODE *node = menu->shown; node; node = node->next)
        toolbar_entry_remove(root_of(node), item, node);
}

// An entry's place is worked out only on insertion, so after a change of order it must be taken
// out and entered again.
void menu_toolbar_resort(MENU_NODE *menu, MENU_ITEM *item)
{
    menu_toolbar_remove(menu, item);
    menu_toolbar_add(menu, item);
}
