/*
 * comobject.cpp - COM objects and dispatch nodes: creation, the ids that
 * address them, sub-objects met as values, and release.
 */
#include <cstring>
#include <new>

#include "comevents.h"
#include "comobj.h"
#include "korv/foundation/smmem.h"
#include "korv/model/watchers.h"
#include "korv/props.h"
#include "korv/com.h"
#include "korv/props/objid.h"

namespace {
// Builds and tears down the records through which scripts address COM objects and their
// sub-objects by id. com_create and sm_com_wrap_interface both allocate an object, let attach add
// the primary node and events, and then make its id; later interface values become further nodes
// through com_subobject_register. Teardown runs in both directions, as destroying an object
// destroys its nodes and losing the first node can destroy a released object. The state field
// keeps the two from recursing, and the order of release steps matters throughout.
enum { LOCALE_SYSTEM = 1024, SM_MALLOC = 32769, SM_MISMATCH = 32894 };

// Zeroing makes the state COM_LIVE and the pointers null, so com_object_destroy can take an object
// at whatever stage its construction stopped.
COM_OBJECT *object_new()
{
    auto *o = static_cast<COM_OBJECT *>(sm_fmalloc(sizeof(COM_OBJECT)));
    if (!o)
        return nullptr;
    std::memset(o, 0, sizeof *o);
    o->head.header.obj_kind = OBJ_KIND_COM;
    o->head.record = o;
    return o;
}

/* Keeps the type binder of type information 0 and gives the node its id. */
bool node_bind(DISPATCH_NODE *node)
{
    ITypeInfo *info = nullptr;
    if (SUCCEEDED(node->dispatch->GetTypeInfo(0, LOCALE_SYSTEM, &info)) && info) {
        if (FAILED(info->GetTypeComp(&node->binder)))
            node->binder = nullptr;
        info->Release();
    }
    node->id = sm_prop_objid_make(PROP_SPACE_API, OBJ_KIND_DISPATCH, &node->head.header);
    return node->id > 0;
}

/* The object's first node holds the primary id and no other node is left. */
bool only_primary(const COM_OBJECT *o) { return !o->nodes || (!o->nodes->next && o->nodes->id == o->primary_id); }

/* Attaches the interface to a new object: primary node, events, control. */
HRESULT attach(COM_OBJECT *o, IUnknown *unknown)
{
    // Stored first, so that the reference is released with the object even if a later step fails.
    o->object = unknown;
    IDispatch *dispatch = nullptr;
    HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch));
    if (FAILED(hr))
        return hr;
    // The new node takes the dispatch reference, or releases it on failure, so there is nothing to
    // release here.
    DISPATCH_NODE *node = com_node_new(o, dispatch);
    if (!node)
        return E_OUTOFMEMORY;
    o->primary_id = node->id;
    /* An object without events is no error. */
    sm_com_events_connect(o);
    if (FAILED(unknown->QueryInterface(IID_IOleControl, reinterpret_cast<void **>(&o->control))))
        o->control = nullptr;
    return S_OK;
}

/* Gives the object its id of kind 14: the id, or 0 when none can be made. */
int object_id(COM_OBJECT *o)
{
    int id = sm_prop_objid_make(PROP_SPACE_API, OBJ_KIND_COM, &o->head.header);
    return id > 0 ? id : 0;
}
} // namespace

// Returns null for a null head or another kind. The cast relies on header being the first member
// of COM_HEAD, and holds only once the kind is checked.
COM_OBJECT *com_object_of(OBJ_HEADER *head)
{
    if (!head || head->obj_kind != OBJ_KIND_COM)
        return nullptr;
    return static_cast<COM_OBJECT *>(reinterpret_cast<COM_HEAD *>(head)->record);
}

DISPATCH_NODE *com_node_of(OBJ_HEADER *head)
{
    if (!head || head->obj_kind != OBJ_KIND_DISPATCH)
        return nullptr;
    return static_cast<DISPATCH_NODE *>(reinterpret_cast<COM_HEAD *>(head)->record);
}

// Takes over the reference to dispatch whether or not it succeeds. The list must be the owner's
// own, since com_node_destroy finds it again through the owner.
DISPATCH_NODE *com_node_new(OBJ_HEADER *owner, DISPATCH_NODE **list, IDispatch *dispatch)
{
    auto *node = static_cast<DISPATCH_NODE *>(sm_fmalloc(sizeof(DISPATCH_NODE)));
    if (!node) {
        dispatch->Release();
        return nullptr;
    }
    std::memset(node, 0, sizeof *node);
    node->dispatch = dispatch;
    node->head.header.obj_kind = OBJ_KIND_DISPATCH;
    node->head.record = node;
    node->owner = owner;
    // New nodes go behind the first, so the primary node keeps its place. Starting from P, adding
    // A and then B gives P, B, A.
    if (*list) {
        node->next = (*list)->next;
        (*list)->next = node;
    } else {
        *list = node;
    }
    // The node is already linked at this point, as com_node_destroy expects to unlink it.
    if (!node_bind(node)) {
        com_node_destroy(node);
        return nullptr;
    }
    return node;
}

DISPATCH_NODE *com_node_new(COM_OBJECT *owner, IDispatch *dispatch)
{
    return com_node_new(&owner->head.header, &owner->nodes, dispatch);
}

// Frees the node, and may free its owner too: removing the first node of a released COM object can
// trigger com_object_destroy. Callers must not use the owner afterwards unless they know its
// state.
void com_node_destroy(DISPATCH_NODE *node)
{
    if (node->binder)
        node->binder->Release();
    node->binder = nullptr;
    if (node->dispatch)
        node->dispatch->Release();
    node->dispatch = nullptr;
    com_member_cache_free(node);
    /* The id goes with the destroy watchers. */
    obj_watch_fire(&node->head.header);
    COM_OBJECT *o = com_object_of(node->owner);
    if (o) {
        // Noted now because the node is freed before the owner is checked.
        bool first = o->nodes == node;
        if (first) {
            o->nodes = node->next;
        } else {
            for (DISPATCH_NODE *n = o->nodes; n; n = n->next)
                if (n->next == node) {
                    n->next = node->next;
                    break;
                }
        }
        sm_ffree(node);
        // While com_object_destroy is emptying the list the state is COM_DESTROYING, so this check
        // does nothing and the object is not destroyed twice.
        if (first)
            com_object_release_check(o);
        return;
    }
    /* A node of an ActiveX container leaves the container's list. */
    AX_SERVICE_CALL call{};
    call.owner = node->owner;
    if (node->owner && ax_service_call(AX_OP_FIRST_NODE, &call) == 0) {
        auto *first = reinterpret_cast<DISPATCH_NODE *>(call.result);
        if (first == node) {
            // The container keeps its own list head, so a new first node has to be handed to it
            // through the service.
            call.value = node->next;
            ax_service_call(AX_OP_REPLACE_NODE, &call);
        } else {
            for (DISPATCH_NODE *n = first; n; n = n->next)
                if (n->next == node) {
                    n->next = node->next;
                    break;
                }
        }
    }
    sm_ffree(node);
}

// The object may be gone on return.
void com_object_release_check(COM_OBJECT *o)
{
    if (o->state == COM_RELEASED && only_primary(o))
        com_object_destroy(o);
}

void com_object_destroy(COM_OBJECT *o)
{
    // Releasing interfaces or firing watchers can lead back here, and the second entry must leave
    // the work to the first.
    if (o->state == COM_DESTROYING)
        return;
    o->state = COM_DESTROYING;
    // The sink is disconnected while the object's reference is still held. The object is null if
    // its creation failed.
    if (o->object)
        sm_com_events_disconnect(o->object, &o->cookie, &o->event_iid);
    sm_com_event_table_free(&o->events, &o->event_count);
    sm_com_sink_release(o);
    // Each pass unlinks the head of the list. com_node_destroy reaches the list through this
    // object's head, so the head must stay intact until the loop ends.
    while (o->nodes)
        com_node_destroy(o->nodes);
    if (o->control)
        o->control->Release();
    if (o->object)
        o->object->Release();
    /* Its own id, when it still has one. */
    obj_watch_fire(&o->head.header);
    sm_ffree(o);
}

void com_create(COM_CALL *call, bool by_name)
{
    // Set in advance, so that each early return below reports a failed creation.
    call->objid = COM_E_CREATE;
    const char *text = call->name ? call->name : "";
    char clsid_text[40];
    if (by_name) {
        if (!sm_com_progid_lookup(text, clsid_text)) {
            sm_com_status_set(REGDB_E_CLASSNOTREG);
            return;
        }
        text = clsid_text;
    }
    CLSID clsid;
    if (!sm_com_clsid_from_text(text, &clsid)) {
        sm_com_status_set(E_NOINTERFACE);
        return;
    }
    COM_OBJECT *o = object_new();
    if (!o) {
        sm_com_status_set(E_OUTOFMEMORY);
        return;
    }
    IUnknown *unknown = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                  reinterpret_cast<void **>(&unknown));
    if (SUCCEEDED(hr))
        hr = attach(o, unknown);
    int id = SUCCEEDED(hr) ? object_id(o) : 0;
    if (SUCCEEDED(hr) && !id)
        hr = E_OUTOFMEMORY;
    if (FAILED(hr)) {
        com_object_destroy(o);
        // Recorded after the teardown, so that the creation error is the status that remains.
        sm_com_status_set(hr);
        return;
    }
    call->objid = id;
    sm_com_status_set(hr);
}

extern "C" int sm_com_wrap_interface(IUnknown *unknown, int *id_out)
{
    if (!unknown)
        return SM_MISMATCH;
    COM_OBJECT *o = object_new();
    if (!o)
        return SM_MALLOC;
    // com_object_destroy releases one reference, so the wrapper takes its own and the caller keeps
    // the one it has.
    unknown->AddRef();
    HRESULT hr = attach(o, unknown);
    int id = SUCCEEDED(hr) ? object_id(o) : 0;
    if (!id) {
        com_object_destroy(o);
        // A success code here means that only the id could not be made, which counts as lack of
        // memory. Other failures, such as an object without IDispatch, give SM_MISMATCH.
        return hr == E_OUTOFMEMORY || SUCCEEDED(hr) ? SM_MALLOC : SM_MISMATCH;
    }
    *id_out = id;
    return 0;
}

// The value keeps its own reference. Both accepted types leave one extra reference in dispatch,
// which is either released for a known interface or taken over by the new node.
int com_subobject_register(OBJ_HEADER *owner, DISPATCH_NODE **list, VARIANT *value, bool *made)
{
    if (made)
        *made = false;
    IDispatch *dispatch = nullptr;
    if (V_VT(value) == VT_DISPATCH && V_DISPATCH(value)) {
        dispatch = V_DISPATCH(value);
        dispatch->AddRef();
    } else if (V_VT(value) == VT_UNKNOWN && V_UNKNOWN(value)) {
        if (FAILED(V_UNKNOWN(value)->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))))
            return -1;
    } else {
        return -1;
    }
    // The same interface pointer maps to the same id, so reading a property twice does not add a
    // second node; made stays false then.
    for (DISPATCH_NODE *n = *list; n; n = n->next)
        if (n->dispatch == dispatch) {
            dispatch->Release();
            return n->id;
        }
    DISPATCH_NODE *node = com_node_new(owner, list, dispatch);
    if (node && made)
        *made = true;
    return node ? node->id : -1;
}

int sm_com_subobject_register(COM_OBJECT *owner, VARIANT *value, bool *made)
{
    return com_subobject_register(&owner->head.header, &owner->nodes, value, made);
}

/* Walks the ids again after every change, until a walk changes nothing. */
int com_release_all()
{
    struct Finder {
        static int visit(int kind, OBJID_NODE *node, void *data)
        {
            auto *head = static_cast<OBJ_HEADER *>(node->object);
            if (kind == OBJ_KIND_DISPATCH) {
                DISPATCH_NODE *n = com_node_of(head);
                // Nodes owned by an ActiveX container are left alone.
                if (n && com_object_of(n->owner)) {
                    *static_cast<OBJ_HEADER **>(data) = head;
                    return 1;
                }
            } else if (kind == OBJ_KIND_COM && com_object_of(head)) {
                *static_cast<OBJ_HEADER **>(data) = head;
                return 1;
            }
            return 0;
        }
    };
    // One record is destroyed per walk, because that can take others with it: an object takes its
    // nodes, and a first node may take its released object. Pointers collected in a single walk
    // could be stale. The loop ends because a destroyed record's id is gone.
    for (;;) {
        OBJ_HEADER *found = nullptr;
        sm_prop_objid_foreach(PROP_SPACE_API, Finder::visit, &found);
        if (!found)
            break;
        if (DISPATCH_NODE *n = com_node_of(found))
            com_node_destroy(n);
        else if (COM_OBJECT *o = com_object_of(found))
            com_object_destroy(o);
    }
    return 0;
}

// On success the caller owns the reference in out. For nodes and COM objects the outcome is also
// recorded as the status, while the ActiveX branch returns the service's answer directly.
extern "C" long sm_com_QueryInterface(int id, const GUID *iid, void **out)
{
    HRESULT hr = E_NOINTERFACE;
    *out = nullptr;
    OBJID_NODE *node = id > 0 ? sm_prop_objid_lookup(PROP_SPACE_API, id) : nullptr;
    auto *head = node ? static_cast<OBJ_HEADER *>(node->object) : nullptr;
    if (DISPATCH_NODE *n = com_node_of(head)) {
        if (n->dispatch)
            hr = n->dispatch->QueryInterface(*iid, out);
    } else if (COM_OBJECT *o = com_object_of(head)) {
        if (o->object)
            hr = o->object->QueryInterface(*iid, out);
    } else if (com_is_activex_widget(node)) {
        AX_SERVICE_CALL call{};
        call.objid = &id;
        call.iid = iid;
        call.out = out;
        return ax_service_call(AX_OP_QUERY, &call) == 0 ? static_cast<HRESULT>(call.result) : E_NOINTERFACE;
    }
    sm_com_status_set(hr);
    return hr;
}
