/*
 * comevents.cpp - events of COM objects: the default source interface
 * found through the class information, one table entry per event, a sink
 * advised on the object's connection point, and each event with a handler
 * turned into a call text with back-quoted arguments.
 */
#include "comevents.h"

#include <cstring>
#include <string>

#include "comvariant.h"
#include "korv/foundation/smmem.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"

/* The sink the object calls: IDispatch whose Invoke runs handlers. Its
   owner is the head of a COM object (kind 14) or of an ActiveX container
   (kind 2), null once the owner is gone. */
struct EVENT_SINK : public IDispatch {
    // The sink keeps a pointer to the owner's IID, not a copy, so it reads it only while owner is
    // set. The count starts at 0; whoever creates the sink must add the first reference, as advise
    // does.
    EVENT_SINK(OBJ_HEADER *owner, const IID *event_iid) : owner(owner), event_iid(event_iid) {}
    virtual ~EVENT_SINK() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = nullptr;
        // IUnknown is answered before the owner is looked at, so the sink keeps its identity after
        // the owner is gone.
        if (IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        // For a widget, requests for other interfaces are left to the ActiveX service, which gets
        // the place for the pointer and answers through result.
        if (owner && owner->obj_kind == OBJ_KIND_WIDGET) {
            AX_SERVICE_CALL call{};
            call.iid = &iid;
            call.out = out;
            call.owner = owner;
            ax_service_call(AX_OP_SINK_QUERY, &call);
            return static_cast<HRESULT>(call.result);
        }
        /* IDispatch too: the marshaler that carries the sink to a server
           in another process asks it for IDispatch. */
        if (IsEqualIID(iid, IID_IDispatch) || (owner && IsEqualIID(iid, *event_iid))) {
            *out = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is copied because the member no longer exists after the delete.
        ULONG n = --count;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override
    {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *, EXCEPINFO *,
                                     UINT *) override
    {
        // Only method calls count as events; a pure property access is refused.
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        if (owner && owner->obj_kind == OBJ_KIND_WIDGET) {
            AX_SERVICE_CALL call{};
            call.dispid = id;
            call.params = params;
            call.owner = owner;
            call.result = S_OK;
            ax_service_call(AX_OP_EVENT, &call);
            return static_cast<HRESULT>(call.result);
        }
        // An event that finds no COM object, or one already being destroyed, is accepted and
        // dropped, so its source sees no error.
        COM_OBJECT *o = com_object_of(owner);
        if (!o || o->state == COM_DESTROYING)
            return S_OK;
        const char *handler = nullptr;
        for (int i = 0; i < o->event_count; ++i)
            if (o->events[i].dispid == id) {
                handler = o->events[i].handler;
                break;
            }
        if (!handler || !*handler)
            return S_OK;
        /* The handler may change the table: it runs on a copy of its name. */
        std::string name(handler);
        if (o->control)
            o->control->FreezeEvents(TRUE);
        HRESULT hr = sm_com_event_fire(o->nodes, name.c_str(), params);
        if (o->control)
            o->control->FreezeEvents(FALSE);
        return hr;
    }

    ULONG count = 0;      /* references */
    OBJ_HEADER *owner;    /* null once the owner is gone */
    const IID *event_iid; /* the owner's */
};

namespace {
char *copy_text(const char *text)
{
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(sm_fmalloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

/* The default source interface's type information and attributes. */
HRESULT event_source(IUnknown *object, ITypeInfo **source, TYPEATTR **attributes)
{
    *source = nullptr;
    *attributes = nullptr;
    IProvideClassInfo *provider = nullptr;
    HRESULT hr = object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void **>(&provider));
    if (FAILED(hr))
        return hr;
    ITypeInfo *coclass = nullptr;
    hr = provider->GetClassInfo(&coclass);
    provider->Release();
    if (FAILED(hr))
        return hr;
    TYPEATTR *attr = nullptr;
    hr = coclass->GetTypeAttr(&attr);
    if (FAILED(hr)) {
        coclass->Release();
        return hr;
    }
    int implemented = attr->cImplTypes;
    coclass->ReleaseTypeAttr(attr);
    // This stays the answer when no implemented interface carries both flags.
    hr = E_NOINTERFACE;
    for (int i = 0; i < implemented; ++i) {
        INT flags = 0;
        if (FAILED(coclass->GetImplTypeFlags(i, &flags)))
            continue;
        // With FDEFAULT 1 and FSOURCE 2, wanted is 3: an interface that is a source but not the
        // default has 2 and is passed over.
        const INT wanted = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
        if ((flags & wanted) != wanted)
            continue;
        HREFTYPE ref = 0;
        hr = coclass->GetRefTypeOfImplType(i, &ref);
        if (SUCCEEDED(hr))
            hr = coclass->GetRefTypeInfo(ref, source);
        break;
    }
    coclass->Release();
    if (FAILED(hr))
        return hr;
    // On success the caller owns both results and must hand the attributes back through source
    // before it releases source, as com_events_connect does.
    hr = (*source)->GetTypeAttr(attributes);
    if (FAILED(hr)) {
        (*source)->Release();
        *source = nullptr;
    }
    return hr;
}

HRESULT table_build(ITypeInfo *source, const TYPEATTR *attributes, EVENT_ENTRY **table, int *count)
{
    int n = attributes->cFuncs;
    *table = nullptr;
    *count = 0;
    if (n == 0)
        return S_OK;
    auto *entries = static_cast<EVENT_ENTRY *>(sm_fmalloc(sizeof(EVENT_ENTRY) * static_cast<size_t>(n)));
    if (!entries)
        return E_OUTOFMEMORY;
    // The zeroing matters for entries that cannot be read: they keep their place with a null name,
    // which sm_com_event_handler_set skips. It also starts each event without a handler.
    std::memset(entries, 0, sizeof(EVENT_ENTRY) * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        FUNCDESC *f = nullptr;
        if (FAILED(source->GetFuncDesc(i, &f)))
            continue;
        MEMBERID id = f->memid;
        source->ReleaseFuncDesc(f);
        entries[i].dispid = id;
        BSTR name = nullptr;
        UINT got = 0;
        if (SUCCEEDED(source->GetNames(id, &name, 1, &got)) && got == 1 && name) {
            const char *narrow = sm_com_to_narrow(name, 0);
            entries[i].name = narrow ? copy_text(narrow) : nullptr;
        }
        SysFreeString(name);
    }
    *table = entries;
    *count = n;
    return S_OK;
}

HRESULT advise(IUnknown *object, OBJ_HEADER *owner, const IID *iid, EVENT_SINK **sink, DWORD *cookie)
{
    // An existing sink is used again. A new one gets the reference held by *sink, which
    // com_sink_drop gives back; if the connection fails, the sink stays there for the caller to
    // drop.
    if (!*sink) {
        *sink = new (std::nothrow) EVENT_SINK(owner, iid);
        if (!*sink)
            return E_OUTOFMEMORY;
        (*sink)->AddRef();
    }
    IConnectionPointContainer *container = nullptr;
    HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container));
    if (FAILED(hr))
        return hr;
    IConnectionPoint *point = nullptr;
    hr = container->FindConnectionPoint(*iid, &point);
    if (SUCCEEDED(hr)) {
        hr = point->Advise(static_cast<IDispatch *>(*sink), cookie);
        // A cookie of 0 means no connection, which is what sm_com_events_disconnect tests.
        if (FAILED(hr))
            *cookie = 0;
        point->Release();
    }
    container->Release();
    return hr;
}
} // namespace

HRESULT com_events_connect(IUnknown *object, OBJ_HEADER *owner, IID *iid, EVENT_ENTRY **table, int *count,
                           EVENT_SINK **sink, DWORD *cookie)
{
    ITypeInfo *source = nullptr;
    TYPEATTR *attributes = nullptr;
    HRESULT hr = event_source(object, &source, &attributes);
    if (FAILED(hr))
        return hr;
    hr = table_build(source, attributes, table, count);
    // The IID must be set before advise, which finds the connection point by it and lets the sink
    // point at it. The storage behind iid therefore has to last as long as the sink has an owner.
    if (SUCCEEDED(hr))
        *iid = attributes->guid;
    source->ReleaseTypeAttr(attributes);
    source->Release();
    if (FAILED(hr))
        return hr;
    // A failure here leaves the table filled, so it still has to be freed with
    // sm_com_event_table_free.
    return advise(object, owner, iid, sink, cookie);
}

HRESULT sm_com_events_connect(COM_OBJECT *o)
{
    return com_events_connect(o->object, &o->head.header, &o->event_iid, &o->events, &o->event_count, &o->sink,
                              &o->cookie);
}

void sm_com_events_disconnect(IUnknown *object, DWORD *cookie, const IID *iid)
{
    // The cookie is cleared even if the object does not give its connection point, so a second
    // call does nothing. The sink itself is kept until com_sink_drop.
    if (!*cookie)
        return;
    IConnectionPointContainer *container = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container)))) {
        IConnectionPoint *point = nullptr;
        if (SUCCEEDED(container->FindConnectionPoint(*iid, &point))) {
            point->Unadvise(*cookie);
            point->Release();
        }
        container->Release();
    }
    *cookie = 0;
}

HRESULT sm_com_event_handler_set(EVENT_ENTRY *table, int count, const char *event, const char *handler)
{
    if (!table || count == 0)
        return E_NOINTERFACE;
    for (int i = 0; i < count; ++i) {
        if (!table[i].name || lstrcmpiA(table[i].name, event ? event : "") != 0)
            continue;
        // The old handler is freed first, so handler must not point at this entry's own text, and
        // when the copy fails the event is left without one. An empty or null handler removes the
        // entry's handler.
        sm_ffree(table[i].handler);
        table[i].handler = handler && *handler ? copy_text(handler) : nullptr;
        if (handler && *handler && !table[i].handler)
            return E_OUTOFMEMORY;
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT sm_com_event_fire(DISPATCH_NODE *first, const char *handler, DISPPARAMS *params)
{
    FNC_ENTRY *entry = installed_func_lookup(CT_CONTROL, handler);
    if (!entry)
        return E_OUTOFMEMORY;
    bool is_c = entry->kind == 0 && entry->func;
    std::string text;
    try {
        text = handler;
        UINT n = params ? params->cArgs : 0;
        // DISPPARAMS holds the arguments last to first, so counting down restores their order: for
        // the arguments 3 and "a", rgvarg[1] is 3 and rgvarg[0] is "a", and handler "f" gives "f
        // `3` `a`".
        for (UINT i = n; i-- > 0;) {
            VARIANT copy;
            VariantInit(&copy);
            HRESULT hr;
            char *value = nullptr;
            // The inner try turns an exception into a result code, so that VariantClear runs on
            // every path before the function can return.
            try {
                hr = VariantCopy(&copy, &params->rgvarg[i]);
                if (SUCCEEDED(hr))
                    hr = sm_com_result_text(&copy, first ? first->owner : nullptr, &value, nullptr);
            } catch (...) {
                hr = DISP_E_EXCEPTION;
            }
            VariantClear(&copy);
            if (FAILED(hr))
                return hr;
            text += " `";
            text += value ? value : "";
            text += "`";
        }
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    // installed_func_call takes a char *, so the call text goes into a writable block, freed once
    // the handler has returned.
    char *block = copy_text(text.c_str());
    if (!block)
        return E_OUTOFMEMORY;
    if (is_c) {
        FNC_ENTRY *row = installed_func_lookup(CT_CONTROL, block);
        if (row)
            installed_func_call(CT_CONTROL, row, 0, block);
    } else {
        sm_qplcall(block);
    }
    sm_ffree(block);
    // What the handler itself answers is not passed on to the source of the event.
    return S_OK;
}

void sm_com_event_table_free(EVENT_ENTRY **table, int *count)
{
    // The strings of each entry go before the block that holds their pointers. Table and count are
    // reset together, since the table is walked by its count elsewhere.
    if (*table)
        for (int i = 0; i < *count; ++i) {
            sm_ffree((*table)[i].name);
            sm_ffree((*table)[i].handler);
        }
    sm_ffree(*table);
    *table = nullptr;
    *count = 0;
}

void sm_com_sink_release(COM_OBJECT *o) { com_sink_drop(&o->sink); }

void com_sink_drop(EVENT_SINK **sink)
{
    // The object may hold references of its own, so the sink can live on after this. Clearing
    // owner before the release means a late call no longer reaches it, and Release gives back only
    // the reference taken in advise.
    if (!*sink)
        return;
    (*sink)->owner = nullptr;
    (*sink)->Release();
    *sink = nullptr;
}

HRESULT com_sink_query(EVENT_SINK *sink, REFIID, void **out)
{
    // The interface asked for is not compared, so the caller must have decided beforehand that
    // IDispatch fits the request. The added reference belongs to the receiver of the pointer.
    sink->AddRef();
    *out = static_cast<IDispatch *>(sink);
    return S_OK;
}
