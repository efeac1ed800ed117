/*
 * extobj.cpp - objects of outside component systems created and reached by
 * id, and the service container's operations.
 */
#include <cstring>

#include "korv/emsg.h"
#include "korv/extobj.h"
#include "korv/messages.h"
#include "korv/props.h"
#include "korv/props/extobj.h"
#include "korv/props/objid.h"

namespace {
// Passes calls on to whichever component system is responsible, through its table of operations.
// Object calls find the table from the object's id, creation uses the current system, and the
// argument, log and exception calls use the system the application runs under as a server. A
// missing table or operation becomes an error result.
enum { SM_PR_CURRENT_COMPONENT = 33153 };
/* The in_server property of the application. */
enum { PROP_IN_SERVER = 365 };
constexpr char CREATE_NAME[] = "sm_obj_create";

const char *skip_blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}
} // namespace

// Null when the id is not registered.
SERVICE_OPS *obj_component_ops_by_id(int id)
{
    OBJID_NODE *n = sm_prop_objid_lookup(PROP_SPACE_API, id);
    return n ? obj_component_ops(n->kind, n->object) : nullptr;
}

SERVICE_OPS *server_ops_get()
{
    int number = sm_prop_get_int(PR_APPLICATION, PROP_IN_SERVER);
    // System numbers start at 1; anything outside the range counts as not running in a server.
    if (number < 1 || number > object_system_count())
        return nullptr;
    return object_system_table(number);
}

extern "C" {

int sm_obj_create(const char *text)
{
    SERVICE_OPS *ops = object_system_table(component_system_current());
    if (!ops || !ops->create) {
        sm_qui_msg(sm_msg_get(SM_PR_CURRENT_COMPONENT));
        return -1;
    }
    const char *p = skip_blanks(text ? text : "");
    // The text may repeat the function name before its arguments, so "sm_obj_create x" and "x"
    // both pass on "x".
    if (std::strncmp(p, CREATE_NAME, sizeof CREATE_NAME - 1) == 0)
        p = skip_blanks(p + sizeof CREATE_NAME - 1);
    return ops->create(p);
}

char *sm_obj_get_property(int id, const char *name)
{
    SERVICE_OPS *ops = obj_component_ops_by_id(id);
    return ops && ops->get_property ? ops->get_property(id, name) : nullptr;
}

int sm_obj_set_property(int id, const char *name, const char *value)
{
    SERVICE_OPS *ops = obj_component_ops_by_id(id);
    // A missing setter gives PR_E_OBJ_TYPE, whereas the server calls below give -1.
    return ops && ops->set_property ? ops->set_property(id, name, value) : PR_E_OBJ_TYPE;
}

int sm_receive_args(const char *text)
{
    SERVICE_OPS *ops = server_ops_get();
    return ops && ops->receive_args ? ops->receive_args(text) : -1;
}

int sm_return_args(const char *text)
{
    SERVICE_OPS *ops = server_ops_get();
    return ops && ops->return_args ? ops->return_args(text) : -1;
}

int sm_log(const char *text)
{
    SERVICE_OPS *ops = server_ops_get();
    return ops && ops->log ? ops->log(text) : -1;
}

int sm_raise_exception(int code, const char *text)
{
    SERVICE_OPS *ops = server_ops_get();
    return ops && ops->raise_exception ? ops->raise_exception(code, text) : -1;
}
}
