/*
 * props.h - exported C interface of the property system: property families
 * and their tables, the request record every handler receives, typed get and
 * set of properties by object id, and object ids.
 */
#ifndef KORV_PROPS_H
#define KORV_PROPS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of handlers and requests: 0 or more success, else one of these. */
enum {
    PR_E_ERROR = -1,
    PR_E_MALLOC = -2,
    PR_E_OBJID = -3,
    PR_E_OBJECT = -4,
    PR_E_ITEM = -5,
    PR_E_PROP = -6,
    PR_E_PROP_ITEM = -7,
    PR_E_PROP_VAL = -8,
    PR_E_CONVERT = -9,
    PR_E_OBJ_TYPE = -10,
    PR_E_RANGE = -11,
    PR_E_RANGE_ERR = -12,
    PR_E_NO_SET = -13,
    PR_E_BEYOND_SCREEN = -100,
    PR_E_WW_SCROLLING = -101,
    PR_E_NO_SYNC = -102,
    PR_E_TOO_BIG = -103,
    PR_E_BAD_MASK = -104,
    PR_E_NO_KEYSTRUCT = -105,
    PR_E_SORT_FUNC = -106,
    PR_E_NO_SORT_FUNC = -107,
    PR_E_DATA_FORMAT = -108,
    PR_E_ARGS = -109,
};

/* Object ids that are never assigned. */
enum {
    PR_APPLICATION = 2147483647,
    PR_CURSCREEN = 2147483646,
    PR_CURSCREEN_OR_LDB = 2147483645,
};

/* Request flags: the id space in bits 0-1 (0 the exported interface, 1 QPL
   and the calculator, 2 the engine's own layers, 3 free), and flag bits. */
enum {
    PROP_SPACE_API = 0,
    PROP_SPACE_QPL = 1,
    PROP_SPACE_ENGINE = 2,
    PROP_SPACE_FREE = 3,
    PROP_F_SPACE = 0x03,
    PROP_F_ELEMENT = 0x40,
    PROP_F_INTERACTIVE = 0x100,
    PROP_F_SETTING = 0x200,
    PROP_F_RELATIVE = 0x400,
};

/* Value types of a request. */
enum {
    PROP_T_INT = 0,
    PROP_T_TEXT = 1,
    PROP_T_DOUBLE = 2,
    PROP_T_BOOL = 3,
    PROP_T_OBJID = 4,
    PROP_T_UNSIGNED = 5,
};

struct PROP_KIND_ROW;

/* The record every handler receives. */
typedef struct PROP_REQUEST {
    uint32_t flags;                      /* id space and PROP_F_ bits */
    uint16_t kind;                       /* object kind */
    void *object;                        /* the object record */
    int32_t item;                        /* occurrence or element of a widget, 0 none */
    int32_t objid;                       /* object id as the caller passed it */
    int32_t prop_id;                     /* property id */
    int32_t element;                     /* element of a multi-valued property, 0 none */
    const struct PROP_KIND_ROW *kind_row; /* kind row being tried */
    const void *sub_row;                 /* sub-table row being tried */
    int32_t type;                        /* PROP_T_ value type */
    int32_t int_value;                   /* value of every type but text and double */
    const char *text_value;              /* text value (not owned by the request) */
    double dbl_value;                    /* double value */
} PROP_REQUEST;

typedef int32_t (*prop_handler_fn)(PROP_REQUEST *request);

/* One row of a name table, sorted by name; ended by a null name. */
typedef struct NAME_ID_ROW {
    const char *name;
    int32_t id;
} NAME_ID_ROW;

/* One row of a family's kind table; ended by a null sub_table. */
typedef struct PROP_KIND_ROW {
    uint32_t kind;         /* object kind served */
    const void *sub_table; /* first row of the handler sub-table */
    int32_t row_size;      /* stride of the sub-table in bytes */
    prop_handler_fn get;   /* null: the row is passed over */
    prop_handler_fn set;   /* null: read-only */
} PROP_KIND_ROW;

/* The five shapes of sub-table rows; a sub-table ends at prop_id 0. */
typedef struct PROP_ROW_ID {
    int32_t prop_id;
} PROP_ROW_ID;

typedef struct PROP_ROW_ARG {
    int32_t prop_id;
    int32_t arg;
} PROP_ROW_ARG;

typedef struct PROP_ROW_ARG_MASK {
    int32_t prop_id;
    int32_t arg;
    uint32_t type_mask;
} PROP_ROW_ARG_MASK;

typedef struct PROP_ROW_FUNCS {
    int32_t prop_id;
    int32_t arg;
    prop_handler_fn get;
    prop_handler_fn set;
} PROP_ROW_FUNCS;

typedef struct PROP_ROW_MASK_FUNCS {
    int32_t prop_id;
    int32_t arg;
    uint32_t type_mask;
    prop_handler_fn get;
    prop_handler_fn set;
} PROP_ROW_MASK_FUNCS;

/* Hooks for names, kind rows and item counts the tables do not know. */
typedef int (*prop_name_hook_fn)(const char *name);
typedef const PROP_KIND_ROW *(*prop_kind_hook_fn)(int prop_id, int kind);
typedef int (*prop_items_hook_fn)(int prop_id);

/* Families and names. */
int sm_prop_family_register(int base, const NAME_ID_ROW *names, const PROP_KIND_ROW *kinds);
int sm_prop_name_to_id(const char *name);
const char *sm_prop_id_to_name(int id);
int sm_prop_name_count(const NAME_ID_ROW *names);
prop_name_hook_fn sm_prop_set_name_hook(prop_name_hook_fn hook);
prop_kind_hook_fn sm_prop_set_kind_hook(prop_kind_hook_fn hook);
prop_items_hook_fn sm_prop_set_items_hook(prop_items_hook_fn hook);
int32_t prop_kind_get(PROP_REQUEST *request);
int32_t prop_kind_set(PROP_REQUEST *request);

/* Typed get and set (object ids of space 0). */
int sm_prop_get_int(int id, int prop_id);
char *sm_prop_get_str(int id, int prop_id);
double sm_prop_get_dbl(int id, int prop_id);
int sm_prop_get_x_int(int id, int item, int prop_id);
char *sm_prop_get_x_str(int id, int item, int prop_id);
double sm_prop_get_x_dbl(int id, int item, int prop_id);
int sm_prop_get_m_int(int id, int prop_id, int element);
char *sm_prop_get_m_str(int id, int prop_id, int element);
double sm_prop_get_m_dbl(int id, int prop_id, int element);
int sm_prop_set_int(int id, int prop_id, int value);
int sm_prop_set_str(int id, int prop_id, const char *value);
int sm_prop_set_dbl(int id, int prop_id, double value);
int sm_prop_set_x_int(int id, int item, int prop_id, int value);
int sm_prop_set_x_str(int id, int item, int prop_id, const char *value);
int sm_prop_set_x_dbl(int id, int item, int prop_id, double value);
int sm_prop_set_m_int(int id, int prop_id, int element, int value);
int sm_prop_set_m_str(int id, int prop_id, int element, const char *value);
int sm_prop_set_m_dbl(int id, int prop_id, int element, double value);
/* List forms: pairs {property id, result pointer or value} ended by 0. */
int sm_prop_get_id(int id, ...);
int sm_prop_get(const char *object_spec, ...);
int sm_prop_set_id(int id, ...);
int sm_prop_set(const char *object_spec, ...);
int sm_prop_error(void);

/* Object ids (space 0). */
int sm_prop_id(const char *object_spec);
int sm_prop_id_app(void);
int sm_prop_id_screen(const char *screen_name, int n);
int sm_prop_id_screen_num(int n);
int sm_prop_id_widget(int screen_id, const char *name);
int sm_prop_id_widget_num(int screen_id, int field_number);
int sm_prop_id_element(int screen_id, const char *name);
int sm_prop_id_element_num(int screen_id, int field_number);
int sm_prop_id_ldb(const char *name);

/* Objects deleted and copied by id or by reference text. */
int sm_obj_delete_id(int id);
int sm_obj_delete(const char *object_spec);
int sm_obj_copy_id(int target_id, int object_id);
int sm_obj_copy(const char *target_spec, const char *object_spec);
/* Listing the member objects of an object, one id at a time. */
int sm_list_objects_start(int id);
int sm_list_objects_next(int listing_id);
int sm_list_objects_count(int listing_id);
void sm_list_objects_end(int listing_id);
/* Occurrences of an array or grid column sorted by its sort settings. */
enum { SORT_DESCENDING = 0, SORT_ASCENDING = 1 };
int sm_obj_sort(int id, int direction);
int sm_obj_sort_auto(int id);

#ifdef __cplusplus
}
#endif

#endif
