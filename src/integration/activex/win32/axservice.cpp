/*
 * axservice.cpp - the ActiveX service: the numbered operations through
 * which the COM side reaches the container of an ActiveX widget (its first
 * dispatch node, sub-objects, event handlers and events, interface
 * queries), and the lookup from a widget's id to its container.
 */
#include "axcontainer.h"

#include "comevents.h"
#include "dragdrop.h"
#include "korv/com.h"
#include "korv/pi/access.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "mwstate.h"

namespace {
enum { NO_CONTAINER = -4 };
}

MW_WIDGET *sm_ax_container_of(OBJID_NODE *node)
{
    if (!com_is_activex_widget(node))
        return nullptr;
    AX_CONTAINER *c = ax_container_of_head(static_cast<OBJ_HEADER *>(node->object));
    return c ? c->site.widget : nullptr;
}

int sm_ax_service(int operation, AX_SERVICE_CALL *call)
{
    switch (operation) {
    case AX_OP_QUERY:
        call->result = sm_ax_QueryInterface(*static_cast<int *>(call->objid), call->iid, static_cast<void **>(call->out));
        return 0;
    case AX_OP_OLE_END:
        /* the engine's text on the clipboard stays after OLE ends; no
           control outlives OLE in a container that is still open */
        OleFlushClipboard();
        sm_mw_droptarget_free();
        ax_containers_detach();
        return 0;
    default: break;
    }
    AX_CONTAINER *c = ax_container_of_head(call->owner);
    if (!c) {
        call->result = E_NOINTERFACE;
        return NO_CONTAINER;
    }
    switch (operation) {
    case AX_OP_SINK_QUERY:
        call->result = sm_ax_container_qi(c, *call->iid, static_cast<void **>(call->out));
        return 0;
    case AX_OP_FIRST_NODE: call->result = reinterpret_cast<intptr_t>(c->nodes); return 0;
    case AX_OP_REPLACE_NODE: c->nodes = static_cast<DISPATCH_NODE *>(call->value); return 0;
    case AX_OP_SUBOBJECT: call->result = sm_ax_subobject_register(c, call->variant); return 0;
    case AX_OP_HANDLER:
        call->result = sm_com_event_handler_set(c->events, c->event_count, static_cast<const char *>(call->objid),
                                                static_cast<const char *>(call->out));
        return 0;
    case AX_OP_EVENT: call->result = sm_ax_event_fire(c, call->dispid, call->params); return 0;
    default: return -1;
    }
}

extern "C" long sm_ax_QueryInterface(int id, const GUID *iid, void **out)
{
    *out = nullptr;
    OBJID_NODE *node = id > 0 ? sm_prop_objid_lookup(PROP_SPACE_API, id) : nullptr;
    if (!node || !node->object)
        return E_NOINTERFACE;
    if (node->kind != OBJ_KIND_WIDGET)
        return sm_com_QueryInterface(id, iid, out);
    AX_CONTAINER *c = com_is_activex_widget(node) ? ax_container_of_head(static_cast<OBJ_HEADER *>(node->object))
                                                  : nullptr;
    HRESULT hr = c && c->object ? c->object->QueryInterface(*iid, out) : E_NOINTERFACE;
    sm_com_status_set(hr);
    return hr;
}
