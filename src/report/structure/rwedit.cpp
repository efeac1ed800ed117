/*
 * rwedit.cpp - editing report structures: unlinking and removing a node,
 * inserting lists, copying a node to a screen, visiting nodes, and the
 * copied-value lists the report writer passes values in.
 */
#include <cstring>

#include "korv/model/screen.h"
#include "rwalloc.h"
#include "rwnode.h"
#include "rwscreen.h"

namespace {

/* Finds the link that holds a node inside a walk. */
struct LinkSearch {
    RW_NODE *target;
    // Stays null when the walk ends without meeting the target.
    RW_NODE **found;
};

int link_visitor(RW_NODE **link, int event, void *context)
{
    LinkSearch *s = static_cast<LinkSearch *>(context);
    if (*link == s->target && (event == RW_WALK_ENTRY || event >= RW_WALK_GROUP_HEADER)) {
        s->found = link;
        return 1;
    }
    return 0;
}

/* The walk gives the link of every node, list heads included: a node is
 * entered through the link that holds it. */
RW_NODE **link_of(RW_NODE **root, RW_NODE *node)
{
    LinkSearch s{node, nullptr};
    sm_rw_structure_walk(root, link_visitor, &s);
    return s.found;
}

// Carries prev_group along a run of adjacent groups and stops at the first other node. The first
// group's own prev_group is the starting point, so the caller must set it beforehand: with A, B, C
// and null in A, B gets A and C gets B.
void relink_groups(RW_NODE *from)
{
    if (!from || from->type != RW_NODE_GROUP)
        return;
    RW_NODE *prev = from->prev_group;
    for (RW_NODE *g = from; g && g->type == RW_NODE_GROUP; g = g->next) {
        g->prev_group = prev;
        prev = g;
    }
}

int visit_visitor(RW_NODE **link, int event, void *context)
{
    struct Visit {
        int (*fn)(int, RW_NODE *, void *);
        void *data;
        int answer;
    } *v = static_cast<Visit *>(context);
    // Name nodes are passed over, so the caller's function never sees them.
    if (event != RW_WALK_ENTRY || (*link)->type == RW_NODE_NAME)
        return 0;
    v->answer = v->fn(RW_OBJ_NODE, *link, v->data);
    return v->answer != 0;
}

} // namespace

int sm_rw_node_remove(RW_NODE *node)
{
    if (!node || node->header.obj_kind != RW_OBJ_NODE)
        return 1;
    // The search starts from the owner's root, so a node whose owner has no report extension
    // cannot be removed.
    RW_REPORT_EXT *ext = sm_rw_report_ext(node->header.owner);
    if (!ext)
        return 1;
    RW_NODE **link = link_of(&ext->root, node);
    if (!link)
        return 1;
    RW_NODE *next = node->next;
    *link = next;
    // The group after a removed group takes over its prev_group: removing B from A, B, C leaves C
    // pointing at A. After a node of another type it keeps its own.
    if (next && next->type == RW_NODE_GROUP) {
        next->prev_group = node->type == RW_NODE_GROUP ? node->prev_group : next->prev_group;
        relink_groups(next);
    }
    // Cut off from its list first, so that the siblings, now held by the link, are not freed along
    // with it.
    node->next = nullptr;
    sm_rw_tree_free(&node);
    return 0;
}

int sm_rw_node_move_down(RW_NODE *node)
{
    // The last node of a list has nothing to change places with and gives 1.
    if (!node || node->header.obj_kind != RW_OBJ_NODE || !node->next)
        return 1;
    RW_REPORT_EXT *ext = sm_rw_report_ext(node->header.owner);
    RW_NODE **link = ext ? link_of(&ext->root, node) : nullptr;
    if (!link)
        return 1;
    RW_NODE *next = node->next;
    *link = next;
    // Must read next->next before the following line overwrites it. Moving A in A, B, C turns the
    // list into B, A, C, and the link found above now holds B.
    node->next = next->next;
    next->next = node;
    // The group that moves up takes over the mover's prev_group; if the mover is a group too, the
    // relink then points it at the one now before it.
    if (next->type == RW_NODE_GROUP) {
        next->prev_group = node->prev_group;
        relink_groups(next);
    }
    return 0;
}

namespace {
struct BeforeNamed {
    const char *name;
    RW_NODE *found;
};
// Looks at each node's successor, because the node to move is the one standing before the name.
int before_named_visitor(RW_NODE **link, int event, void *context)
{
    auto *b = static_cast<BeforeNamed *>(context);
    RW_NODE *n = *link;
    if (event == RW_WALK_ENTRY && n->type != RW_NODE_NAME && n->next && n->next->name &&
        std::strcmp(n->next->name, b->name) == 0) {
        b->found = n;
        return 1;
    }
    return 0;
}

struct ListSearch {
    const RW_NODE *target;
    int answer;
};
bool holds(const RW_NODE *list, const RW_NODE *target)
{
    for (; list; list = list->next)
        if (list == target)
            return true;
    return false;
}
// A node does not record which list holds it, so each parent's lists are searched, and the index
// of the list that holds the target is the answer.
int list_visitor(RW_NODE **link, int event, void *context)
{
    auto *s = static_cast<ListSearch *>(context);
    const RW_NODE *n = *link;
    if (event != RW_WALK_ENTRY)
        return 0;
    // Indexed by the RW_LIST_ codes, so those used below must stay within 0 to 4. Lists the parent
    // type does not have stay null and are skipped.
    const RW_NODE *lists[5] = {};
    if (n->type == RW_NODE_DETAIL) {
        lists[RW_LIST_STATEMENTS] = n->statements;
    } else if (n->type == RW_NODE_FORMAT) {
        lists[RW_LIST_PAGE_HEADER] = n->page_header;
        lists[RW_LIST_PAGE_TRAILER] = n->page_trailer;
    } else if (n->type == RW_NODE_GROUP) {
        lists[RW_LIST_GROUP_HEADER] = n->group_header;
        lists[RW_LIST_GROUP_TRAILER] = n->group_trailer;
    }
    for (int i = 0; i < 5; ++i)
        if (lists[i] && holds(lists[i], s->target)) {
            s->answer = i;
            return 1;
        }
    return 0;
}
} // namespace

int sm_rw_node_move_down_before(SCREEN_REC *screen, const char *next_name)
{
    RW_REPORT_EXT *ext = sm_rw_report_ext(screen);
    if (!ext || !next_name)
        return 1;
    BeforeNamed b{next_name, nullptr};
    sm_rw_structure_walk(&ext->root, before_named_visitor, &b);
    // A name that stands first in its list has no node before it and so gives 1, like a name that
    // is not there.
    return b.found ? sm_rw_node_move_down(b.found) : 1;
}

int sm_rw_node_list_of(const RW_NODE *node)
{
    RW_REPORT_EXT *ext = node ? sm_rw_report_ext(node->header.owner) : nullptr;
    if (!ext)
        return -1;
    // The -1 remains for a node found in none of these lists.
    ListSearch s{node, -1};
    sm_rw_structure_walk(&ext->root, list_visitor, &s);
    return s.answer;
}

void sm_rw_list_append(RW_NODE *node, RW_NODE *list)
{
    if (!node || !list)
        return;
    RW_NODE *last = list;
    // One pass both hands the new nodes their owner and finds the last of them.
    for (RW_NODE *n = list; n; n = n->next) {
        n->header.owner = node->header.owner;
        last = n;
    }
    // The nodes that followed are hung behind the new list: B, C put after A in A, D gives A, B,
    // C, D. This must precede the next line, which overwrites node->next.
    last->next = node->next;
    node->next = list;
    if (list->type == RW_NODE_GROUP) {
        // The relink also runs on into groups that followed the node, if the new list consists of
        // groups only.
        list->prev_group = node->type == RW_NODE_GROUP ? node : nullptr;
        relink_groups(list);
    }
}

RW_NODE *sm_rw_node_copy_to_screen(SCREEN_REC *screen, RW_NODE *node)
{
    if (!screen || !node)
        return nullptr;
    RW_NODE *next = node->next;
    // Cut off for the moment so that the copy does not take in the siblings; the link is put back
    // at once, whether or not the copy succeeded.
    node->next = nullptr;
    RW_NODE *copy = sm_rw_tree_copy(node);
    node->next = next;
    if (copy)
        sm_rw_structure_save(screen, copy);
    return copy;
}

int sm_rw_node_visit(void *object, int (*fn)(int, RW_NODE *, void *), void *data)
{
    if (!object)
        return 0;
    // The walk needs the address of a link, so this local pointer serves as root for a screen and
    // a node alike.
    RW_NODE *head = nullptr;
    int kind = static_cast<OBJ_HEADER *>(object)->obj_kind;
    if (kind == OBJ_SCREEN)
        head = sm_rw_structure_get(static_cast<SCREEN_REC *>(object));
    else if (kind == RW_OBJ_NODE)
        head = static_cast<RW_NODE *>(object);
    else
        return 0;
    // The members must match, in type and order, the Visit record that visit_visitor casts the
    // context to.
    struct {
        int (*fn)(int, RW_NODE *, void *);
        void *data;
        int answer;
    } v{fn, data, 0};
    sm_rw_structure_walk(&head, visit_visitor, &v);
    return v.answer;
}

// Puts a copy of the value at the front, so values come off last in, first out. For a null value
// or failed memory the old list comes back unchanged.
RW_VLIST *sm_rw_list_push(RW_VLIST *list, const void *value, size_t length)
{
    if (!value)
        return list;
    RW_VLIST *cell = rw_new<RW_VLIST>();
    void *copy = sm_rw_alloc(length);
    // One of the two may have succeeded, so both are released.
    if (!cell || !copy) {
        sm_rw_free(cell);
        sm_rw_free(copy);
        return list;
    }
    std::memcpy(copy, value, length);
    cell->length = length;
    cell->value = copy;
    cell->next = list;
    return cell;
}

RW_VLIST *sm_rw_list_next(RW_VLIST *list, void *buffer, size_t size)
{
    if (!list)
        return nullptr;
    // A buffer too small for the value is left untouched rather than partly filled, and the list
    // still moves on.
    if (buffer && size >= list->length)
        std::memcpy(buffer, list->value, list->length);
    return list->next;
}

RW_VLIST *sm_rw_list_pop(RW_VLIST *list, void *buffer, size_t size)
{
    if (!list)
        return nullptr;
    // The value and the next link are taken out before the cell is freed.
    RW_VLIST *rest = sm_rw_list_next(list, buffer, size);
    sm_rw_free(list->value);
    sm_rw_free(list);
    return rest;
}

// Turns the links round in place without copying, so the old head becomes the last cell: 3, 2, 1
// gives 1, 2, 3. The caller must go on with the returned head.
RW_VLIST *sm_rw_list_reverse(RW_VLIST *list)
{
    RW_VLIST *out = nullptr;
    while (list) {
        RW_VLIST *next = list->next;
        list->next = out;
        out = list;
        list = next;
    }
    return out;
}
