/*
 * comcall.h - the COM service as the rest of the layer reaches it: the
 * operation record, the operation numbers, the one service cell, and the
 * COM status every operation reports into.
 */
#ifndef KORV_INTEGRATION_COMCALL_H
#define KORV_INTEGRATION_COMCALL_H

#include <cstdint>

#include "korv/model/screen.h"
#include "korv/props/objid.h"

/* The record passed with every operation. */
struct COM_CALL {
    OBJID_NODE *node;   /* addressed object (0, 1); filled from objid (4, 6, 7); the temporary node after a path walk */
    const char *name;   /* member name or path (0, 1, 6), event name (7), class text (2, 3) */
    const char *args;   /* argument text of a method call without its parentheses (6), else null */
    char *value;        /* in: text to store (1), handler name (7); out: result text (0, 6); 9: 512-byte buffer */
    int32_t objid;      /* in: object id (4, 6, 7) or status (9); out: new object id (2, 3), -4 until made */
    OBJ_HEADER *object; /* object whose id was deleted (5) */
};

enum ComOperation {
    COM_OP_GET = 0,
    COM_OP_SET = 1,
    COM_OP_CREATE_CLSID = 2,
    COM_OP_CREATE_NAME = 3,
    COM_OP_FREE_SUBOBJECTS = 4,
    COM_OP_DELETED = 5,
    COM_OP_CALL = 6,
    COM_OP_HANDLER = 7,
    COM_OP_END = 8,
    COM_OP_ERROR_TEXT = 9,
    COM_OP_RELEASE_ALL = 10,
};

using com_service_fn = int (*)(int operation, COM_CALL *call);

/* Status values the portable side records without a COM header. */
enum : int32_t {
    COM_STATUS_NOT_AVAILABLE = -1,
    COM_E_INVALIDARG = static_cast<int32_t>(0x80070057),
    COM_E_NOINTERFACE = static_cast<int32_t>(0x80004002),
};
enum { COM_ERROR_TEXT_SIZE = 512 };

/* The COM service cell: empty until OLE starts and again after it ends. */
com_service_fn com_service();
void com_service_set(com_service_fn service);

/* The COM status. */
void sm_com_status_set(int32_t status);
void sm_com_status_report(int32_t status, const char *text);
/* Test support: status, message, on-error function and quiet flag cleared. */
void com_status_reset();

/* The operations table of component system 2, registered by OLE start. */
struct SERVICE_OPS;
SERVICE_OPS *com_component_ops();

#endif
