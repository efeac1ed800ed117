/*
 * extobj.h - component systems: the operation tables that outside object
 * systems register under a number, the system in which new objects are
 * created, and the system that owns an object.
 */
#ifndef KORV_MODEL_EXTOBJ_H
#define KORV_MODEL_EXTOBJ_H

/* The operations of one component system, in this slot order. A system
   may leave receive_args, return_args, log and raise_exception empty. */
struct SERVICE_OPS {
    char *(*call)(const char *text);               /* 0: a method call text: the result text, NULL after an error */
    int (*create)(const char *text);               /* 1: a new object's id */
    int (*destroy)(void *object);                  /* 2 */
    int (*receive_args)(const char *text);         /* 3 */
    int (*return_args)(const char *text);          /* 4 */
    int (*log)(const char *text);                  /* 5 */
    char *(*get_property)(int id, const char *name); /* 6: the value text */
    int (*set_property)(int id, const char *name, const char *value); /* 7 */
    int (*raise_exception)(int code, const char *text); /* 8 */
};

/* System numbers, and the object kinds that belong to a system. */
enum { COMPONENT_COM = 2, COMPONENT_KIND15 = 4, COMPONENT_JAVA = 8, COMPONENT_BEAN = 9 };
enum { OBJ_COM = 13, OBJ_COM_OTHER = 14, OBJ_EXTERNAL15 = 15, OBJ_JAVA = 16 };
enum { WT_ACTIVEX = 20 };
/* Answer of a destroy for an object no system owns (the property
   system's PR_E_OBJ_TYPE). */
enum { EXTOBJ_NO_OWNER = -10 };

/* Stores the table under the number (from 1): the number, or -1. */
int object_system_register(int number, SERVICE_OPS *operations);
/* The table of a number, or null. */
SERVICE_OPS *object_system_table(int number);
/* The highest number registered so far. */
int object_system_count();

/* The system new objects are created in (0 none); choosing one needs a
   registered table: 0, or -1 refused. */
int component_system_current();
int component_system_choose(int number);

/* The system that owns an object of a kind, 0 none, and its table. */
int obj_component_system(int kind, void *object);
SERVICE_OPS *obj_component_ops(int kind, void *object);
/* The owner's destroy operation: its result, or EXTOBJ_NO_OWNER. */
int obj_component_destroy(int kind, void *object);

void extobj_state_reset();

#endif
