/*
 * extobj.h - exported C interface of external objects: objects of outside
 * component systems created and reached by id, and the service container
 * the application runs in.
 */
#ifndef KORV_EXTOBJ_H
#define KORV_EXTOBJ_H

#ifdef __cplusplus
extern "C" {
#endif

/* A new object of the current component system: its id, or -1 (with a
 * message) when no system is current. The text may begin with the
 * function's own name. */
int sm_obj_create(const char *text);
/* The value text of an object's property, or NULL when no system owns it. */
char *sm_obj_get_property(int id, const char *name);
/* The owner's result, or PR_E_OBJ_TYPE when no system owns the object. */
int sm_obj_set_property(int id, const char *name, const char *value);

/* Passed on to the service container's operation of the same name: its
 * result, or -1 when no container is current. */
int sm_receive_args(const char *text);
int sm_return_args(const char *text);
int sm_log(const char *text);
int sm_raise_exception(int code, const char *text);

#ifdef __cplusplus
}
#endif

#endif
