/*
 * objbuiltins.cpp - the object functions QPL may call, registered as
 * prototyped functions at start-up.
 */
#include <cstdio>

#include "korv/extobj.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/model/screen.h"
#include "korv/props.h"
#include "korv/props/objops.h"

namespace {
struct Builtin {
    const char *prototype;
    sm_func_t function;
    unsigned char flags;
};

template <class F> sm_func_t fn(F *f) { return reinterpret_cast<sm_func_t>(f); }

const Builtin builtins[] = {
    {"sm_obj_delete_id(i)", fn(sm_obj_delete_id), CALL_PROTO},
    {"sm_obj_delete(s)", fn(sm_obj_delete), CALL_PROTO},
    {"sm_obj_copy_id(i,i)", fn(sm_obj_copy_id), CALL_PROTO},
    {"sm_obj_copy(s,s)", fn(sm_obj_copy), CALL_PROTO},
    {"sm_list_objects_start(i)", fn(sm_list_objects_start), CALL_PROTO},
    {"sm_list_objects_next(i)", fn(sm_list_objects_next), CALL_PROTO},
    {"sm_list_objects_count(i)", fn(sm_list_objects_count), CALL_PROTO},
    {"sm_list_objects_end(i)", fn(sm_list_objects_end), CALL_PROTO | CALL_NONE},
    {"sm_obj_sort(i,i)", fn(sm_obj_sort), CALL_PROTO},
    {"sm_obj_sort_auto(i)", fn(sm_obj_sort_auto), CALL_PROTO},
    {"sm_obj_get_property(i,s)", fn(sm_obj_get_property), CALL_PROTO | CALL_TEXT},
    {"sm_obj_set_property(i,s,s)", fn(sm_obj_set_property), CALL_PROTO},
    {"sm_receive_args(s)", fn(sm_receive_args), CALL_PROTO},
    {"sm_return_args(s)", fn(sm_return_args), CALL_PROTO},
    {"sm_log(s)", fn(sm_log), CALL_PROTO},
    {"sm_raise_exception(i,s)", fn(sm_raise_exception), CALL_PROTO},
};
constexpr int BUILTIN_COUNT = static_cast<int>(sizeof builtins / sizeof builtins[0]);
constexpr int PROTOTYPE_MAX = 40;

/* The installed rows keep the name pointers: the prototypes live here. */
char prototypes[BUILTIN_COUNT][PROTOTYPE_MAX];
} // namespace

void obj_builtins_install()
{
    FNC_ENTRY rows[BUILTIN_COUNT];
    for (int i = 0; i < BUILTIN_COUNT; ++i) {
        std::snprintf(prototypes[i], PROTOTYPE_MAX, "%s", builtins[i].prototype);
        rows[i] = FNC_ENTRY{prototypes[i], builtins[i].function, 0, builtins[i].flags, 0, 0};
    }
    int count = BUILTIN_COUNT;
    sm_install(LIST_PROTO, rows, &count);
}
