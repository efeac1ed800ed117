/*
 * objid.h - object ids for the layers above the property system: ids of
 * objects in the four id spaces, lookup, conversion between spaces, release,
 * and the screens and widgets found by name or number. Every function that
 * answers an id answers PR_E_OBJECT on any failure; the ones that answer a
 * node, object or screen answer null.
 */
#ifndef KORV_PROPS_OBJID_H
#define KORV_PROPS_OBJID_H

#include <cstdint>

#include "korv/model/screen.h"
#include "korv/props.h"

/* Kind of the application object (only an id, no screen-model record). */
enum { OBJ_APPLICATION = 10 };
/* Largest id handed out; the counter starts again at 1 after it. */
enum { OBJID_MAX = 2147483644 };

struct WATCH_NODE;

/* One id of an object in one space (also the template of the lookups). */
struct OBJID_NODE {
    OBJID_NODE *next, *prev; /* the space's list, most recently used first */
    uint16_t flags;          /* space bits and PROP_F_ELEMENT */
    int32_t id;              /* 1 .. OBJID_MAX, or a reserved id */
    uint16_t kind;           /* object kind */
    void *object;            /* the object */
    WATCH_NODE *watcher;     /* destroy watcher put on the object */
};

int sm_prop_objid_make(int flags, int kind, void *object);
int sm_prop_objid_of(int flags, void *object);
int sm_prop_objid_assign(int flags, OBJID_NODE *templ);
int sm_prop_objid_find(int space, OBJID_NODE *templ);
OBJID_NODE *sm_prop_objid_lookup(int space, int id);
void *sm_prop_objid_object(int space, int id);
int sm_prop_objid_convert(int target_flags, int source_flags, int id);
void sm_prop_objid_release(int space, int id);
void sm_prop_objid_forget(void *object);
int sm_prop_objid_foreach(int space, int (*function)(int kind, OBJID_NODE *node, void *data), void *data);

SCREEN_REC *sm_prop_objid_screen(int flags, int screen_id);
SCREEN_REC *sm_prop_objid_owner_screen(int space, int id);
int sm_prop_owner_screen_id(int space, int id);
SCREEN_REC *sm_prop_owner_screen(int id);
int sm_prop_id_owner_screen(int id);

int sm_prop_id_parse(int flags, const char *text);
int sm_prop_screen_id(int flags, const char *name, int n);
int sm_prop_screen_num_id(int flags, int n);
int sm_prop_ldb_id(int flags, const char *name);
int sm_prop_widget_id(int flags, int screen_id, const char *name);
int sm_prop_widget_num_id(int flags, int screen_id, int field_number);
int sm_prop_field_widget_id(int flags, SCREEN_REC *screen, int field_number);

/* Resolvers of object names in object specs: (flags, screen id, name) to an
   id; PR_E_OBJECT passes the name on to the next resolver. */
using objname_resolver_fn = int (*)(int flags, int screen_id, const char *name);
/* Adds a resolver behind the built-in ones; 0, or -1 when the list is full. */
int sm_prop_resolver_add(objname_resolver_fn resolver);

#endif
