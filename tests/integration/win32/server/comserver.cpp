/*
 * comserver.cpp - a small out-of-process automation server for the COM
 * tests: one class whose dispinterface answers names, echoes the VARIANT
 * type of an argument, and fires events with a text and an object to every
 * advised sink. Its type information is built in memory at start; the
 * process ends when the last object is released.
 *
 *   korv_com_server.exe -Embedding   (started by COM)
 *
 * Members (dispids): Name (1, get/put), TypeOf(v) (2, the VARTYPE of v),
 * Fire(text) (3, fires Said(text, this) then Counted(n)), Pid (4),
 * Echo(v) (5, v back), Self (6, itself), Null (7, a null value),
 * Upper([in, out] v) (8, the text in v upper-cased in place),
 * Bounds(v) (9, "lower:count" of the array in v).
 * Events: Said(BSTR, IDispatch*) (1), Counted(long) (2).
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "comserver_ids.h"

namespace {
// build_types fills these three with one reference each, and WinMain releases them after the
// message loop.
ITypeInfo *server_info = nullptr;  /* the dispinterface */
ITypeInfo *events_info = nullptr;  /* the source dispinterface */
ITypeInfo *class_info = nullptr;   /* the coclass */
LONG objects = 0;                  /* live objects; the process ends at 0 */
LONG ever = 0;                     /* an object was made */
// Set first thing in WinMain, before an object can exist, since object_gone posts to this thread.
DWORD main_thread = 0;

enum { ID_NAME = 1, ID_TYPEOF = 2, ID_FIRE = 3, ID_PID = 4, ID_ECHO = 5, ID_SELF = 6, ID_NULL = 7, ID_UPPER = 8, ID_BOUNDS = 9 };
/* A parameter type that stands for [in, out] VARIANT*. */
constexpr VARTYPE INOUT_VARIANT = 0x7fff;
enum { EV_SAID = 1, EV_COUNTED = 2 };

// Called from the destructor of Server. WM_QUIT makes GetMessageA in WinMain return 0, which ends
// the loop and then the process.
void object_gone()
{
    if (InterlockedDecrement(&objects) == 0)
        PostThreadMessageA(main_thread, WM_QUIT, 0, 0);
}

// Describes one dispinterface member to the type library. The names start with the member's own
// name, followed by those of its parameters; a property put leaves its value parameter unnamed, as
// SetFuncAndParamNames expects.
HRESULT add_func(ICreateTypeInfo *info, UINT index, MEMBERID id, INVOKEKIND kind, VARTYPE result,
                 std::vector<VARTYPE> params, std::vector<const wchar_t *> names)
{
    std::vector<ELEMDESC> elems(params.size());
    // The pointer types below refer to this descriptor, so it has to outlive the loop that fills
    // the elements.
    static TYPEDESC variant{{nullptr}, VT_VARIANT};
    for (size_t i = 0; i < params.size(); ++i) {
        elems[i].paramdesc.wParamFlags = PARAMFLAG_FIN;
        // The marker is no real VARTYPE. It becomes a pointer to VARIANT with both direction
        // flags, so that a changed value is marshaled back to the caller.
        if (params[i] == INOUT_VARIANT) {
            elems[i].tdesc.vt = VT_PTR;
            elems[i].tdesc.lptdesc = &variant;
            elems[i].paramdesc.wParamFlags = PARAMFLAG_FIN | PARAMFLAG_FOUT;
        } else {
            elems[i].tdesc.vt = params[i];
        }
    }
    FUNCDESC f{};
    f.memid = id;
    f.funckind = FUNC_DISPATCH;
    f.invkind = kind;
    f.callconv = CC_STDCALL;
    f.cParams = static_cast<SHORT>(params.size());
    // A member without parameters, such as Pid, passes a null array along with a count of 0.
    f.lprgelemdescParam = elems.empty() ? nullptr : elems.data();
    f.elemdescFunc.tdesc.vt = result;
    HRESULT hr = info->AddFuncDesc(index, &f);
    if (SUCCEEDED(hr))
        hr = info->SetFuncAndParamNames(index, const_cast<LPOLESTR *>(names.data()), static_cast<UINT>(names.size()));
    return hr;
}

/* The type library's file beside this program, and one for this process
 * that replaces it once written. */
std::wstring library_path(bool own)
{
    // For process 4321 in C:\t the own path is C:\t\korvtest-4321.tlb and the shared one
    // C:\t\korvtest.tlb. Writing under a name of its own keeps servers that start together from
    // writing into the same file.
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    p = p.substr(0, p.find_last_of(L"\\/") + 1) + L"korvtest";
    if (own)
        p += L"-" + std::to_wstring(GetCurrentProcessId());
    return p + L".tlb";
}

/* Written and registered: the marshalers of the event interface find
 * its description through the registry. */
void library_register()
{
    // If the shared file can't be replaced, for example because another process holds it open,
    // this process's copy is deleted and the shared file already there is registered instead.
    std::wstring own = library_path(true), shared = library_path(false);
    if (!MoveFileExW(own.c_str(), shared.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(own.c_str());
    ITypeLib *lib = nullptr;
    // REGKIND_NONE loads the library without registering it; the explicit RegisterTypeLib call
    // then records the shared path.
    if (SUCCEEDED(LoadTypeLibEx(shared.c_str(), REGKIND_NONE, &lib))) {
        RegisterTypeLib(lib, const_cast<LPOLESTR>(shared.c_str()), nullptr);
        lib->Release();
    }
}

// Builds the two dispinterfaces first and the coclass last, because the coclass refers to both.
// Each stage runs only if hr is still a success, and the interface pointers start as null so that
// the common release code below works after a failure at any stage.
HRESULT build_types()
{
    ICreateTypeLib2 *lib = nullptr;
    std::wstring own = library_path(true);
    HRESULT hr = CreateTypeLib2(SYS_WIN32, own.c_str(), &lib);
    if (FAILED(hr))
        return hr;
    lib->SetGuid(LIBID_KorvTest);
    lib->SetName(const_cast<LPOLESTR>(L"KorvTest"));
    lib->SetVersion(1, 0);
    ITypeLib *stdole = nullptr;
    ITypeInfo *dispatch = nullptr;
    // The standard OLE library supplies the description of IDispatch, which both dispinterfaces
    // name as their base.
    hr = LoadTypeLib(L"stdole2.tlb", &stdole);
    if (SUCCEEDED(hr))
        hr = stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);
    ICreateTypeInfo *server = nullptr, *events = nullptr, *coclass = nullptr;
    HREFTYPE ref = 0;
    if (SUCCEEDED(hr))
        hr = lib->CreateTypeInfo(const_cast<LPOLESTR>(L"ITestServer"), TKIND_DISPATCH, &server);
    if (SUCCEEDED(hr)) {
        server->SetGuid(IID_ITestServer);
        // A type from another library can't be used directly: AddRefTypeInfo turns it into a
        // reference handle valid in this type, and AddImplType takes that handle.
        server->AddRefTypeInfo(dispatch, &ref);
        server->AddImplType(0, ref);
        // The index is the position in the type and grows with each member, whereas the dispid
        // identifies the member. The get and put of Name are therefore two entries, 0 and 1,
        // sharing dispid 1.
        UINT i = 0;
        add_func(server, i++, ID_NAME, INVOKE_PROPERTYGET, VT_BSTR, {}, {L"Name"});
        add_func(server, i++, ID_NAME, INVOKE_PROPERTYPUT, VT_VOID, {VT_BSTR}, {L"Name"});
        add_func(server, i++, ID_TYPEOF, INVOKE_FUNC, VT_I4, {VT_VARIANT}, {L"TypeOf", L"v"});
        add_func(server, i++, ID_FIRE, INVOKE_FUNC, VT_VOID, {VT_BSTR}, {L"Fire", L"text"});
        add_func(server, i++, ID_PID, INVOKE_PROPERTYGET, VT_I4, {}, {L"Pid"});
        add_func(server, i++, ID_ECHO, INVOKE_FUNC, VT_VARIANT, {VT_VARIANT}, {L"Echo", L"v"});
        add_func(server, i++, ID_SELF, INVOKE_PROPERTYGET, VT_DISPATCH, {}, {L"Self"});
        add_func(server, i++, ID_NULL, INVOKE_PROPERTYGET, VT_VARIANT, {}, {L"Null"});
        add_func(server, i++, ID_UPPER, INVOKE_FUNC, VT_VOID, {INOUT_VARIANT}, {L"Upper", L"v"});
        add_func(server, i++, ID_BOUNDS, INVOKE_FUNC, VT_BSTR, {VT_VARIANT}, {L"Bounds", L"v"});
        // LayOut completes the type; it has to follow the last added member and come before the
        // type is used by the coclass.
        hr = server->LayOut();
    }
    if (SUCCEEDED(hr))
        hr = lib->CreateTypeInfo(const_cast<LPOLESTR>(L"ITestEvents"), TKIND_DISPATCH, &events);
    if (SUCCEEDED(hr)) {
        events->SetGuid(IID_ITestEvents);
        events->AddRefTypeInfo(dispatch, &ref);
        events->AddImplType(0, ref);
        add_func(events, 0, EV_SAID, INVOKE_FUNC, VT_VOID, {VT_BSTR, VT_DISPATCH}, {L"Said", L"text", L"from"});
        add_func(events, 1, EV_COUNTED, INVOKE_FUNC, VT_VOID, {VT_I4}, {L"Counted", L"n"});
        hr = events->LayOut();
    }
    if (SUCCEEDED(hr))
        hr = lib->CreateTypeInfo(const_cast<LPOLESTR>(L"TestServer"), TKIND_COCLASS, &coclass);
    if (SUCCEEDED(hr)) {
        coclass->SetGuid(CLSID_TestServer);
        ITypeInfo *s = nullptr, *e = nullptr;
        // The creation interfaces can't be handed to clients, so the readable ITypeInfo of each
        // type is fetched. These references pass to server_info and events_info below and aren't
        // released here.
        server->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&s));
        events->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&e));
        coclass->AddRefTypeInfo(s, &ref);
        coclass->AddImplType(0, ref);
        coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
        coclass->AddRefTypeInfo(e, &ref);
        coclass->AddImplType(1, ref);
        // The source flag marks this interface as one the object calls rather than implements; a
        // client looking for the default events searches for this pair of flags.
        coclass->SetImplTypeFlags(1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
        hr = coclass->LayOut();
        server_info = s;
        events_info = e;
        coclass->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&class_info));
    }
    if (server)
        server->Release();
    if (events)
        events->Release();
    if (coclass)
        coclass->Release();
    if (dispatch)
        dispatch->Release();
    if (stdole)
        stdole->Release();
    // A failed save is not an error of build_types: the type information in memory is still
    // usable, and just the registration is skipped.
    bool saved = SUCCEEDED(hr) && SUCCEEDED(lib->SaveAllChanges());
    // Released before library_register, which renames the file this library was written to.
    lib->Release();
    if (saved)
        library_register();
    return hr;
}

class Server;

/* The one connection point of the events. */
class Point : public IConnectionPoint {
  public:
    // The owner is stored as a plain pointer without a reference. The point is a member of the
    // Server, so it can't outlive it, and a counted reference would keep the Server alive forever.
    explicit Point(Server *owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *iid) override
    {
        *iid = IID_ITestEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **out) override;
    // Keeps the reference that QueryInterface returned until Unadvise or release_sinks. The cookie
    // is the slot's index plus one, which leaves 0 as an invalid cookie: the first sink gets 1 and
    // sits in slot 0.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown *sink, DWORD *cookie) override
    {
        IDispatch *d = nullptr;
        if (FAILED(sink->QueryInterface(IID_ITestEvents, reinterpret_cast<void **>(&d))))
            return CONNECT_E_CANNOTCONNECT;
        sinks.push_back(d);
        *cookie = static_cast<DWORD>(sinks.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        // Rejects zero, a cookie beyond the last slot, and one whose sink has already been
        // released.
        if (cookie == 0 || cookie > sinks.size() || !sinks[cookie - 1])
            return CONNECT_E_NOCONNECTION;
        sinks[cookie - 1]->Release();
        // The slot is emptied, not erased, so the other sinks' cookies keep their meaning. After
        // Advise, Unadvise(1), Advise, the second sink has cookie 2.
        sinks[cookie - 1] = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // Drops the sinks a client didn't unadvise; the Server's destructor calls it. Cleared slots
    // make a second call harmless.
    void release_sinks()
    {
        for (IDispatch *&d : sinks)
            if (d) {
                d->Release();
                d = nullptr;
            }
    }
    std::vector<IDispatch *> sinks;

  private:
    Server *owner_;
};

// The object clients talk to. It shares one reference count with its connection point, and its
// constructor and destructor keep the process-wide object count that decides when the program
// ends.
class Server : public IDispatch, public IConnectionPointContainer, public IProvideClassInfo {
  public:
    Server() : point_(this)
    {
        InterlockedIncrement(&objects);
        // Tells the timer check in WinMain that a client came, even if the object is gone again by
        // then.
        ever = 1;
    }
    virtual ~Server()
    {
        // The sinks go first, while the object still counts as live; object_gone may then end the
        // message loop.
        point_.release_sinks();
        object_gone();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = nullptr;
        // A dispinterface has no vtable entries beyond those of IDispatch, so the same pointer
        // answers for ITestServer. IUnknown gives this pointer too, which keeps the object's COM
        // identity the same for each query.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_ITestServer))
            *out = static_cast<IDispatch *>(this);
        else if (IsEqualIID(iid, IID_IConnectionPointContainer))
            *out = static_cast<IConnectionPointContainer *>(this);
        else if (IsEqualIID(iid, IID_IProvideClassInfo))
            *out = static_cast<IProvideClassInfo *>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because refs_ no longer exists after the delete.
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }
    /* IDispatch */
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override
    {
        *n = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo **out) override
    {
        *out = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        server_info->AddRef();
        *out = server_info;
        return S_OK;
    }
    // Compares without regard to case and goes on after an unknown name, so each entry of ids gets
    // a value. Parameter names aren't in the table: asking for {"Echo", "v"} gives 5 and
    // DISPID_UNKNOWN, with DISP_E_UNKNOWNNAME as the result.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override
    {
        static const struct {
            const wchar_t *name;
            DISPID id;
        } table[] = {{L"Name", ID_NAME}, {L"TypeOf", ID_TYPEOF}, {L"Fire", ID_FIRE},
                     {L"Pid", ID_PID},   {L"Echo", ID_ECHO},     {L"Self", ID_SELF},
                     {L"Null", ID_NULL}, {L"Upper", ID_UPPER},   {L"Bounds", ID_BOUNDS}};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (const auto &row : table)
                if (lstrcmpiW(names[i], row.name) == 0)
                    ids[i] = row.id;
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    // Dispatches by dispid on the arguments exactly as they arrive, without going through the type
    // information. Results are written only if the caller passed a place for them.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *, UINT *) override
    {
        // Counts positional arguments. Null params count as 0, so the members that need one
        // argument return before they touch params. A property put usually names its value, which
        // would make this 0 as well.
        UINT args = params ? params->cArgs - params->cNamedArgs : 0;
        switch (id) {
        case ID_NAME:
            if (flags & DISPATCH_PROPERTYPUT) {
                // Checks cArgs rather than args, since the new value normally comes as a named
                // argument.
                if (!params || params->cArgs != 1)
                    return DISP_E_BADPARAMCOUNT;
                VARIANT v;
                VariantInit(&v);
                // Accepts anything OLE can turn into text, so the number 5 sets the name to "5".
                HRESULT hr = VariantChangeType(&v, &params->rgvarg[0], 0, VT_BSTR);
                if (FAILED(hr))
                    return DISP_E_TYPEMISMATCH;
                // A null BSTR means an empty string, but std::wstring can't be assigned from a
                // null pointer.
                name_ = V_BSTR(&v) ? V_BSTR(&v) : L"";
                VariantClear(&v);
                return S_OK;
            }
            if (args != 0)
                return DISP_E_BADPARAMCOUNT;
            if (result) {
                V_VT(result) = VT_BSTR;
                V_BSTR(result) = SysAllocString(name_.c_str());
            }
            return S_OK;
        case ID_TYPEOF:
            if (args != 1)
                return DISP_E_BADPARAMCOUNT;
            if (result) {
                V_VT(result) = VT_I4;
                // Reports the type unchanged, flags included: a string by value gives 8 (VT_BSTR),
                // and one by reference gives 16392, which is 8 plus VT_BYREF (0x4000).
                V_I4(result) = V_VT(&params->rgvarg[0]);
            }
            return S_OK;
        case ID_ECHO:
            if (args != 1)
                return DISP_E_BADPARAMCOUNT;
            if (result) {
                VARIANT &v = params->rgvarg[0];
                // VariantCopyInd follows the reference, so the result holds a value of its own and
                // doesn't point into the caller's argument.
                return V_VT(&v) & VT_BYREF ? VariantCopyInd(result, &v) : VariantCopy(result, &v);
            }
            return S_OK;
        case ID_PID:
            if (result) {
                V_VT(result) = VT_I4;
                V_I4(result) = static_cast<LONG>(GetCurrentProcessId());
            }
            return S_OK;
        case ID_SELF:
            if (result) {
                // The returned pointer carries a reference that the caller has to release.
                AddRef();
                V_VT(result) = VT_DISPATCH;
                V_DISPATCH(result) = static_cast<IDispatch *>(this);
            }
            return S_OK;
        case ID_NULL:
            if (result)
                V_VT(result) = VT_NULL;
            return S_OK;
        case ID_UPPER: {
            if (args != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT &v = params->rgvarg[0];
            BSTR *text = nullptr;
            // Takes a reference to a string, or a reference to a VARIANT that holds one. A string
            // passed by value is refused, since the caller would not see the change.
            if (V_VT(&v) == (VT_BYREF | VT_BSTR))
                text = V_BSTRREF(&v);
            else if (V_VT(&v) == (VT_BYREF | VT_VARIANT) && V_VT(V_VARIANTREF(&v)) == VT_BSTR)
                text = &V_BSTR(V_VARIANTREF(&v));
            if (!text)
                return DISP_E_TYPEMISMATCH;
            // Upper-casing keeps the number of characters, so the buffer is changed without a new
            // allocation. A null BSTR is an empty text and is left as it is.
            if (*text)
                CharUpperBuffW(*text, SysStringLen(*text));
            return S_OK;
        }
        case ID_BOUNDS: {
            if (args != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT *v = &params->rgvarg[0];
            // Follows a reference to a VARIANT first, so that the array may come directly, by
            // reference, or inside a referenced VARIANT.
            if (V_VT(v) == (VT_BYREF | VT_VARIANT))
                v = V_VARIANTREF(v);
            SAFEARRAY *sa = nullptr;
            if (V_VT(v) & VT_ARRAY)
                sa = V_VT(v) & VT_BYREF ? *V_ARRAYREF(v) : V_ARRAY(v);
            if (!sa)
                return DISP_E_TYPEMISMATCH;
            // These starting values describe an empty range, which would print as "0:0". Only the
            // first dimension is looked at.
            LONG lower = 0, upper = -1;
            SafeArrayGetLBound(sa, 1, &lower);
            SafeArrayGetUBound(sa, 1, &upper);
            wchar_t text[64];
            // Both bounds are inclusive, hence the + 1: an array from 1 to 3 gives "1:3", and one
            // from 0 to 4 gives "0:5".
            wsprintfW(text, L"%ld:%ld", lower, upper - lower + 1);
            if (result) {
                V_VT(result) = VT_BSTR;
                V_BSTR(result) = SysAllocString(text);
            }
            return S_OK;
        }
        case ID_FIRE: {
            if (args != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT text;
            VariantInit(&text);
            if (FAILED(VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR)))
                return DISP_E_TYPEMISMATCH;
            // Raised before the events go out, so the first Fire reports Counted(1). It counts
            // calls, including those made with no sink advised.
            ++fired_;
            fire_all(text);
            VariantClear(&text);
            return S_OK;
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }
    /* IConnectionPointContainer */
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint **out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_ITestEvents))
            return CONNECT_E_NOCONNECTION;
        // Goes through to the Server's count, so a client holding just the connection point keeps
        // the whole object alive.
        point_.AddRef();
        *out = &point_;
        return S_OK;
    }
    /* IProvideClassInfo */
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo **out) override
    {
        class_info->AddRef();
        *out = class_info;
        return S_OK;
    }

  private:
    /* Said(text, this), then Counted(times fired), to each sink. */
    void fire_all(VARIANT &text)
    {
        // The loop walks a copy, so a sink advised while a handler runs can grow the point's list
        // without disturbing it. The new sink gets its first events from the next Fire.
        std::vector<IDispatch *> sinks = point_.sinks;
        for (IDispatch *sink : sinks) {
            if (!sink)
                continue;
            // DISPPARAMS lists arguments last to first: said[1] is the first parameter, the text,
            // and said[0] the second, this object.
            VARIANT said[2];
            VariantInit(&said[0]);
            VariantInit(&said[1]);
            V_VT(&said[0]) = VT_DISPATCH;
            V_DISPATCH(&said[0]) = static_cast<IDispatch *>(this);
            // A plain copy that borrows the string. Invoke still owns it and clears it after all
            // sinks are called, so said must not be cleared here; the object pointer above is
            // likewise passed without a reference.
            said[1] = text;
            DISPPARAMS p{said, nullptr, 2, 0};
            // The result is ignored, so a sink that returns an error still gets Counted and the
            // sinks after it are still called.
            sink->Invoke(EV_SAID, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
            VARIANT count;
            VariantInit(&count);
            V_VT(&count) = VT_I4;
            V_I4(&count) = fired_;
            DISPPARAMS c{&count, nullptr, 1, 0};
            sink->Invoke(EV_COUNTED, IID_NULL, 0, DISPATCH_METHOD, &c, nullptr, nullptr, nullptr);
        }
    }
    // Starts at 1 for the creator; CreateInstance gives that reference up once the client has its
    // own.
    LONG refs_ = 1;
    LONG fired_ = 0;
    std::wstring name_ = L"korv";
    Point point_;
};

HRESULT Point::QueryInterface(REFIID iid, void **out)
{
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPoint))
        return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IConnectionPoint *>(this);
    return S_OK;
}
// Both calls count on the Server, since the point is part of it and can't be freed by itself.
ULONG Point::AddRef() { return owner_->AddRef(); }
ULONG Point::Release() { return owner_->Release(); }
HRESULT Point::GetConnectionPointContainer(IConnectionPointContainer **out)
{
    owner_->AddRef();
    *out = owner_;
    return S_OK;
}

// Makes the Server objects. The one instance is static in WinMain, so its references aren't
// counted and AddRef and Release return fixed numbers.
class Factory : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory *>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto *s = new (std::nothrow) Server();
        if (!s)
            return E_OUTOFMEMORY;
        // On success this adds the client's reference, and the Release below drops the creator's.
        // If the interface is unknown, that Release destroys the object, which brings the object
        // count to 0 and ends the process.
        HRESULT hr = s->QueryInterface(iid, out);
        s->Release();
        return hr;
    }
    // Locks have no effect on the lifetime, which follows the live objects alone.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
} // namespace

// Type information is built before the class is registered, because a client may ask a new object
// for it at once. The exit codes 1, 2 and 3 tell which start-up step failed.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    main_thread = GetCurrentThreadId();
    if (FAILED(CoInitialize(nullptr)))
        return 1;
    if (FAILED(build_types())) {
        CoUninitialize();
        return 2;
    }
    static Factory factory;
    DWORD cookie = 0;
    /* One object per process: its release ends the process. */
    if (FAILED(CoRegisterClassObject(CLSID_TestServer, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie))) {
        CoUninitialize();
        return 3;
    }
    /* Nobody may come: a bounded wait for the first object. */
    UINT_PTR timer = SetTimer(nullptr, 0, 60000, nullptr);
    MSG m;
    // Calls from other processes reach this single-threaded apartment as window messages, so
    // objects are served only while this loop runs.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        // A thread timer's message has no window. If a minute passes without an object, the loop
        // ends; once one was made, later ticks are just dispatched and the loop waits for WM_QUIT.
        if (m.message == WM_TIMER && m.hwnd == nullptr && !ever)
            break;
        DispatchMessageA(&m);
    }
    KillTimer(nullptr, timer);
    // Revoked first so that no new object can be asked for while the type information is released;
    // CoUninitialize comes last because these calls still need COM.
    CoRevokeClassObject(cookie);
    server_info->Release();
    events_info->Release();
    class_info->Release();
    CoUninitialize();
    return 0;
}
