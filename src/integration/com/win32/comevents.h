/*
 * comevents.h - events of COM objects: the default source interface's
 * event table, the sink the object calls, and the handlers QPL names.
 */
#ifndef KORV_INTEGRATION_COMEVENTS_H
#define KORV_INTEGRATION_COMEVENTS_H

#include "comobj.h"

/* One event of the source interface. */
struct EVENT_ENTRY {
    DISPID dispid; /* the function's memid */
    char *name;    /* owned, or null when it cannot be read */
    char *handler; /* owned, or null */
};

HRESULT sm_com_events_connect(COM_OBJECT *object);
void sm_com_events_disconnect(IUnknown *object, DWORD *cookie, const IID *iid);
HRESULT sm_com_event_handler_set(EVENT_ENTRY *table, int count, const char *event, const char *handler);
HRESULT sm_com_event_fire(DISPATCH_NODE *first, const char *handler, DISPPARAMS *params);
void sm_com_event_table_free(EVENT_ENTRY **table, int *count);
/* The owner's reference to its sink, released. */
void sm_com_sink_release(COM_OBJECT *object);
void com_sink_drop(EVENT_SINK **sink);
/* The sink itself, with a new reference. */
HRESULT com_sink_query(EVENT_SINK *sink, REFIID iid, void **out);
/* Any owner's events: the table built, the IID recorded, the sink advised. */
HRESULT com_events_connect(IUnknown *object, OBJ_HEADER *owner, IID *iid, EVENT_ENTRY **table, int *count,
                           EVENT_SINK **sink, DWORD *cookie);

#endif
