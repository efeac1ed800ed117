/*
 * objbuiltins.cpp - the object functions QPL may call, registered as
 * prototyped functions at start-up.
 */

#include "korv/extobj.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/model/screen.h"
#include "korv/props.h"
#include "korv/props/objops.h"

namespace {
// Makes the object functions callable from QPL by registering one table of rows. A row joins a
// prototype text, the function wrapped by builtin_fn, and call flags. The letters in the prototype
// follow the C parameters, i for an int and s for a string, so a changed signature needs a changed
// text. CALL_NONE stands on sm_list_objects_end, which returns nothing.
const BuiltinRow builtins[] = {
    {"sm_obj_delete_id(i)", builtin_fn(sm_obj_delete_id), CALL_PROTO},
    {"sm_obj_delete(s)", builtin_fn(sm_obj_delete), CALL_PROTO},
    {"sm_obj_copy_id(i,i)", builtin_fn(sm_obj_copy_id), CALL_PROTO},
    {"sm_obj_copy(s,s)", builtin_fn(sm_obj_copy), CALL_PROTO},
    {"sm_list_objects_start(i)", builtin_fn(sm_list_objects_start), CALL_PROTO},
    {"sm_list_objects_next(i)", builtin_fn(sm_list_objects_next), CALL_PROTO},
    {"sm_list_objects_count(i)", builtin_fn(sm_list_objects_count), CALL_PROTO},
    {"sm_list_objects_end(i)", builtin_fn(sm_list_objects_end), CALL_PROTO | CALL_NONE},
    {"sm_obj_sort(i,i)", builtin_fn(sm_obj_sort), CALL_PROTO},
    {"sm_obj_sort_auto(i)", builtin_fn(sm_obj_sort_auto), CALL_PROTO},
    /* The create text is read by the component system, references in it
       too. */
    {"sm_obj_create(s)", builtin_fn(sm_obj_create), CALL_PROTO},
    {"sm_obj_get_property(i,s)", builtin_fn(sm_obj_get_property), CALL_PROTO | CALL_TEXT},
    {"sm_obj_set_property(i,s,s)", builtin_fn(sm_obj_set_property), CALL_PROTO},
    {"sm_receive_args(s)", builtin_fn(sm_receive_args), CALL_PROTO},
    {"sm_return_args(s)", builtin_fn(sm_return_args), CALL_PROTO},
    {"sm_log(s)", builtin_fn(sm_log), CALL_PROTO},
    {"sm_raise_exception(i,s)", builtin_fn(sm_raise_exception), CALL_PROTO},
};
} // namespace

void obj_builtins_install()
{
    // The array is passed without a count or an end row, so a new function needs only its row.
    builtins_install(builtins);
}
