/*
 * comole.cpp - OLE start and end and the COM service: every COM operation
 * of the engine passes through sm_com_service.
 */
#include "comevents.h"
#include "comobj.h"
#include "korv/model/extobj.h"
#include "korv/props.h"
#include "korv/props/objid.h"

namespace {
enum { OLE_MAJOR = 23, OLE_MINOR_MIN = 639, OLE_STARTED = 0, OLE_REFUSED = 2 };

/* The object an id of the exported space names, or null. */
OBJID_NODE *node_of_id(int id) { return id > 0 ? sm_prop_objid_lookup(PROP_SPACE_API, id) : nullptr; }

// Null before sm_com_ole_start installs the service and again after sm_com_ole_end;
// ax_service_call copes with null.
ax_service_fn g_ax_service = nullptr;

bool com_kind(const OBJID_NODE *node)
{
    return node && node->object &&
           (node->kind == OBJ_KIND_COM || node->kind == OBJ_KIND_DISPATCH || com_is_activex_widget(node));
}

/* A temporary node left by a path walk goes after the operation. */
void drop_temporary(COM_CALL *call, OBJID_NODE *addressed)
{
    // The member operation may have left call->node on another node than the addressed one. That
    // node is deleted before call->node is put back, since the pointer to it is lost afterwards.
    if (call->node && call->node != addressed && call->node->id > 0)
        sm_obj_delete_id(call->node->id);
    call->node = addressed;
}

int deleted(OBJ_HEADER *head)
{
    if (COM_OBJECT *o = com_object_of(head)) {
        o->state = COM_RELEASED;
        com_object_release_check(o);
    } else if (DISPATCH_NODE *n = com_node_of(head)) {
        com_node_destroy(n);
    }
    CoFreeUnusedLibraries();
    return 0;
}

int free_subobjects(int id)
{
    OBJID_NODE *node = node_of_id(id);
    if (!com_kind(node))
        return -1;
    // The loop destroys the head of the list each time and ends only because com_node_destroy
    // takes the node off o->nodes. Without a COM_OBJECT there is nothing to free, which still
    // counts as success.
    if (COM_OBJECT *o = com_object_of(static_cast<OBJ_HEADER *>(node->object)))
        while (o->nodes)
            com_node_destroy(o->nodes);
    return 0;
}

int member(int operation, COM_CALL *call)
{
    // Get and set work on the node the caller put in call->node; call and handler look theirs up
    // from call->objid.
    OBJID_NODE *addressed = call->node;
    if (operation == COM_OP_CALL || operation == COM_OP_HANDLER)
        addressed = node_of_id(call->objid);
    if (!com_kind(addressed))
        return -1;
    call->node = addressed;
    int rc = -1;
    switch (operation) {
    case COM_OP_GET: rc = com_member_get(call); break;
    case COM_OP_SET: rc = com_member_put(call); break;
    case COM_OP_CALL: rc = com_member_call(call); break;
    case COM_OP_HANDLER: {
        COM_OBJECT *o = com_object_of(static_cast<OBJ_HEADER *>(addressed->object));
        HRESULT hr = E_NOINTERFACE;
        if (o) {
            hr = sm_com_event_handler_set(o->events, o->event_count, call->name, call->value);
        } else if (addressed->kind == OBJ_KIND_WIDGET) {
            // com_kind let only ActiveX widgets through. ax_service_call presets ax.result to
            // E_NOINTERFACE, so its return value can be ignored: without a service hr still fails.
            AX_SERVICE_CALL ax{};
            ax.owner = static_cast<OBJ_HEADER *>(addressed->object);
            ax.objid = const_cast<char *>(call->name);
            ax.out = call->value;
            ax_service_call(AX_OP_HANDLER, &ax);
            hr = static_cast<HRESULT>(ax.result);
        }
        sm_com_status_set(hr);
        return FAILED(hr) ? -1 : 0;
    }
    }
    drop_temporary(call, addressed);
    return rc;
}
} // namespace

ax_service_fn ax_service() { return g_ax_service; }
void ax_service_set(ax_service_fn service) { g_ax_service = service; }

int ax_service_call(int operation, AX_SERVICE_CALL *call)
{
    call->result = E_NOINTERFACE;
    return g_ax_service ? g_ax_service(operation, call) : -1;
}

bool com_is_activex_widget(const OBJID_NODE *node)
{
    return node && node->kind == OBJ_KIND_WIDGET && node->object &&
           (static_cast<WIDGET_REC *>(node->object)->widget_type & 0x1F) == WT_ACTIVEX;
}

int sm_com_service(int operation, COM_CALL *call)
{
    switch (operation) {
    case COM_OP_GET:
    case COM_OP_SET:
    case COM_OP_CALL:
    case COM_OP_HANDLER: return member(operation, call);
    // The outcome of com_create is read from call->objid, where only a positive id means success.
    case COM_OP_CREATE_CLSID: com_create(call, false); return call->objid > 0 ? 0 : -1;
    case COM_OP_CREATE_NAME: com_create(call, true); return call->objid > 0 ? 0 : -1;
    case COM_OP_FREE_SUBOBJECTS: return free_subobjects(call->objid) < 0 ? -1 : 0;
    case COM_OP_DELETED: return deleted(call->object);
    case COM_OP_END: sm_com_ole_end(); return 0;
    // Here call->objid carries the status code and call->value the buffer, which must hold
    // COM_ERROR_TEXT_SIZE bytes.
    case COM_OP_ERROR_TEXT: sm_com_error_text(call->objid, call->value); return 0;
    case COM_OP_RELEASE_ALL: return com_release_all();
    default: return -1;
    }
}

extern "C" int sm_com_ole_start(void)
{
    DWORD version = OleBuildVersion();
    // The major number must match exactly, the minor may be higher: 23.700 passes, while 23.638
    // and 24.639 are refused.
    if (HIWORD(version) != OLE_MAJOR || LOWORD(version) < OLE_MINOR_MIN)
        return OLE_REFUSED;
    HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr)) {
        sm_com_status_set(hr);
        return OLE_REFUSED;
    }
    // A non-null com_service() is the mark that OLE is running, tested by sm_com_ole_end and
    // sm_com_load_picture, so it is set only after OleInitialize has succeeded.
    com_service_set(sm_com_service);
    ax_service_set(sm_ax_service);
    object_system_register(COMPONENT_COM, com_component_ops());
    return OLE_STARTED;
}

extern "C" void sm_com_ole_end(void)
{
    if (!com_service())
        return;
    // Controls and objects are let go while OLE still runs. The services are cleared last, as this
    // call needs the ActiveX service; a second sm_com_ole_end then returns at the top.
    AX_SERVICE_CALL end{};
    ax_service_call(AX_OP_OLE_END, &end);
    com_release_all();
    OleUninitialize();
    com_service_set(nullptr);
    ax_service_set(nullptr);
}
