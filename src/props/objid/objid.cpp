/*
 * objid.cpp - object ids: one node per (space, object, element flag) in the
 * space's list, most recently used first; assignment on first use, lookup,
 * conversion between spaces and release. A node puts a destroy watcher on
 * its object, so an id goes away with the object.
 */
#include <cstring>

#include "korv/foundation.h"
#include "korv/foundation/smmem.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/watchers.h"
#include "korv/props/objid.h"
#include "propstate.h"

// Gives objects integer ids and turns ids back into object pointers, using one shared state
// reached through objid_state(). Requests to make an id end in sm_prop_objid_assign, which asks
// sm_prop_objid_find for an existing node before it creates one; ids are resolved by
// sm_prop_objid_lookup. Both searches move the node they hit to the front of its list, so even a
// read changes the links. A node leaves its list through release, forget, reset or the destruction
// of its object.
ObjidState &objid_state()
{
    static ObjidState state;
    return state;
}

namespace {

constexpr int node_flag_bits = PROP_F_SPACE | PROP_F_ELEMENT;

OBJID_NODE *&head(int space) { return objid_state().heads[space & PROP_F_SPACE]; }

// The node's own flags choose the list whose head may need changing, so they must still hold the
// space the node was pushed under.
void unlink_node(OBJID_NODE *node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        head(node->flags) = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
}

void push_front(OBJID_NODE *node)
{
    OBJID_NODE *&first = head(node->flags);
    node->prev = nullptr;
    node->next = first;
    if (first)
        first->prev = node;
    first = node;
}

void move_to_front(OBJID_NODE *node)
{
    if (head(node->flags) == node)
        return;
    unlink_node(node);
    push_front(node);
}

/* The object went away: its watcher node is freed by the caller. */
void node_destroyed(const WATCH_EVENT *, void *data)
{
    auto *node = static_cast<OBJID_NODE *>(data);
    unlink_node(node);
    sm_ffree(node);
}

// Removing the watcher before the memory goes keeps a later destruction of the object from calling
// node_destroyed with a freed node.
void node_free(OBJID_NODE *node)
{
    unlink_node(node);
    obj_watch_remove(node->watcher);
    sm_ffree(node);
}

bool id_in_use(int space, int id)
{
    for (OBJID_NODE *n = head(space); n; n = n->next)
        if (n->id == id)
            return true;
    return false;
}

bool is_reserved(int id) { return id >= PR_CURSCREEN_OR_LDB; }

} // namespace

void objid_state_reset()
{
    ObjidState &st = objid_state();
    // node_free advances the head, which is what ends the inner loop. The assignment that follows
    // also puts the id counters and the registered name resolvers back to their initial values.
    for (int space = 0; space < ID_SPACES; ++space)
        while (st.heads[space])
            node_free(st.heads[space]);
    st = ObjidState{};
}

int sm_prop_objid_find(int space, OBJID_NODE *templ)
{
    if (templ->kind == OBJ_APPLICATION) {
        *templ = objid_state().app_node;
        return PR_APPLICATION;
    }
    // The element flag is part of the match, so one object can hold a plain id and an element id
    // in the same space.
    int element = templ->flags & PROP_F_ELEMENT;
    for (OBJID_NODE *n = head(space); n; n = n->next) {
        if (n->kind == templ->kind && n->object == templ->object && (n->flags & PROP_F_ELEMENT) == element) {
            move_to_front(n);
            *templ = *n;
            return n->id;
        }
    }
    return PR_E_OBJECT;
}

int sm_prop_objid_assign(int flags, OBJID_NODE *templ)
{
    templ->flags = static_cast<uint16_t>(flags & node_flag_bits);
    int space = flags & PROP_F_SPACE;
    int id = sm_prop_objid_find(space, templ);
    if (id != PR_E_OBJECT)
        return id;
    // Tested after the search because the application is answered there from its kind alone,
    // whatever the template's object.
    if (!templ->object)
        return PR_E_OBJECT;

    /* The next free id after the last one handed out, wrapping after
       OBJID_MAX; bounded so that a full space ends the search. */
    ObjidState &st = objid_state();
    int32_t last = st.last_id[space];
    int32_t candidate = last;
    // With last at 7 and 8 taken, 8 is refused and 9 is handed out. With last at OBJID_MAX the
    // candidate drops to 0 and is raised to 1, so 0 is not given out as an id.
    for (int64_t steps = 0;; ++steps) {
        if (candidate >= OBJID_MAX || candidate < 0)
            candidate = 0;
        ++candidate;
        if (candidate == last || steps >= OBJID_MAX)
            return PR_E_OBJECT;
        if (!id_in_use(space, candidate))
            break;
    }

    auto *node = static_cast<OBJID_NODE *>(malloc_or_warn(sizeof(OBJID_NODE)));
    if (!node)
        return PR_E_OBJECT;
    *node = *templ;
    node->next = node->prev = nullptr;
    node->id = candidate;
    // The watcher is added before the node enters the list, so on failure the node can be freed
    // without unlinking and last_id has not moved.
    node->watcher = obj_watch_add(templ->object, node_destroyed, node);
    if (!node->watcher) {
        sm_ffree(node);
        return PR_E_OBJECT;
    }
    st.last_id[space] = candidate;
    push_front(node);
    *templ = *node;
    return candidate;
}

int sm_prop_objid_make(int flags, int kind, void *object)
{
    OBJID_NODE templ{};
    templ.kind = static_cast<uint16_t>(kind);
    templ.object = object;
    return sm_prop_objid_assign(flags, &templ);
}

// A null object yields 0, not PR_E_OBJECT, so a test for a negative result does not catch it.
int sm_prop_objid_of(int flags, void *object)
{
    if (!object)
        return 0;
    return sm_prop_objid_make(flags, obj_kind(object), object);
}

OBJID_NODE *sm_prop_objid_lookup(int space, int id)
{
    space &= PROP_F_SPACE;
    if (id == PR_APPLICATION)
        return &objid_state().app_node;
    if (id == PR_CURSCREEN || id == PR_CURSCREEN_OR_LDB) {
        SCREEN_REC *current = model().current_screen;
        if (!current)
            return nullptr;
        // The reserved id is swapped for the current screen's own id, which is assigned here if
        // the screen has none yet; a lookup can therefore allocate a node.
        id = sm_prop_objid_make(space, OBJ_SCREEN, current);
        if (id < 0)
            return nullptr;
    }
    for (OBJID_NODE *n = head(space); n; n = n->next) {
        if (n->id == id) {
            move_to_front(n);
            return n;
        }
    }
    return nullptr;
}

void *sm_prop_objid_object(int space, int id)
{
    OBJID_NODE *node = sm_prop_objid_lookup(space, id);
    return node ? node->object : nullptr;
}

int sm_prop_objid_convert(int target_flags, int source_flags, int id)
{
    OBJID_NODE *node = sm_prop_objid_lookup(source_flags & PROP_F_SPACE, id);
    if (!node)
        return PR_E_OBJECT;
    int source = source_flags & node_flag_bits;
    int target = target_flags & node_flag_bits;
    // An element node stays an element in the new space when neither flag set mentions it. With
    // the element flag in the source flags but not in the target's, the result is the object's
    // plain id.
    if (node->flags & PROP_F_ELEMENT) {
        if (!(target & PROP_F_ELEMENT) && !(source & PROP_F_ELEMENT))
            target |= PROP_F_ELEMENT;
        source = (source & PROP_F_SPACE) | PROP_F_ELEMENT;
    }
    // Comes after the lookup, so an unknown id fails even when no change is asked. A reserved id
    // is returned as it was given, not as the current screen's own number.
    if (source == target)
        return id;
    return sm_prop_objid_make(target, node->kind, node->object);
}

void sm_prop_objid_release(int space, int id)
{
    if (is_reserved(id))
        return;
    for (OBJID_NODE *n = head(space); n; n = n->next) {
        if (n->id == id) {
            node_free(n);
            return;
        }
    }
}

void sm_prop_objid_forget(void *object)
{
    if (!object)
        return;
    // Plain and element nodes of the object both go. The next pointer is read before node_free
    // releases the memory that holds it.
    for (int space = 0; space <= PROP_SPACE_ENGINE; ++space) {
        for (OBJID_NODE *n = head(space); n;) {
            OBJID_NODE *next = n->next;
            if (n->object == object)
                node_free(n);
            n = next;
        }
    }
}

int sm_prop_objid_foreach(int space, int (*function)(int kind, OBJID_NODE *node, void *data), void *data)
{
    // The next node is fetched before the call, so the callback may release the node it is given
    // but must not free the one after it. A nonzero result ends the walk and is passed back.
    for (OBJID_NODE *n = head(space); n;) {
        OBJID_NODE *next = n->next;
        if (int r = function(n->kind, n, data))
            return r;
        n = next;
    }
    return 0;
}
