/*
 * propstate.h - process-wide state of the property system, one record per
 * concern: the family registry with the handler table and its hooks, the
 * last-error cell of requests, and the id spaces of object ids.
 */
#ifndef KORV_PROPSTATE_H
#define KORV_PROPSTATE_H

#include <cstdint>

#include "korv/model/screen.h"
#include "korv/props.h"
#include "korv/props/objid.h"

enum { PROP_SLOTS = 20, PROP_BUILTIN_SLOT = 19 };

struct PROP_FAMILY_SLOT {
    int32_t base;               /* base id passed at registration; recorded only */
    int32_t name_count;         /* rows of the name table */
    const NAME_ID_ROW *names;   /* the family's name table */
    const PROP_KIND_ROW *kinds; /* the family's kind table; null: slot free */
};

/* One row of the handler table built from every family. */
struct PROP_HANDLER_ROW {
    int32_t prop_id;              /* from the sub-row */
    uint32_t kind;                /* from the kind row */
    int32_t builtin;              /* 1: family with base 0; -1 in search keys only */
    const PROP_KIND_ROW *kind_row;
    const void *sub_row;
};

struct FamilyState {
    PROP_FAMILY_SLOT slots[PROP_SLOTS] = {}; /* the registry */
    PROP_HANDLER_ROW *table = nullptr;       /* rows of all families, one zero row behind */
    int32_t count = 0;                       /* rows in the table */
    bool sorted = false;                     /* cleared by every registration */
    prop_name_hook_fn name_hook = nullptr;   /* names no table knows */
    prop_kind_hook_fn kind_hook = nullptr;   /* pairs no row serves */
    prop_items_hook_fn items_hook = nullptr; /* item counts no rule gives */
};
FamilyState &family_state();
void family_state_reset();

struct RequestState {
    int32_t last_error = 0; /* result of the last dispatch or set, 0 after success */
};
RequestState &request_state();
void request_state_reset();

enum { ID_SPACES = 4, RESOLVER_MAX = 8 };

struct ObjidState {
    OBJID_NODE *heads[ID_SPACES] = {};     /* each space's list, most recently used first */
    int32_t last_id[ID_SPACES] = {};       /* last id handed out per space */
    OBJ_HEADER app_object = {OBJ_APPLICATION, nullptr, nullptr}; /* the application's header */
    OBJID_NODE app_node = {nullptr, nullptr, 0, PR_APPLICATION, OBJ_APPLICATION, &app_object, nullptr};
    objname_resolver_fn resolvers[RESOLVER_MAX] = {}; /* name resolvers of object specs */
    int resolver_count = 0;                           /* resolvers in use */
};
ObjidState &objid_state();
/* Frees every node (their watchers removed) and empties the spaces. */
void objid_state_reset();

#endif
