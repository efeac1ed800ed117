/*
 * comscript.cpp - the COM functions of the C interface and of QPL: the
 * create and call texts read, the object addressed by id, the operation
 * handed to the COM service. Without the service (OLE not started, or a
 * build without Windows) every function answers "not available".
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "comcall.h"
#include "compath.h"
#include "comvalue.h"
#include "korv/com.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/smmem.h"
#include "korv/integration/axprops.h"
#include "korv/integration/comstart.h"
#include "korv/foundation/scan.h"
#include "korv/model/extobj.h"
#include "korv/model/watchers.h"
#include "korv/props.h"
#include "korv/props/request.h"
#include "korv/qpl/extobj.h"

namespace {
enum {
    SM_EXCESS = 32872,
    SM_MISSARGS = 33141,
    SM_MISSCOMMA = 33142,
    SM_MISSOBJECT = 33144,
    SM_MISSMETHOD = 33145,
    SM_INVOBJECT = 33146,
    SM_INVMETHOD = 33147,
};
enum { CLASS_TEXT_MAX = 255 };
constexpr char CREATE_NAME[] = "sm_com_obj_create";
constexpr char CALL_NAME[] = "sm_com_call";
constexpr char CALL_METHOD_NAME[] = "sm_com_call_method";

const char *blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

/* Steps over a leading function name and the blanks behind it. */
const char *after_name(const char *p, const char *name)
{
    // This is a prefix test that does not look at what follows the name, so a longer name with the
    // same start matches as well. Without a match p comes back unmoved, which sm_com_call uses to
    // tell whether a name was there.
    size_t n = std::strlen(name);
    if (std::strncmp(p, name, n) == 0)
        return blanks(p + n);
    return p;
}

/* The object of an id in the exported space, or null. */
OBJID_NODE *object_node(int id) { return id > 0 ? sm_prop_objid_lookup(PROP_SPACE_API, id) : nullptr; }

/* The "ax_" property of an ActiveX widget's stored property of that name,
   or -1. */
int stored_prop(const OBJID_NODE *node, const char *name)
{
    // The object is cast to WIDGET_REC, so the kind and the null test must come before the cast.
    // The low five bits of widget_type give the widget's type.
    if (node->kind != OBJ_WIDGET || !name || !node->object ||
        (static_cast<WIDGET_REC *>(node->object)->widget_type & 0x1F) != WT_ACTIVEX)
        return -1;
    char prefixed[SCRATCH_SIZE];
    std::snprintf(prefixed, sizeof prefixed, "ax_%s", name);
    return sm_ax_prop_id(prefixed);
}

/* A syntax error of a call text: shown, recorded, no result. */
char *call_syntax_error(int code, const char *at)
{
    qpl_error_report(code, at);
    sm_com_status_set(COM_E_INVALIDARG);
    return nullptr;
}

/* One expression of a call text as the COM service needs it. */
int eval_at(const char **cursor, QPL_VALUE &value)
{
    int rc = sm_com_arg_eval(cursor, &value);
    // An empty argument is a success for sm_com_arg_eval, but an object id and a method name are
    // both required, so it becomes an error here. The caller frees value in either case.
    if (rc == 0 && value.type == QV_EMPTY)
        rc = SM_SYNTAX;
    return rc;
}

int destroy_component(void *object)
{
    // Watchers are told first, before the service hears COM_OP_DELETED, and they are told even
    // when no service is set.
    obj_watch_fire(object);
    if (com_service_fn service = com_service()) {
        COM_CALL call{};
        call.object = static_cast<OBJ_HEADER *>(object);
        service(COM_OP_DELETED, &call);
    }
    return 0;
}

int create_component(const char *text) { return sm_com_obj_create(text); }
char *call_component(const char *text) { return sm_com_call(text); }
char *get_component(int id, const char *name) { return sm_com_get_property(id, name); }
int set_component(int id, const char *name, const char *value) { return sm_com_set_property(id, name, value); }

// The initializers are positional, so their order must follow the fields of SERVICE_OPS; a null
// marks an operation that components do not supply here.
SERVICE_OPS component_ops = {call_component, create_component, destroy_component, nullptr, nullptr,
                             nullptr,        get_component,    set_component,     nullptr};
} // namespace

SERVICE_OPS *com_component_ops() { return &component_ops; }

extern "C" int sm_com_obj_create(const char *text)
{
    // The function name and the parentheses are both optional, so the text may be a whole call or
    // the class text alone. A null text is read as an empty one.
    const char *p = blanks(text ? text : "");
    p = after_name(p, CREATE_NAME);
    bool parens = *p == '(';
    if (parens)
        p = blanks(p + 1);
    char name[CLASS_TEXT_MAX + 1];
    const char *q = p;
    int n = scan_value_text(&q, name, CLASS_TEXT_MAX, 0, 0);
    if (n < 0) {
        // Without a parenthesis, a text the scanner refuses is taken whole as the class name.
        // Inside parentheses that is an error, because the closing one would become part of the
        // name. The length test also keeps the strcpy below inside the buffer of 255 characters
        // and a NUL.
        if (parens || std::strlen(p) > CLASS_TEXT_MAX) {
            qpl_error_report(SM_MISSARGS, p);
            return COM_E_NOT_AVAILABLE;
        }
        std::strcpy(name, p);
        q = p + std::strlen(p);
    } else {
        name[n] = 0;
        q = blanks(q);
        if (parens) {
            if (*q != ')') {
                qpl_error_report(SM_MISSCOMMA, q);
                return -1;
            }
            q = blanks(q + 1);
        }
        if (*q) {
            qpl_error_report(SM_EXCESS, q);
            return -1;
        }
    }
    // The service is asked for only after the text is read, so syntax errors are shown even where
    // COM is not available.
    com_service_fn service = com_service();
    if (!service) {
        sm_com_status_set(COM_STATUS_NOT_AVAILABLE);
        return COM_E_NOT_AVAILABLE;
    }
    COM_CALL call{};
    call.name = name;
    // objid is preset to the failure code, which stays the answer unless the service puts the new
    // object's id there.
    call.objid = COM_E_CREATE;
    service(COM_OP_CREATE_NAME, &call);
    return call.objid;
}

extern "C" int sm_c_com_obj_create(const char *class_id)
{
    com_service_fn service = com_service();
    if (!service) {
        sm_com_status_set(COM_STATUS_NOT_AVAILABLE);
        return COM_E_NOT_AVAILABLE;
    }
    COM_CALL call{};
    call.name = class_id ? class_id : "";
    call.objid = COM_E_CREATE;
    service(COM_OP_CREATE_CLSID, &call);
    return call.objid;
}

extern "C" int sm_com_delete_id(int id) { return sm_obj_delete_id(id); }

extern "C" int sm_com_obj_destroy(int id, int release)
{
    com_service_fn service = com_service();
    // The service gets the id before sm_obj_delete_id gives it up, so that it can still find the
    // object whose subobjects are to be freed.
    if (release && service) {
        COM_CALL call{};
        call.objid = id;
        service(COM_OP_FREE_SUBOBJECTS, &call);
    }
    sm_obj_delete_id(id);
    return 0;
}

extern "C" char *sm_com_get_property(int id, const char *name)
{
    // Resetting the status first keeps an earlier failure from being taken for the outcome of this
    // call.
    sm_com_status_set(0);
    OBJID_NODE *node = object_node(id);
    if (!node) {
        sm_com_status_set(COM_E_INVALIDARG);
        return nullptr;
    }
    // A property stored with the widget is answered without the COM service. When there is no such
    // property, or its fetch gives null, the request goes on to the service.
    if (int prop = stored_prop(node, name); prop > 0)
        if (char *text = sm_prop_fetch_str(PROP_SPACE_API, id, 0, prop, 0))
            return text;
    com_service_fn service = com_service();
    if (!service) {
        sm_com_status_set(COM_STATUS_NOT_AVAILABLE);
        return nullptr;
    }
    COM_CALL call{};
    call.node = node;
    call.name = name;
    service(COM_OP_GET, &call);
    return call.value;
}
extern "C" char *sm_com_get_prop(int id, const char *name) { return sm_com_get_property(id, name); }
extern "C" char *sm_ax_get_prop(int id, const char *name) { return sm_com_get_property(id, name); }

extern "C" int sm_com_set_property(int id, const char *name, const char *value)
{
    sm_com_status_set(0);
    OBJID_NODE *node = object_node(id);
    if (!node) {
        sm_com_status_set(COM_E_INVALIDARG);
        return -1;
    }
    // Only a store that answers 0 ends the call here; any other answer leaves the property to the
    // COM service. A null value counts as an empty text on both ways.
    if (int prop = stored_prop(node, name); prop > 0)
        if (sm_prop_store_str(PROP_SPACE_API, id, 0, prop, 0, value ? value : "") == 0)
            return 0;
    com_service_fn service = com_service();
    if (!service || !name) {
        sm_com_status_set(COM_STATUS_NOT_AVAILABLE);
        return -1;
    }
    COM_CALL call{};
    call.node = node;
    call.name = name;
    call.value = const_cast<char *>(value ? value : "");
    return service(COM_OP_SET, &call);
}
extern "C" int sm_com_set_prop(int id, const char *name, const char *value)
{
    return sm_com_set_property(id, name, value);
}
extern "C" int sm_ax_set_prop(int id, const char *name, const char *value)
{
    return sm_com_set_property(id, name, value);
}

extern "C" char *sm_com_call(const char *text)
{
    sm_com_status_set(0);
    com_service_fn service = com_service();
    if (!service) {
        sm_com_status_set(COM_E_INVALIDARG);
        return nullptr;
    }
    const char *p = blanks(text ? text : "");
    // The longer name is tried first: sm_com_call is a prefix of sm_com_call_method, and matching
    // it first would leave "_method(...)" to be read as the object.
    const char *named = after_name(p, CALL_METHOD_NAME);
    p = named != p ? named : after_name(p, CALL_NAME);
    // closing stays 0 without an opening parenthesis; the tests against it below then mean no more
    // than the end of the text.
    char closing = 0;
    if (*p == '(') {
        closing = ')';
        p = blanks(p + 1);
    }
    if (!*p || *p == closing)
        return call_syntax_error(SM_MISSOBJECT, p);
    const char *object_at = p;
    QPL_VALUE value{};
    int64_t id = 0;
    // The id must lie in 1 to INT32_MAX: 0, a negative number and 2147483648 are refused, which
    // makes the narrowing to int32_t further down lossless. com_value_int also takes reals, so
    // 12.9 addresses object 12.
    if (eval_at(&p, value) != 0 || com_value_int(value, &id) != 0 || id <= 0 || id > INT32_MAX) {
        calc_value_free(&value);
        return call_syntax_error(SM_INVOBJECT, object_at);
    }
    calc_value_free(&value);
    p = blanks(p);
    if (*p != ',')
        return call_syntax_error(SM_MISSCOMMA, p);
    p = blanks(p + 1);
    if (!*p || *p == closing)
        return call_syntax_error(SM_MISSMETHOD, p);
    const char *method_at = p;
    // The method name gets a string of its own, so the evaluated value can be freed before the
    // service runs. call.name points into this string and holds only until the function returns.
    std::string method;
    if (eval_at(&p, value) != 0 || com_value_text(value, method) != 0 || method.empty()) {
        calc_value_free(&value);
        return call_syntax_error(SM_INVMETHOD, method_at);
    }
    calc_value_free(&value);
    p = blanks(p);
    const char *args = "";
    // The arguments are not evaluated here. When the text ends in ", 1, 2)" the service is given
    // "1, 2)", closing parenthesis included.
    if (*p == ',') {
        args = blanks(p + 1);
    } else if (!(closing && *p == closing) && *p) {
        return call_syntax_error(SM_MISSCOMMA, p);
    }
    COM_CALL call{};
    call.objid = static_cast<int32_t>(id);
    call.name = method.c_str();
    call.args = args;
    service(COM_OP_CALL, &call);
    return call.value;
}
extern "C" char *sm_com_call_method(const char *text) { return sm_com_call(text); }

extern "C" char *sm_ax_call_method(int id, const char *method)
{
    sm_com_status_set(0);
    com_service_fn service = com_service();
    if (!service) {
        sm_com_status_set(COM_STATUS_NOT_AVAILABLE);
        return nullptr;
    }
    COM_CALL call{};
    // args stays null here, while sm_com_call passes at least an empty text, so the service has to
    // accept both for COM_OP_CALL.
    call.objid = id;
    call.name = method;
    service(COM_OP_CALL, &call);
    return call.value;
}

extern "C" int sm_com_set_handler(int id, const char *event, const char *handler)
{
    sm_com_status_set(0);
    com_service_fn service = com_service();
    if (!service) {
        sm_com_status_set(COM_STATUS_NOT_AVAILABLE);
        return -1;
    }
    COM_CALL call{};
    call.objid = id;
    call.name = event;
    call.value = const_cast<char *>(handler);
    return service(COM_OP_HANDLER, &call);
}
extern "C" int sm_ax_set_handler(int id, const char *event, const char *handler)
{
    return sm_com_set_handler(id, event, handler);
}

void com_builtins_install()
{
    // The flags must fit the return type of the function: CALL_TEXT stands on the rows that return
    // char *, CALL_NONE on the void sm_com_onerror. The letters in a parameter list follow the C
    // parameters, i for int and s for text.
    static const BuiltinRow rows[] = {
        /* These three read their whole call text themselves. */
        {"sm_com_call_method", builtin_fn(sm_com_call_method), CALL_PROTO | CALL_TEXT},
        {"sm_com_call", builtin_fn(sm_com_call), CALL_PROTO | CALL_TEXT},
        {"sm_com_obj_create", builtin_fn(sm_com_obj_create), CALL_PROTO},
        {"sm_com_get_prop(i,s)", builtin_fn(sm_com_get_prop), CALL_PROTO | CALL_TEXT},
        {"sm_com_get_property(i,s)", builtin_fn(sm_com_get_property), CALL_PROTO | CALL_TEXT},
        {"sm_c_com_obj_create(s)", builtin_fn(sm_c_com_obj_create), CALL_PROTO},
        {"sm_com_delete_id(i)", builtin_fn(sm_com_delete_id), CALL_PROTO},
        {"sm_com_obj_destroy(i,i)", builtin_fn(sm_com_obj_destroy), CALL_PROTO},
        {"sm_com_result()", builtin_fn(sm_com_result), CALL_PROTO},
        {"sm_com_result_msg()", builtin_fn(sm_com_result_msg), CALL_PROTO | CALL_TEXT},
        {"sm_com_onerror(s)", builtin_fn(sm_com_onerror), CALL_PROTO | CALL_NONE},
        {"sm_com_set_handler(i,s,s)", builtin_fn(sm_com_set_handler), CALL_PROTO},
        {"sm_com_set_prop(i,s,s)", builtin_fn(sm_com_set_prop), CALL_PROTO},
        {"sm_com_set_property(i,s,s)", builtin_fn(sm_com_set_property), CALL_PROTO},
        {"sm_ax_result()", builtin_fn(sm_ax_result), CALL_PROTO},
        {"sm_ax_get_prop(i,s)", builtin_fn(sm_ax_get_prop), CALL_PROTO | CALL_TEXT},
        {"sm_ax_set_prop(i,s,s)", builtin_fn(sm_ax_set_prop), CALL_PROTO},
        {"sm_ax_call_method(i,s)", builtin_fn(sm_ax_call_method), CALL_PROTO | CALL_TEXT},
        {"sm_ax_set_handler(i,s,s)", builtin_fn(sm_ax_set_handler), CALL_PROTO},
        {"sm_com_load_picture(s,i,i)", builtin_fn(sm_com_load_picture), CALL_PROTO},
    };
    builtins_install(rows);
}
