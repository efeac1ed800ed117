/*
 * request.h - the request cores of the property system for the layers above
 * it (calculator, QPL, database and transaction managers, window layer):
 * get and set with an explicit id space and flags, conversion, display texts
 * of object ids, item counts and the range check of set handlers.
 */
#ifndef KORV_PROPS_REQUEST_H
#define KORV_PROPS_REQUEST_H

#include "korv/props.h"

int sm_prop_fetch_int(int flags, int id, int item, int prop_id, int element);
char *sm_prop_fetch_str(int flags, int id, int item, int prop_id, int element);
double sm_prop_fetch_dbl(int flags, int id, int item, int prop_id, int element);
int sm_prop_store_int(int flags, int id, int item, int prop_id, int element, int value);
int sm_prop_store_str(int flags, int id, int item, int prop_id, int element, const char *value);
int sm_prop_store_dbl(int flags, int id, int item, int prop_id, int element, double value);

int sm_prop_dispatch(int flags, int id, int item, int prop_id, int element, PROP_REQUEST *request);
int sm_prop_apply_set(int forced, PROP_REQUEST *request, PROP_REQUEST *value);
int sm_prop_convert(int to_type, PROP_REQUEST *request);
const char *sm_prop_object_name(int space, int id);

int sm_prop_max_items(int flags, int id, int prop_id);
int sm_prop_num_items(int flags, int id, int item, int prop_id);
int sm_prop_member_count(int flags, int id);
struct SCREEN_REC;
int sm_prop_ctrl_max_key(SCREEN_REC *screen);

int sm_prop_range_check(PROP_REQUEST *request, int low, int high);
int sm_prop_error_msgno(int code);
/* Sets the last-error cell (handlers and the id layer report through it). */
void sm_prop_error_set(int code);

/* The name setter of every object's name row: the name checked (valid,
   unique on its screen), the rename told, the screen's index rebuilt. */
int32_t prop_name_set(PROP_REQUEST *request);
/* Answers the object's id in the request's space; PR_E_OBJECT when it
   cannot have one. */
int32_t sm_prop_return_objid(PROP_REQUEST *request, int kind, void *object);

/* The query handed to the hooks that may answer item counts. */
struct PROP_HOOK_QUERY {
    int32_t objid;
    int32_t item;
    int32_t prop_id;
    int32_t flags;
};

#endif
