/*
 * comobj.h - the COM records on Windows: the wrapper of a created COM
 * object, the wrapper of every IDispatch the engine holds, the member
 * cache, and the helpers of the service that work on them.
 */
#ifndef KORV_INTEGRATION_COMOBJ_H
#define KORV_INTEGRATION_COMOBJ_H

#include "comwin.h"

#include <cstdint>

#include "comcall.h"
#include "korv/integration/comstart.h"
#include "korv/model/screen.h"
#include "korv/props/objid.h"

struct DISPATCH_NODE;
struct COM_OBJECT;
struct EVENT_ENTRY;
struct EVENT_SINK;

/* An object head: the OBJ_HEADER ids address, and the record behind it. */
struct COM_HEAD {
    OBJ_HEADER header; /* kind 14 (COM object) or 13 (dispatch node) */
    void *record;      /* the COM_OBJECT or DISPATCH_NODE */
};

/* Parameter information of a method bound through type information. */
struct MEMBER_PARAM {
    VARTYPE type;    /* conversion type */
    USHORT flags;    /* PARAMFLAG bits */
};

/* One cached binding of a member name on a dispatch node. */
struct MEMBER_ENTRY {
    MEMBER_ENTRY *next;    /* next entry, newest first */
    char *name;            /* owned copy, compared with case */
    DISPID dispid;         /* -1 until resolved */
    int kind;              /* 1 get, 2 put, 3 method, 0 any, -1 unresolvable */
    VARTYPE value_type;    /* put value or result type; VT_USERDEFINED unknown */
    int param_count;       /* parameters before a [retval] one */
    MEMBER_PARAM *params;  /* owned, or null */
};

enum { MEMBER_GET = 1, MEMBER_PUT = 2, MEMBER_METHOD = 3 };

/* One IDispatch held by the engine (object kind 13). */
struct DISPATCH_NODE {
    DISPATCH_NODE *next;    /* next node of the owner's list */
    IDispatch *dispatch;    /* one reference held */
    ITypeComp *binder;      /* type binder of type information 0, or null */
    int32_t id;             /* object id of kind 13, 0 until bound */
    COM_HEAD head;          /* kind 13 */
    OBJ_HEADER *owner;      /* head of the COM object or ActiveX container */
    MEMBER_ENTRY *members;  /* member cache */
};

enum { COM_LIVE = 0, COM_RELEASED = 1, COM_DESTROYING = 2 };

/* One created COM object (object kind 14). */
struct COM_OBJECT {
    IUnknown *object;       /* the reference taken at creation */
    IOleControl *control;   /* or null */
    DISPATCH_NODE *nodes;   /* first node: the primary one */
    EVENT_SINK *sink;       /* or null */
    DWORD cookie;           /* connection of the sink, 0 none */
    int state;              /* COM_LIVE, COM_RELEASED, COM_DESTROYING */
    int32_t primary_id;     /* id of the primary node at creation */
    COM_HEAD head;          /* kind 14 */
    IID event_iid;          /* default source interface */
    EVENT_ENTRY *events;    /* event table */
    int event_count;
};

enum { OBJ_KIND_DISPATCH = 13, OBJ_KIND_COM = 14, OBJ_KIND_WIDGET = 2 };

/* Records. */
COM_OBJECT *com_object_of(OBJ_HEADER *head);
DISPATCH_NODE *com_node_of(OBJ_HEADER *head);
/* A new node holding the interface (its reference taken over), linked
   behind the owner's first node or first; bound and given its id. */
DISPATCH_NODE *com_node_new(COM_OBJECT *owner, IDispatch *dispatch);
void com_node_destroy(DISPATCH_NODE *node);
void com_object_destroy(COM_OBJECT *object);
/* Destroys released objects whose remaining node is the primary one. */
void com_object_release_check(COM_OBJECT *object);
int com_release_all();
/* The id of a sub-object for an interface value: a node of the owner. -1 none. */
int sm_com_subobject_register(COM_OBJECT *owner, VARIANT *value, bool *made = nullptr);
extern "C" int sm_com_wrap_interface(IUnknown *unknown, int *id_out);

/* Creation (operations 2 and 3). */
void com_create(COM_CALL *call, bool by_name);
int sm_com_clsid_from_text(const char *text, CLSID *out);
int sm_com_progid_lookup(const char *name, char *clsid_text);
int sm_com_class_enum(int (*function)(const char *name, const char *key, void *data), void *data);

/* Texts. */
extern "C" wchar_t *sm_com_to_wide(const char *text, int count);
extern "C" char *sm_com_to_narrow(const wchar_t *text, int count);
char *sm_com_error_text(HRESULT status, char *buffer);

/* Member operations (0, 1, 6). */
int com_member_get(COM_CALL *call);
int com_member_put(COM_CALL *call);
int com_member_call(COM_CALL *call);
void com_member_cache_free(DISPATCH_NODE *node);
void sm_com_exception_report(HRESULT status, EXCEPINFO *info);

int sm_com_service(int operation, COM_CALL *call);

/* The record of an ActiveX service operation. */
struct AX_SERVICE_CALL {
    DISPATCH_NODE *node;
    void *objid;            /* object id, or the event name (5) */
    const IID *iid;
    void *out;              /* out pointer, or the handler name (5) */
    intptr_t result;
    DISPID dispid;
    DISPPARAMS *params;
    VARIANT *variant;
    void *value;
    OBJ_HEADER *owner;
};

enum {
    AX_OP_QUERY = 0, AX_OP_SINK_QUERY = 1, AX_OP_FIRST_NODE = 2, AX_OP_REPLACE_NODE = 3, AX_OP_SUBOBJECT = 4,
    AX_OP_HANDLER = 5, AX_OP_EVENT = 6, AX_OP_OLE_END = 7
};

using ax_service_fn = int (*)(int operation, AX_SERVICE_CALL *call);
ax_service_fn ax_service();
void ax_service_set(ax_service_fn service);
int sm_ax_service(int operation, AX_SERVICE_CALL *call);
/* An operation of the ActiveX service on an owner head: its answer, or -1
   without the service. */
int ax_service_call(int operation, AX_SERVICE_CALL *call);
/* ActiveX widgets are addressed like COM objects. */
bool com_is_activex_widget(const OBJID_NODE *node);

/* Nodes and sub-objects of any owner head with its node list. */
DISPATCH_NODE *com_node_new(OBJ_HEADER *owner, DISPATCH_NODE **list, IDispatch *dispatch);
int com_subobject_register(OBJ_HEADER *owner, DISPATCH_NODE **list, VARIANT *value, bool *made);

#endif
