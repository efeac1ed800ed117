/*
 * watchers.cpp - destroy watchers of screen objects.
 */
#include "korv/model/watchers.h"

#include "korv/foundation.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"

// The returned node is the caller's handle for obj_watch_remove; it is null when object is null or
// memory runs out.
WATCH_NODE *obj_watch_add(void *object, watch_fn callback, void *data)
{
    if (!object)
        return nullptr;
    EXT_BLOCK **chain = obj_ext_chain(object);
    EXT_BLOCK *block = ext_block_find(*chain, EXT_WATCHERS);
    bool fresh = !block;
    if (fresh) {
        block = ext_block_new(EXT_WATCHERS, EXT_HEAD + sizeof(WATCH_LIST));
        if (!block)
            return nullptr;
    }
    // Both allocations are done before the object's chain is touched, so a failure leaves the
    // object as it was.
    auto *node = static_cast<WATCH_NODE *>(sm_fmalloc(sizeof(WATCH_NODE)));
    if (!node) {
        if (fresh)
            sm_ffree(block);
        return nullptr;
    }
    WATCH_LIST *list = ext_data<WATCH_LIST>(block);
    if (fresh) {
        list->object = object;
        list->first = nullptr;
        ext_block_push(chain, block);
    }
    node->callback = callback;
    node->data = data;
    node->next = list->first;
    // back points at whichever pointer holds this node, the list head or a neighbour's next, so
    // removal needs neither the object nor a walk.
    node->back = &list->first;
    if (node->next)
        node->next->back = &node->next;
    list->first = node;
    return node;
}

void obj_watch_remove(WATCH_NODE *node)
{
    if (!node)
        return;
    *node->back = node->next;
    if (node->next)
        node->next->back = node->back;
    sm_ffree(node);
}

void obj_watch_fire(void *object)
{
    if (!object)
        return;
    EXT_BLOCK **chain = obj_ext_chain(object);
    EXT_BLOCK *block = ext_block_find(*chain, EXT_WATCHERS);
    if (!block)
        return;
    WATCH_LIST *list = ext_data<WATCH_LIST>(block);
    // Runs the newest watcher first. The head is read anew each turn, so a callback may remove
    // other watchers of the object.
    while (WATCH_NODE *node = list->first) {
        list->first = node->next;
        if (list->first)
            list->first->back = &list->first;
        node->next = nullptr;
        /* A callback that removes its own node only clears this slot. */
        WATCH_NODE *slot = node;
        // With next already null, obj_watch_remove writes null into slot, and the node is not
        // freed a second time below.
        node->back = &slot;
        WATCH_EVENT event{WATCH_DESTROYED, object};
        node->callback(&event, node->data);
        sm_ffree(slot);
    }
    ext_block_unlink(chain, EXT_WATCHERS, 1);
}

void obj_release_links(void *object)
{
    if (!object)
        return;
    // Watchers hear of the end before objid_forget is called for the object.
    obj_watch_fire(object);
    if (model().cells.objid_forget)
        model().cells.objid_forget(object);
}
