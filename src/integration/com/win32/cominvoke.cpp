/*
 * cominvoke.cpp - property get, property put and method call on a dispatch
 * node: the member path walked, member names bound through the type
 * information (and cached per node), the arguments converted, Invoke, and
 * the result turned into text.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "compath.h"
#include "comobj.h"
#include "comvariant.h"
#include "korv/com.h"
#include "korv/foundation/smmem.h"
#include "korv/model/dataref.h"
#include "korv/props.h"
#include "korv/props/objid.h"

namespace {
// Lets script code read, write and call members of COM objects by a dotted name. The three entry
// points share one route: sm_com_target_resolve fetches the leading segments as properties and
// leaves the last segment unevaluated, then the entry point binds that segment with member_find,
// fills an Args with convert_args and goes through invoke. Bindings, failed ones included, live in
// the node's member list until com_member_cache_free. Callers get 0 or -1, while the HRESULT
// travels separately through the recorded status. The COM_CALL carries data both ways, since its
// node field is read as the start and then reused for a node made on the way.
enum { LOCALE_SYSTEM = 1024 };

/* The node a COM call starts from. */
DISPATCH_NODE *start_node(OBJID_NODE *addressed)
{
    auto *head = static_cast<OBJ_HEADER *>(addressed->object);
    if (DISPATCH_NODE *n = com_node_of(head))
        return n;
    if (COM_OBJECT *o = com_object_of(head))
        return o->nodes;
    if (com_is_activex_widget(addressed)) {
        AX_SERVICE_CALL call{};
        call.owner = head;
        if (ax_service_call(AX_OP_FIRST_NODE, &call) == 0)
            return reinterpret_cast<DISPATCH_NODE *>(call.result);
    }
    return nullptr;
}

// Reduces a type description to the smaller set of types the argument conversion works with; 0
// means that the type cannot be expressed. Integers collapse to VT_I2 or VT_I4 and floats to
// VT_R8, so a VT_UI1 parameter becomes VT_I2 and a pointer to VT_INT becomes VT_I4 | VT_BYREF.
VARTYPE type_of(ITypeInfo *info, const TYPEDESC *t)
{
    switch (t->vt) {
    case VT_I2:
    case VT_I1:
    case VT_UI1:
    case VT_UI2: return VT_I2;
    case VT_I4:
    case VT_ERROR:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_HRESULT: return VT_I4;
    case VT_R4:
    case VT_R8: return VT_R8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_VOID: return t->vt;
    case VT_PTR: {
        // A pointer to a SAFEARRAY is treated as the array itself, without VT_BYREF.
        if (t->lptdesc->vt == VT_SAFEARRAY)
            return type_of(info, t->lptdesc);
        VARTYPE inner = type_of(info, t->lptdesc);
        // One level of indirection is the limit: for a pointer to a pointer to VT_I4 the inner
        // call gives VT_I4 | VT_BYREF, so the outer one answers 0. An inner 0 is passed on
        // unchanged and not turned into a bare VT_BYREF.
        return inner == 0 || (inner & VT_BYREF) ? 0 : static_cast<VARTYPE>(inner | VT_BYREF);
    }
    case VT_SAFEARRAY: {
        VARTYPE inner = type_of(info, t->lptdesc);
        return inner == 0 || (inner & VT_ARRAY) ? 0 : static_cast<VARTYPE>(inner | VT_ARRAY);
    }
    default: return 0;
    }
}

// The entry starts as unresolved: dispid -1, value type VT_USERDEFINED for "unknown", no
// parameters. The caller links it into a node, and com_member_cache_free later releases it
// together with its name copy.
MEMBER_ENTRY *entry_new(const char *name, int kind)
{
    auto *e = static_cast<MEMBER_ENTRY *>(sm_fmalloc(sizeof(MEMBER_ENTRY)));
    if (!e)
        return nullptr;
    std::memset(e, 0, sizeof *e);
    size_t n = std::strlen(name) + 1;
    e->name = static_cast<char *>(sm_fmalloc(n));
    if (!e->name) {
        sm_ffree(e);
        return nullptr;
    }
    std::memcpy(e->name, name, n);
    e->dispid = -1;
    e->kind = kind;
    e->value_type = VT_USERDEFINED;
    return e;
}

/* Fills the entry from a function description bound for the kind. */
void from_function(MEMBER_ENTRY *e, ITypeInfo *info, FUNCDESC *f, int kind)
{
    e->dispid = f->memid;
    int count = f->cParams;
    if (kind == MEMBER_GET) {
        if (count > 0) {
            // A getter in its raw form returns an HRESULT and delivers the value through a last
            // [retval] parameter, so the type comes from there. If the last parameter is not
            // [retval], the value type stays VT_USERDEFINED.
            const ELEMDESC &last = f->lprgelemdescParam[count - 1];
            if (last.paramdesc.wParamFlags & PARAMFLAG_FRETVAL)
                e->value_type = type_of(info, &last.tdesc);
        } else {
            e->value_type = type_of(info, &f->elemdescFunc.tdesc);
        }
    } else if (kind == MEMBER_PUT) {
        if (count > 0) {
            const ELEMDESC &last = f->lprgelemdescParam[count - 1];
            // The new value is normally the last parameter, after any index parameters. The first
            // one is used when the last is not marked [in].
            const ELEMDESC &pick = (last.paramdesc.wParamFlags & PARAMFLAG_FIN) ? last : f->lprgelemdescParam[0];
            e->value_type = type_of(info, &pick.tdesc);
        }
    } else {
        e->value_type = type_of(info, &f->elemdescFunc.tdesc);
        int kept = 0;
        // Parameters count up to the first [retval] one, which the script does not pass. For (in
        // a, out b, retval c) kept ends at 2.
        while (kept < count && !(f->lprgelemdescParam[kept].paramdesc.wParamFlags & PARAMFLAG_FRETVAL))
            ++kept;
        if (kept > 0) {
            e->params = static_cast<MEMBER_PARAM *>(sm_fmalloc(sizeof(MEMBER_PARAM) * static_cast<size_t>(kept)));
            // If the allocation fails the binding still works, with param_count 0: convert_args
            // then gets no declared types and copy_back treats the parameters as unknown.
            if (e->params) {
                for (int i = 0; i < kept; ++i) {
                    e->params[i].type = type_of(info, &f->lprgelemdescParam[i].tdesc);
                    e->params[i].flags = f->lprgelemdescParam[i].paramdesc.wParamFlags;
                }
                e->param_count = kept;
            }
        }
    }
}

/* The cached or new binding of a name for a kind; null with the status
 * when the name cannot be bound. */
MEMBER_ENTRY *member_find(DISPATCH_NODE *node, const char *name, int kind, HRESULT *status)
{
    for (MEMBER_ENTRY *e = node->members; e; e = e->next) {
        // An entry bound for one kind does not serve another, so a member both read and written
        // gets two entries, with kinds 1 and 2. Kinds 0 and -1 match whatever kind is asked for.
        if (std::strcmp(e->name, name) != 0 || !(e->kind <= 0 || e->kind == kind))
            continue;
        if (e->kind == -1) {
            *status = DISP_E_MEMBERNOTFOUND;
            return nullptr;
        }
        return e;
    }
    MEMBER_ENTRY *e = entry_new(name, kind);
    if (!e) {
        *status = E_OUTOFMEMORY;
        return nullptr;
    }
    // The entry is linked before it is bound, so a failed lookup is remembered too and the object
    // is not asked for the same name again.
    e->next = node->members;
    node->members = e;
    bool bound = false;
    if (node->binder) {
        wchar_t *wide = sm_com_to_wide(name, 0);
        ULONG hash = LHashValOfNameSys(SYS_WIN32, LOCALE_USER_DEFAULT, wide);
        // The invoke kind matters because a property's getter and setter share a name but have
        // separate descriptions.
        WORD flags = kind == MEMBER_GET ? INVOKE_PROPERTYGET : kind == MEMBER_PUT ? INVOKE_PROPERTYPUT : INVOKE_FUNC;
        ITypeInfo *info = nullptr;
        DESCKIND desc_kind = DESCKIND_NONE;
        BINDPTR bind{};
        // Bind can succeed without finding the name; it then reports DESCKIND_NONE, and the
        // GetIDsOfNames fallback gets its turn.
        if (SUCCEEDED(node->binder->Bind(wide, hash, flags, &info, &desc_kind, &bind)) && desc_kind != DESCKIND_NONE) {
            bound = true;
            switch (desc_kind) {
            case DESCKIND_FUNCDESC:
                from_function(e, info, bind.lpfuncdesc, kind);
                info->ReleaseFuncDesc(bind.lpfuncdesc);
                break;
            case DESCKIND_VARDESC:
                e->dispid = bind.lpvardesc->memid;
                e->value_type = type_of(info, &bind.lpvardesc->elemdescVar.tdesc);
                info->ReleaseVarDesc(bind.lpvardesc);
                break;
            case DESCKIND_TYPECOMP: bind.lptcomp->Release(); break;
            default: break;
            }
            if (info)
                info->Release();
            // With an inexpressible type the binding holds nothing specific to the kind, so it is
            // opened to gets, puts and calls alike.
            if (e->value_type == 0)
                e->kind = 0;
        }
    }
    // Without a binder, or for a name the type information lacks, the object itself is asked. That
    // yields a dispid but no types, so value_type stays VT_USERDEFINED and the entry serves kind
    // 0. If this fails as well, kind -1 stays as the remembered failure.
    if (!bound) {
        e->kind = -1;
        LPOLESTR names[1] = {sm_com_to_wide(name, 0)};
        DISPID id = -1;
        if (SUCCEEDED(node->dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM, &id))) {
            e->dispid = id;
            e->kind = 0;
        }
    }
    if (e->kind == -1) {
        *status = DISP_E_MEMBERNOTFOUND;
        return nullptr;
    }
    return e;
}

/* The converted arguments of one segment, freed with it. */
struct Args {
    std::vector<VARIANT> variants; /* DISPPARAMS order: last argument first */
    ComCells cells;                /* VT_BYREF data */
    ~Args()
    {
        for (VARIANT &v : variants)
            VariantClear(&v);
    }
};

/* Converts the segment's arguments for the entry: S_OK or a status. */
HRESULT convert_args(const COM_SEGMENT &seg, const MEMBER_ENTRY *e, Args &out, size_t reserve_front)
{
    size_t count = seg.args.size();
    try {
        out.variants.resize(reserve_front + count);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // All variants are initialised before the first conversion, so that ~Args can clear them after
    // a failure halfway.
    for (VARIANT &v : out.variants)
        VariantInit(&v);
    for (size_t n = 0; n < count; ++n) {
        const COM_ARG &arg = seg.args[n];
        const MEMBER_PARAM *param = e && n < static_cast<size_t>(e->param_count) ? &e->params[n] : nullptr;
        // Script order is reversed here. With reserve_front 1 and three arguments there are four
        // variants: argument 0 goes to index 3, argument 2 to index 1, and index 0 stays free.
        VARIANT &v = out.variants[reserve_front + count - 1 - n];
        int rc = sm_com_arg_variant(arg.present ? &arg.value : nullptr, param, &v, out.cells);
        if (rc != 0)
            return rc == SM_MALLOC_MSG ? E_OUTOFMEMORY : E_INVALIDARG;
    }
    return S_OK;
}

// Calls the object and records the outcome, so callers need not set the status again when this
// fails.
HRESULT invoke(DISPATCH_NODE *node, DISPID id, WORD flags, DISPPARAMS *params, VARIANT *result)
{
    EXCEPINFO info{};
    UINT arg_error = 0;
    HRESULT hr;
    try {
        hr = node->dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM, flags, params, result, &info, &arg_error);
    } catch (...) {
        hr = DISP_E_EXCEPTION;
    }
    // The report also runs on success, because it frees the strings in info and records S_OK over
    // an earlier status.
    if (FAILED(hr))
        sm_com_exception_report(hr, &info);
    else
        sm_com_exception_report(S_OK, &info);
    return hr;
}

/* After a method call: every argument given as a reference (only the
 * [out] ones when the parameters are known) receives its VARIANT. */
void copy_back(const COM_SEGMENT &seg, const MEMBER_ENTRY *e, Args &args)
{
    size_t count = seg.args.size();
    for (size_t n = 0; n < count; ++n) {
        const COM_ARG &arg = seg.args[n];
        if (!arg.present || !(arg.value.type & QV_REF))
            continue;
        // Arguments beyond the declared parameters are skipped once the parameters are known.
        // Without parameter information each reference argument is a candidate.
        if (e->params && !(n < static_cast<size_t>(e->param_count) && (e->params[n].flags & PARAMFLAG_FOUT)))
            continue;
        // The same reversal as in convert_args with reserve_front 0, so this fits method calls but
        // not the layout of a put.
        VARIANT &v = args.variants[count - 1 - n];
        if (!(V_VT(&v) & VT_BYREF))
            continue;
        DATA_REF ref{};
        if (dataref_from_parsed(arg.value.v.ref, &ref, 0, DR_WRITE))
            sm_com_variant_to_field(V_VT(&v), &V_BYREF(&v), &ref);
        dataref_release(&ref, 0);
    }
}

/* Property get of a parsed segment: S_OK with the text, or the status
 * (already recorded). made tells whether a sub-object node was made. */
HRESULT get_segment(DISPATCH_NODE *node, const COM_SEGMENT &seg, char **text, bool *made)
{
    *text = nullptr;
    if (!node->dispatch) {
        sm_com_status_set(E_NOINTERFACE);
        return E_NOINTERFACE;
    }
    HRESULT hr = S_OK;
    MEMBER_ENTRY *e = member_find(node, seg.name, MEMBER_GET, &hr);
    if (!e) {
        sm_com_status_set(hr);
        return hr;
    }
    Args args;
    // No entry is passed because from_function records parameter types for methods only.
    hr = convert_args(seg, nullptr, args, 0);
    if (FAILED(hr)) {
        sm_com_status_set(hr);
        return hr;
    }
    DISPPARAMS params{args.variants.empty() ? nullptr : args.variants.data(), nullptr,
                      static_cast<UINT>(args.variants.size()), 0};
    VARIANT result;
    VariantInit(&result);
    hr = invoke(node, e->dispid, DISPATCH_PROPERTYGET, &params, &result);
    if (SUCCEEDED(hr)) {
        hr = sm_com_result_text(&result, node->owner, text, made);
        if (FAILED(hr))
            sm_com_status_set(hr);
    }
    VariantClear(&result);
    return hr;
}

/* Walks the path of the call to its last segment: the node that segment
 * applies to, or null (status recorded). A node made on the way is left in
 * call->node. */
DISPATCH_NODE *sm_com_target_resolve(COM_CALL *call, COM_SEGMENT &seg)
{
    DISPATCH_NODE *node = start_node(call->node);
    if (!node) {
        sm_com_status_set(E_NOINTERFACE);
        return nullptr;
    }
    // Cleared after start_node has read it, since from here on the field reports a temporary node
    // to the caller.
    call->node = nullptr;
    const char *p = call->name;
    OBJID_NODE *temporary = nullptr;
    auto drop = [&]() {
        if (temporary)
            sm_obj_delete_id(temporary->id);
        temporary = nullptr;
    };
    for (;;) {
        int rc = com_segment_parse(&p, call->args, seg);
        if (rc != 0) {
            // A status that is already recorded is kept, being more specific than this general
            // one.
            if (rc == -1 && sm_com_result() == 0)
                sm_com_status_set(STG_E_INVALIDPARAMETER);
            drop();
            return nullptr;
        }
        if (*p != '.')
            break;
        ++p;
        char *text = nullptr;
        bool made = false;
        HRESULT hr = get_segment(node, seg, &text, &made);
        com_segment_free(seg);
        // The previous temporary node can go only now, as the get just done was made on it. A node
        // that existed before the walk is not tracked and so survives.
        drop();
        if (FAILED(hr))
            return nullptr;
        // A sub-object comes back as its id in text form. The kind is checked as well, since the
        // id space also holds other objects.
        OBJID_NODE *next = text && *text ? sm_prop_objid_lookup(PROP_SPACE_API, std::atoi(text)) : nullptr;
        if (!next || next->kind != OBJ_KIND_DISPATCH || !com_node_of(static_cast<OBJ_HEADER *>(next->object))) {
            sm_com_status_set(E_NOINTERFACE);
            return nullptr;
        }
        node = com_node_of(static_cast<OBJ_HEADER *>(next->object));
        if (made)
            temporary = next;
    }
    call->node = temporary;
    return node;
}

/* The value of a put: an object for "@obj(id)", else the text. */
HRESULT put_value(const char *text, QPL_VALUE &value, PARSED_REF &object)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (std::strncmp(p, "@obj(", 5) != 0) {
        value.type = QV_STRING;
        value.v.text = const_cast<char *>(text);
        return S_OK;
    }
    p += 5;
    QPL_VALUE id{};
    int64_t n = 0;
    int rc = sm_com_arg_eval(&p, &id);
    // The id must be a positive 32-bit number. "@obj(12)" gives object 12, while "@obj(0)" and
    // "@obj(12) x" end in E_INVALIDARG.
    bool ok = rc == 0 && com_value_int(id, &n) == 0 && n >= 1 && n <= INT32_MAX;
    calc_value_free(&id);
    if (!ok || *p != ')')
        return E_INVALIDARG;
    ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p)
        return E_INVALIDARG;
    object = PARSED_REF{};
    object.object_id = static_cast<int32_t>(n);
    value.type = QV_OBJECT;
    value.v.ref = &object;
    return S_OK;
}
} // namespace

int com_member_get(COM_CALL *call)
{
    call->value = nullptr;
    COM_SEGMENT seg;
    DISPATCH_NODE *node = sm_com_target_resolve(call, seg);
    if (!node)
        return -1;
    char *text = nullptr;
    HRESULT hr = get_segment(node, seg, &text, nullptr);
    com_segment_free(seg);
    if (FAILED(hr))
        return -1;
    call->value = text;
    return 0;
}

int com_member_put(COM_CALL *call)
{
    COM_SEGMENT seg;
    DISPATCH_NODE *node = sm_com_target_resolve(call, seg);
    if (!node)
        return -1;
    HRESULT hr = S_OK;
    MEMBER_ENTRY *e = node->dispatch ? member_find(node, seg.name, MEMBER_PUT, &hr) : nullptr;
    // A null entry comes with a failing hr, either from member_find or from here, so the steps
    // below can test hr and e is valid once the failure exit is passed.
    if (!node->dispatch)
        hr = E_NOINTERFACE;
    Args args;
    QPL_VALUE value{};
    PARSED_REF object{};
    if (e)
        hr = convert_args(seg, nullptr, args, 1);
    if (e && SUCCEEDED(hr))
        hr = put_value(call->value ? call->value : "", value, object);
    if (e && SUCCEEDED(hr)) {
        // An unknown type is sent as a string, leaving the conversion to the object.
        VARTYPE type = e->value_type == VT_USERDEFINED ? static_cast<VARTYPE>(VT_BSTR) : e->value_type;
        MEMBER_PARAM in{type, PARAMFLAG_FIN};
        int rc = sm_com_arg_variant(&value, &in, &args.variants[0], args.cells);
        if (rc != 0)
            hr = rc == SM_MALLOC_MSG ? E_OUTOFMEMORY : E_INVALIDARG;
    }
    com_segment_free(seg);
    if (FAILED(hr)) {
        sm_com_status_set(hr);
        return -1;
    }
    // COM expects the new value of a put as a named argument with this id, and named arguments
    // come first in the array. Setting Item(1, 2) to v therefore passes v, 2, 1 with one name.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.variants.data(), &named, static_cast<UINT>(args.variants.size()), 1};
    hr = invoke(node, e->dispid, DISPATCH_PROPERTYPUT, &params, nullptr);
    return FAILED(hr) ? -1 : 0;
}

int com_member_call(COM_CALL *call)
{
    call->value = nullptr;
    if (!call->name || !*call->name) {
        sm_com_status_set(STG_E_INVALIDPARAMETER);
        return -1;
    }
    COM_SEGMENT seg;
    DISPATCH_NODE *node = sm_com_target_resolve(call, seg);
    if (!node)
        return -1;
    HRESULT hr = S_OK;
    MEMBER_ENTRY *e = node->dispatch ? member_find(node, seg.name, MEMBER_METHOD, &hr) : nullptr;
    if (!node->dispatch)
        hr = E_NOINTERFACE;
    Args args;
    if (e)
        hr = convert_args(seg, e, args, 0);
    if (FAILED(hr)) {
        com_segment_free(seg);
        sm_com_status_set(hr);
        return -1;
    }
    DISPPARAMS params{args.variants.empty() ? nullptr : args.variants.data(), nullptr,
                      static_cast<UINT>(args.variants.size()), 0};
    VARIANT result;
    VariantInit(&result);
    hr = invoke(node, e->dispid, DISPATCH_METHOD, &params, &result);
    // Must come before the segment is freed, because the targets to write to are found through its
    // arguments.
    if (SUCCEEDED(hr))
        copy_back(seg, e, args);
    com_segment_free(seg);
    char *text = nullptr;
    if (SUCCEEDED(hr)) {
        // The method has already run at this point, so a -1 from here on means that its result
        // could not be turned into text, not that the call was not made.
        hr = sm_com_result_text(&result, node->owner, &text, nullptr);
        if (FAILED(hr))
            sm_com_status_set(hr);
    }
    VariantClear(&result);
    if (FAILED(hr))
        return -1;
    call->value = text;
    return 0;
}

// Leaves the list empty but usable: a later member_find simply binds again.
void com_member_cache_free(DISPATCH_NODE *node)
{
    while (MEMBER_ENTRY *e = node->members) {
        node->members = e->next;
        sm_ffree(e->params);
        sm_ffree(e->name);
        sm_ffree(e);
    }
}

void sm_com_exception_report(HRESULT status, EXCEPINFO *info)
{
    if (status == DISP_E_EXCEPTION && info) {
        // An object may postpone filling in the details. This has to run before scode and the
        // description are read.
        if (info->pfnDeferredFillIn)
            info->pfnDeferredFillIn(info);
        HRESULT code = info->scode ? info->scode : status;
        std::string message;
        if (info->bstrDescription) {
            const char *narrow = sm_com_to_narrow(info->bstrDescription, 0);
            message = narrow ? narrow : "";
        }
        // A null message tells "no description" apart from an empty one.
        sm_com_status_report(code, info->bstrDescription ? message.c_str() : nullptr);
    } else {
        sm_com_status_set(status);
    }
    // The caller of Invoke owns these strings. Resetting the record afterwards keeps a second
    // report of it from freeing them again.
    if (info) {
        SysFreeString(info->bstrSource);
        SysFreeString(info->bstrDescription);
        SysFreeString(info->bstrHelpFile);
        *info = EXCEPINFO{};
    }
}
