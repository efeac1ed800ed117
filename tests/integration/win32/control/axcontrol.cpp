/*
 * axcontrol.cpp - a small in-process ActiveX control for the container
 * tests: stored properties through a property bag, a method, two events,
 * in-place activation with a window of its own that paints its caption on
 * its back colour and takes clicks and keys, and what it saw of its
 * container (the ambient properties, the order of site and load) as
 * properties the tests read.
 *
 * Members (dispids): Caption (1, text), Count (2, integer), Shown (3,
 * boolean), BackColor (4, colour), Extra (5, text the control never reads
 * from the bag), Bump(n) (6, Count + n, fires Changed), Loaded (7, what
 * Load read and whether the site came first), Keys (8, characters typed),
 * Clicks (9), Ambient (10, "user=U back=B"), Window (11, its window handle).
 * Events: Changed(count, caption) (1), Clicked(x, y) (2).
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "axcontrol_ids.h"

namespace {
// An in-process COM server offering one control under two class ids that differ in whether the
// control asks for its site before loading. DllGetClassObject hands out a static factory, whose
// CreateInstance prepares the type information and window class before it makes a Control. The
// container then gives the control a site, loads it from a property bag and activates it with
// DoVerb, which creates the child window. Property puts and window messages change the same
// fields, Bump and mouse clicks fire events to the connected sinks, and the tests read the outcome
// through Invoke.
HINSTANCE module = nullptr;
// Filled by build_types and kept until the process ends. Control uses control_info and class_info
// without a null check, so no Control may be made before build_types has succeeded.
ITypeInfo *control_info = nullptr, *events_info = nullptr, *class_info = nullptr;
const char WINDOW_CLASS[] = "KorvTestControl";
// Controls in existence: raised in Control's constructor, lowered in its destructor, and exported
// through KorvTestControls so that a test can tell whether its controls were released.
LONG alive = 0;

// The same numbers serve the type information, GetIDsOfNames and Invoke, and a client may hold on
// to them, so add new members at the end. Counting from 1 leaves 0, the id of a default member,
// unused.
enum {
    ID_CAPTION = 1, ID_COUNT, ID_SHOWN, ID_BACKCOLOR, ID_EXTRA, ID_BUMP, ID_LOADED, ID_KEYS, ID_CLICKS, ID_AMBIENT,
    ID_WINDOW
};
// Events belong to an interface of their own, so these ids may repeat those of Caption and Count.
enum { EV_CHANGED = 1, EV_CLICKED = 2 };

// Describes one dispatch member and then names it. The first entry of names is the member and the
// rest are its parameters in order, as in Bump with n. A property put passes just the member's
// name, since the type library takes the new value's parameter without one.
HRESULT add_func(ICreateTypeInfo *info, UINT index, MEMBERID id, INVOKEKIND kind, VARTYPE result,
                 std::vector<VARTYPE> params, std::vector<const wchar_t *> names)
{
    std::vector<ELEMDESC> elems(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        elems[i].tdesc.vt = params[i];
        elems[i].paramdesc.wParamFlags = PARAMFLAG_FIN;
    }
    // Zeroing the description leaves the counts of optional parameters and status codes at 0.
    FUNCDESC f{};
    f.memid = id;
    f.funckind = FUNC_DISPATCH;
    f.invkind = kind;
    f.callconv = CC_STDCALL;
    f.cParams = static_cast<SHORT>(params.size());
    f.lprgelemdescParam = elems.empty() ? nullptr : elems.data();
    f.elemdescFunc.tdesc.vt = result;
    HRESULT hr = info->AddFuncDesc(index, &f);
    if (SUCCEEDED(hr))
        hr = info->SetFuncAndParamNames(index, const_cast<LPOLESTR *>(names.data()), static_cast<UINT>(names.size()));
    return hr;
}

// Adds the getter and, for a writable property, a setter under the same id. Function indexes have
// to run on without gaps, so i is advanced here for the caller: the five writable properties take
// 0 to 9, Bump takes 10 and the read-only ones 11 to 15.
void property(ICreateTypeInfo *info, UINT &i, MEMBERID id, VARTYPE type, const wchar_t *name, bool writable)
{
    add_func(info, i++, id, INVOKE_PROPERTYGET, type, {}, {name});
    if (writable)
        add_func(info, i++, id, INVOKE_PROPERTYPUT, VT_VOID, {type}, {name});
}

/* Type information made in memory: never saved, nothing marshals it. */
HRESULT build_types()
{
    // Types are built once per process; class_info is the last of the three pointers to be stored.
    if (class_info)
        return S_OK;
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    // CreateTypeLib2 wants a file name even for a library that is not saved.
    std::wstring file = std::wstring(path) + L"korvaxc-" + std::to_wstring(GetCurrentProcessId()) + L".tlb";
    ICreateTypeLib2 *lib = nullptr;
    HRESULT hr = CreateTypeLib2(SYS_WIN32, file.c_str(), &lib);
    if (FAILED(hr))
        return hr;
    lib->SetName(const_cast<LPOLESTR>(L"KorvAxTest"));
    ITypeLib *stdole = nullptr;
    ITypeInfo *dispatch = nullptr;
    // Both dispatch interfaces must derive from IDispatch, whose description comes from the
    // system's stdole2 library.
    hr = LoadTypeLib(L"stdole2.tlb", &stdole);
    if (SUCCEEDED(hr))
        hr = stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);
    // These start as null, and each later step runs only while hr is a success, so the release
    // loop at the end can run from whatever point the work stopped.
    ICreateTypeInfo *control = nullptr, *events = nullptr, *coclass = nullptr;
    HREFTYPE ref = 0;
    if (SUCCEEDED(hr))
        hr = lib->CreateTypeInfo(const_cast<LPOLESTR>(L"ITestControl"), TKIND_DISPATCH, &control);
    if (SUCCEEDED(hr)) {
        control->SetGuid(IID_ITestControl);
        // A type from another library cannot be named directly: AddRefTypeInfo turns it into a
        // reference valid inside this type information, and AddImplType then makes it the base.
        control->AddRefTypeInfo(dispatch, &ref);
        control->AddImplType(0, ref);
        UINT i = 0;
        property(control, i, ID_CAPTION, VT_BSTR, L"Caption", true);
        property(control, i, ID_COUNT, VT_I4, L"Count", true);
        property(control, i, ID_SHOWN, VT_BOOL, L"Shown", true);
        property(control, i, ID_BACKCOLOR, VT_I4, L"BackColor", true);
        property(control, i, ID_EXTRA, VT_BSTR, L"Extra", true);
        add_func(control, i++, ID_BUMP, INVOKE_FUNC, VT_I4, {VT_I4}, {L"Bump", L"n"});
        property(control, i, ID_LOADED, VT_BSTR, L"Loaded", false);
        property(control, i, ID_KEYS, VT_BSTR, L"Keys", false);
        property(control, i, ID_CLICKS, VT_I4, L"Clicks", false);
        property(control, i, ID_AMBIENT, VT_BSTR, L"Ambient", false);
        property(control, i, ID_WINDOW, VT_I4, L"Window", false);
        hr = control->LayOut();
    }
    if (SUCCEEDED(hr))
        hr = lib->CreateTypeInfo(const_cast<LPOLESTR>(L"ITestControlEvents"), TKIND_DISPATCH, &events);
    if (SUCCEEDED(hr)) {
        events->SetGuid(IID_ITestControlEvents);
        events->AddRefTypeInfo(dispatch, &ref);
        events->AddImplType(0, ref);
        add_func(events, 0, EV_CHANGED, INVOKE_FUNC, VT_VOID, {VT_I4, VT_BSTR}, {L"Changed", L"count", L"caption"});
        add_func(events, 1, EV_CLICKED, INVOKE_FUNC, VT_VOID, {VT_I4, VT_I4}, {L"Clicked", L"x", L"y"});
        hr = events->LayOut();
    }
    if (SUCCEEDED(hr))
        hr = lib->CreateTypeInfo(const_cast<LPOLESTR>(L"TestControl"), TKIND_COCLASS, &coclass);
    if (SUCCEEDED(hr)) {
        coclass->SetGuid(CLSID_TestControl);
        // The creation interfaces only write. Asking for ITypeInfo gives the readable side with a
        // reference of its own, which outlives the release loop below.
        control->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&control_info));
        events->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&events_info));
        coclass->AddRefTypeInfo(control_info, &ref);
        coclass->AddImplType(0, ref);
        coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
        // The default and source flags together mark this as the interface the control calls
        // rather than implements, which is how a container finds the events to connect to. The
        // default interface above carries no source flag.
        coclass->AddRefTypeInfo(events_info, &ref);
        coclass->AddImplType(1, ref);
        coclass->SetImplTypeFlags(1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
        hr = coclass->LayOut();
        coclass->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&class_info));
    }
    for (IUnknown *u : {static_cast<IUnknown *>(control), static_cast<IUnknown *>(events),
                        static_cast<IUnknown *>(coclass), static_cast<IUnknown *>(dispatch),
                        static_cast<IUnknown *>(stdole)})
        if (u)
            u->Release();
    lib->Release();
    return hr;
}

// Converts into a separate VARIANT, so the caller's value is left as it was. A value that cannot
// be converted, or a null string, gives empty text.
std::wstring text_of(const VARIANT &v)
{
    VARIANT t;
    VariantInit(&t);
    std::wstring out;
    if (SUCCEEDED(VariantChangeType(&t, const_cast<VARIANT *>(&v), 0, VT_BSTR)) && V_BSTR(&t))
        out = V_BSTR(&t);
    VariantClear(&t);
    return out;
}

// A value that cannot be converted gives 0, and a true boolean gives -1. The converted number owns
// no memory, so there is nothing to clear.
LONG long_of(const VARIANT &v)
{
    VARIANT t;
    VariantInit(&t);
    LONG n = 0;
    if (SUCCEEDED(VariantChangeType(&t, const_cast<VARIANT *>(&v), 0, VT_I4)))
        n = V_I4(&t);
    return n;
}

class Control;
LRESULT CALLBACK control_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp);

// One object stands behind all these interfaces, with one reference count for them together.
// IOleObject and IConnectionPoint both declare Advise, told apart by the sink's type, while their
// Unadvise has the same signature and so a single body. The object owns references to its site and
// its sinks, and owns its window between DoVerb and InPlaceDeactivate.
class Control : public IDispatch,
                public IOleObject,
                public IOleInPlaceObject,
                public IOleInPlaceActiveObject,
                public IOleControl,
                public IPersistPropertyBag,
                public IConnectionPointContainer,
                public IConnectionPoint,
                public IProvideClassInfo {
  public:
    explicit Control(bool site_first) : site_first_(site_first) { InterlockedIncrement(&alive); }
    virtual ~Control()
    {
        // Slots emptied by Unadvise are null and are skipped. A window is left here only if the
        // container never deactivated the control; destroying it still sends messages to this
        // object, which works because the fields outlive the destructor's body.
        InterlockedDecrement(&alive);
        for (IDispatch *d : sinks_)
            if (d)
                d->Release();
        if (site_)
            site_->Release();
        if (window_)
            DestroyWindow(window_);
    }

    /* IUnknown */
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = nullptr;
        // Each base brings its own IUnknown, yet COM compares objects by that pointer, so a query
        // for it has to give the same one each time; the IDispatch base serves as that identity.
        // ITestControl is a pure dispatch interface and shares the pointer.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_ITestControl))
            *out = static_cast<IDispatch *>(this);
        else if (IsEqualIID(iid, IID_IOleObject))
            *out = static_cast<IOleObject *>(this);
        else if (IsEqualIID(iid, IID_IOleInPlaceObject) || IsEqualIID(iid, IID_IOleWindow))
            *out = static_cast<IOleInPlaceObject *>(this);
        else if (IsEqualIID(iid, IID_IOleInPlaceActiveObject))
            *out = static_cast<IOleInPlaceActiveObject *>(this);
        else if (IsEqualIID(iid, IID_IOleControl))
            *out = static_cast<IOleControl *>(this);
        else if (IsEqualIID(iid, IID_IPersistPropertyBag) || IsEqualIID(iid, IID_IPersist))
            *out = static_cast<IPersistPropertyBag *>(this);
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
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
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
        control_info->AddRef();
        *out = control_info;
        return S_OK;
    }
    // Names are compared without case, so "caption" also gives 1. An unknown name gets
    // DISPID_UNKNOWN and makes the whole call report failure, but the loop goes on and the
    // remaining ids are still filled in.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override
    {
        static const struct {
            const wchar_t *name;
            DISPID id;
        } table[] = {{L"Caption", ID_CAPTION}, {L"Count", ID_COUNT},   {L"Shown", ID_SHOWN},
                     {L"BackColor", ID_BACKCOLOR}, {L"Extra", ID_EXTRA}, {L"Bump", ID_BUMP},
                     {L"Loaded", ID_LOADED},   {L"Keys", ID_KEYS},     {L"Clicks", ID_CLICKS},
                     {L"Ambient", ID_AMBIENT}, {L"Window", ID_WINDOW}};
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
    // Only puts are told apart by the flags; a property read and a method call take the same path.
    // Getters return at once with their answer, whereas puts break out of the switch to reach the
    // redraw at the end. The result pointer may be null when the caller wants no value.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *, UINT *) override
    {
        bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        // This check lets the put branches below use arg without testing it for null.
        if (put && (!params || params->cArgs != 1))
            return DISP_E_BADPARAMCOUNT;
        const VARIANT *arg = params && params->cArgs ? &params->rgvarg[0] : nullptr;
        switch (id) {
        case ID_CAPTION:
            if (put)
                caption_ = text_of(*arg);
            else
                return answer_text(result, caption_);
            break;
        case ID_EXTRA:
            if (put)
                extra_ = text_of(*arg);
            else
                return answer_text(result, extra_);
            break;
        case ID_COUNT:
            if (put)
                count_ = long_of(*arg);
            else
                return answer_long(result, count_);
            break;
        case ID_SHOWN:
            if (put) {
                // Any number but 0 counts as true, which covers VARIANT_TRUE, whose value is -1.
                shown_ = long_of(*arg) != 0;
            } else if (result) {
                V_VT(result) = VT_BOOL;
                V_BOOL(result) = shown_ ? VARIANT_TRUE : VARIANT_FALSE;
            }
            break;
        case ID_BACKCOLOR:
            if (put)
                back_ = static_cast<COLORREF>(long_of(*arg));
            else
                return answer_long(result, static_cast<LONG>(back_));
            break;
        // With Count at 5, Bump(3) stores 8, fires Changed with 8 and the caption, and answers 8.
        // Sinks hear the event before the caller gets the result, and count_ is read again
        // afterwards, so a handler that puts Count also changes the answer.
        case ID_BUMP:
            if (!arg)
                return DISP_E_BADPARAMCOUNT;
            count_ += long_of(*arg);
            fire_changed();
            redraw();
            return answer_long(result, count_);
        case ID_LOADED: return answer_text(result, loaded_);
        case ID_KEYS: return answer_text(result, keys_);
        case ID_CLICKS: return answer_long(result, clicks_);
        case ID_AMBIENT: return answer_text(result, ambient());
        // Window handles have 32 significant bits even in a 64-bit process, so the cast loses
        // nothing. The answer is 0 while the control is not active.
        case ID_WINDOW: return answer_long(result, static_cast<LONG>(reinterpret_cast<INT_PTR>(window_)));
        default: return DISP_E_MEMBERNOTFOUND;
        }
        if (put)
            redraw();
        return S_OK;
    }

    /* IOleObject */
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite *site) override
    {
        if (site_)
            site_->Release();
        // A null site detaches the control, so users of site_ test it first.
        site_ = site;
        if (site_)
            site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite **out) override
    {
        *out = site_;
        if (site_)
            site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override { return InPlaceDeactivate(); }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject *, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // Activates the control in place. The site passed to the verb is ignored in favour of the one
    // from SetClientSite, which must therefore have been called before. The order follows the
    // in-place protocol: the site is asked, told of the activation and queried for its context
    // before the window is made.
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite *, LONG, HWND parent, LPCRECT rect) override
    {
        if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE && verb != OLEIVERB_SHOW &&
            verb != OLEIVERB_PRIMARY)
            return OLEOBJ_S_INVALIDVERB;
        // An active control is only moved to the new rectangle, so repeating a verb makes no
        // second window.
        if (window_) {
            if (rect)
                SetObjectRects(rect, rect);
            return S_OK;
        }
        IOleInPlaceSite *site = nullptr;
        if (!site_ || FAILED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void **>(&site))))
            return E_UNEXPECTED;
        HRESULT hr = site->CanInPlaceActivate();
        if (hr == S_OK)
            hr = site->OnInPlaceActivate();
        if (SUCCEEDED(hr)) {
            IOleInPlaceFrame *frame = nullptr;
            IOleInPlaceUIWindow *document = nullptr;
            RECT position{}, clip{};
            OLEINPLACEFRAMEINFO info{};
            info.cb = sizeof info;
            // A failure here does not stop the activation: the rectangles stay empty and
            // context_ok_ keeps its value, which the Ambient property shows.
            if (SUCCEEDED(site->GetWindowContext(&frame, &document, &position, &clip, &info))) {
                // Records whether the container supplied a frame and exactly three accelerator
                // entries.
                context_ok_ = frame != nullptr && info.cAccelEntries == 3;
                if (frame)
                    frame->Release();
                if (document)
                    document->Release();
            }
            // The caller's rectangle wins over the one from the site's context.
            RECT r = rect ? *rect : position;
            // The last argument carries this object to control_wndproc, which picks it up in
            // WM_NCCREATE.
            window_ = CreateWindowExA(0, WINDOW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.left, r.top,
                                      r.right - r.left, r.bottom - r.top, parent, nullptr, module, this);
            hr = window_ ? S_OK : E_FAIL;
        }
        site->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID *out) override
    {
        *out = site_first_ ? CLSID_TestControlSiteFirst : CLSID_TestControl;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR *out) override
    {
        *out = nullptr;
        return OLE_S_USEREG;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL *size) override
    {
        if (aspect != DVASPECT_CONTENT)
            return E_INVALIDARG;
        // Only the number is kept, in hundredths of a millimetre; the window itself is resized
        // through SetObjectRects.
        extent_ = *size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL *size) override
    {
        if (aspect != DVASPECT_CONTENT)
            return E_INVALIDARG;
        *size = extent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink *, DWORD *cookie) override
    {
        *cookie = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // For the site-first class the extra flag asks the container to call SetClientSite before
    // Load. Load notes which order it met, so a test can compare the two classes.
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD *status) override
    {
        *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
                  (site_first_ ? OLEMISC_SETCLIENTSITEFIRST : 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE *) override { return E_NOTIMPL; }

    /* IOleWindow, IOleInPlaceObject */
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *out) override
    {
        *out = window_;
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override
    {
        // Does nothing without a window, so Close after a deactivation does not tell the site
        // twice. The handle is cleared before the site is told, so a site that calls back into
        // this method finds the work already done.
        if (window_) {
            DestroyWindow(window_);
            window_ = nullptr;
            IOleInPlaceSite *site = nullptr;
            if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void **>(&site)))) {
                site->OnInPlaceDeactivate();
                site->Release();
            }
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override
    {
        // The rectangle holds edges and MoveWindow wants a size: left 10 and right 110 make a
        // width of 100. The clipping rectangle is not used.
        if (window_ && position)
            MoveWindow(window_, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    /* IOleInPlaceActiveObject */
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow *, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    /* IOleControl */
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

    /* IPersistPropertyBag */
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID *out) override
    {
        *out = CLSID_TestControl;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override
    {
        // A container calls this in place of Load for a fresh control. If it calls neither, Loaded
        // stays "never".
        loaded_ = L"new";
        return S_OK;
    }
    // Reads the wanted properties in a fixed order and writes down what it found. With the site
    // already set and a bag holding just Caption and Count, Loaded becomes "site first: Caption
    // Count".
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag *bag, IErrorLog *log) override
    {
        loaded_ = site_ ? L"site first:" : L"site later:";
        VARIANT v;
        struct Wanted {
            const wchar_t *name;
            VARTYPE type;
        } wanted[] = {{L"Caption", VT_BSTR}, {L"Count", VT_I4}, {L"Shown", VT_BOOL}, {L"BackColor", VT_I4}};
        for (const Wanted &w : wanted) {
            VariantInit(&v);
            // The type set before Read tells the bag which type to deliver.
            V_VT(&v) = w.type;
            // A property the bag does not give keeps its present value and is left out of Loaded.
            if (FAILED(bag->Read(w.name, &v, log)))
                continue;
            loaded_ += L" ";
            loaded_ += w.name;
            // Text means Caption and a boolean means Shown; the two integers are told apart by
            // name. Another wanted property of these types needs its own case here, or it would be
            // stored under an existing id.
            DISPID id = w.type == VT_BSTR ? ID_CAPTION : w.type == VT_BOOL ? ID_SHOWN
                        : lstrcmpW(w.name, L"Count") == 0 ? ID_COUNT : ID_BACKCOLOR;
            DISPPARAMS p{&v, nullptr, 1, 0};
            // Going through Invoke gives loaded values the same conversions as a put from outside.
            Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
            VariantClear(&v);
        }
        /* what a control writes lives and dies with the bag */
        VariantInit(&v);
        V_VT(&v) = VT_I4;
        V_I4(&v) = 1;
        bag->Write(L"_Version", &v);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag *, BOOL, BOOL) override { return E_NOTIMPL; }

    /* IConnectionPointContainer and its one IConnectionPoint */
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint **out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_ITestControlEvents))
            return CONNECT_E_NOCONNECTION;
        // The connection point is the control itself, so its reference counts on the control and
        // keeps it alive.
        AddRef();
        *out = static_cast<IConnectionPoint *>(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID *iid) override
    {
        *iid = IID_ITestControlEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer **out) override
    {
        AddRef();
        *out = static_cast<IConnectionPointContainer *>(this);
        return S_OK;
    }
    // The query gives a reference that the control keeps until Unadvise or its own destruction.
    // The cookie is the sink's position plus one, so 0 is never handed out.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown *sink, DWORD *cookie) override
    {
        IDispatch *d = nullptr;
        if (FAILED(sink->QueryInterface(IID_ITestControlEvents, reinterpret_cast<void **>(&d))))
            return CONNECT_E_CANNOTCONNECT;
        sinks_.push_back(d);
        *cookie = static_cast<DWORD>(sinks_.size());
        return S_OK;
    }
    /* IConnectionPoint's; IOleObject hands out no cookies */
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override
    {
        if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1])
            return CONNECT_E_NOCONNECTION;
        sinks_[cookie - 1]->Release();
        // The slot is emptied, not erased, because the other cookies are positions. With sinks 1
        // and 2 connected, removing 1 leaves 2 valid, and the next sink gets 3.
        sinks_[cookie - 1] = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections **out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }

    /* IProvideClassInfo */
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo **out) override
    {
        class_info->AddRef();
        *out = class_info;
        return S_OK;
    }

    /* the window's messages */
    LRESULT message(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        switch (m) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint also marks the window as painted; without it Windows would keep sending
            // WM_PAINT.
            HDC dc = BeginPaint(w, &ps);
            RECT r;
            GetClientRect(w, &r);
            // The mask leaves red, green and blue for the brush, while BackColor still reads back
            // the whole stored number.
            HBRUSH brush = CreateSolidBrush(back_ & 0xFFFFFF);
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            SetBkMode(dc, TRANSPARENT);
            // A new control shows "unset #0"; after typing ab it shows "unset #0 [ab]".
            std::wstring face = caption_ + L" #" + std::to_wstring(count_);
            if (!keys_.empty())
                face += L" [" + keys_ + L"]";
            DrawTextW(dc, face.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            // Characters go to the window with the focus, so a click is what lets the control
            // receive typing.
            SetFocus(w);
            ++clicks_;
            // Dispatch arguments are stored last to first, so x goes into a[1] and y into a[0].
            VARIANT a[2];
            VariantInit(&a[0]);
            VariantInit(&a[1]);
            V_VT(&a[1]) = VT_I4;
            // The cast to SHORT keeps the sign: a low word of 0xFFFF is -1, not 65535.
            V_I4(&a[1]) = static_cast<SHORT>(LOWORD(lp));
            V_VT(&a[0]) = VT_I4;
            V_I4(&a[0]) = static_cast<SHORT>(HIWORD(lp));
            fire(EV_CLICKED, a, 2);
            return 0;
        }
        case WM_CHAR:
            // Control characters below the space, such as Backspace (8) and Enter (13), are
            // dropped.
            if (wp >= ' ') {
                keys_ += static_cast<wchar_t>(wp);
                /* what was typed, where a window lister sees it */
                SetWindowTextW(w, keys_.c_str());
                redraw();
            }
            return 0;
        // Without this answer a dialog's message handling would use the arrow keys to move between
        // controls.
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
        default: return DefWindowProcA(w, m, wp, lp);
        }
    }

  private:
    // The string is a fresh copy that the caller must free. A null result is accepted and nothing
    // is allocated.
    static HRESULT answer_text(VARIANT *result, const std::wstring &text)
    {
        if (result) {
            V_VT(result) = VT_BSTR;
            V_BSTR(result) = SysAllocString(text.c_str());
        }
        return S_OK;
    }
    static HRESULT answer_long(VARIANT *result, LONG n)
    {
        if (result) {
            V_VT(result) = VT_I4;
            V_I4(result) = n;
        }
        return S_OK;
    }
    void redraw()
    {
        if (window_)
            InvalidateRect(window_, nullptr, TRUE);
    }
    // The arguments must already be in reverse order, and they stay the caller's to clear. What a
    // sink returns is ignored, so one that fails does not keep the next from being called.
    void fire(DISPID id, VARIANT *args, UINT count)
    {
        std::vector<IDispatch *> sinks = sinks_;
        for (IDispatch *sink : sinks)
            if (sink) {
                DISPPARAMS p{args, nullptr, count, 0};
                sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
            }
    }
    void fire_changed()
    {
        // Reverse order again: the declared order is count, caption, so the count sits in a[1].
        VARIANT a[2];
        VariantInit(&a[0]);
        VariantInit(&a[1]);
        V_VT(&a[1]) = VT_I4;
        V_I4(&a[1]) = count_;
        V_VT(&a[0]) = VT_BSTR;
        V_BSTR(&a[0]) = SysAllocString(caption_.c_str());
        fire(EV_CHANGED, a, 2);
        // Only the string needs freeing. It is released once the sinks have returned, so a sink
        // that keeps the text must copy it.
        VariantClear(&a[0]);
    }
    /* The ambient user mode and back colour the container answers. */
    std::wstring ambient()
    {
        IDispatch *d = nullptr;
        // Ambient properties are read from the site's IDispatch; without a site, or if the site
        // does not offer that interface, the answer is "none".
        if (!site_ || FAILED(site_->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&d))))
            return L"none";
        std::wstring out;
        const struct {
            DISPID id;
            const wchar_t *name;
        } asked[] = {{DISPID_AMBIENT_USERMODE, L"user="}, {DISPID_AMBIENT_BACKCOLOR, L" back="},
                     {DISPID_AMBIENT_AUTOCLIP, L" clip="}};
        for (const auto &a : asked) {
            VARIANT v;
            VariantInit(&v);
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            HRESULT hr = d->Invoke(a.id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
            out += a.name;
            // Booleans are written as their number, so a true user mode reads "user=-1". A
            // property the container refuses reads "?", which keeps a refusal apart from an empty
            // value.
            out += SUCCEEDED(hr) ? (V_VT(&v) == VT_BOOL ? std::to_wstring(V_BOOL(&v)) : text_of(v)) : L"?";
            VariantClear(&v);
        }
        d->Release();
        if (!context_ok_)
            out += L" nocontext";
        return out;
    }

    // Starts at 1 for the creator, which CreateInstance gives up again.
    LONG refs_ = 1;
    IOleClientSite *site_ = nullptr;
    HWND window_ = nullptr;
    SIZEL extent_{2540 * 2, 2540 / 2}; /* 2 by 0.5 inches */
    std::vector<IDispatch *> sinks_;
    std::wstring caption_ = L"unset", extra_, loaded_ = L"never", keys_;
    LONG count_ = 0, clicks_ = 0;
    bool shown_ = false, context_ok_ = false, site_first_ = false;
    COLORREF back_ = RGB(255, 255, 255);
};

// Connects the window to its Control. WM_NCCREATE brings the pointer given to CreateWindowExA,
// which is stored with the window and used from that message on; while none is stored, the default
// procedure answers. WM_NCCREATE itself goes on through message to the default handling, whose
// result lets the creation continue.
LRESULT CALLBACK control_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NCCREATE)
        SetWindowLongPtrA(w, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA *>(lp)->lpCreateParams));
    auto *c = reinterpret_cast<Control *>(GetWindowLongPtrA(w, GWLP_USERDATA));
    return c ? c->message(w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

// The factories are static objects that are never deleted, so AddRef and Release return fixed
// numbers and QueryInterface counts nothing. Each one only remembers which kind of control to
// make.
class Factory : public IClassFactory {
  public:
    explicit Factory(bool site_first) : site_first_(site_first) {}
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
        // Must come before the Control is made, since its type information methods rely on the
        // global pointers being set.
        HRESULT hr = build_types();
        if (FAILED(hr))
            return hr;
        WNDCLASSA c{};
        // With this style the second press of a double click arrives as WM_LBUTTONDBLCLK, which
        // message leaves to the default procedure, so a double click adds 1 to Clicks.
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = control_wndproc;
        c.hInstance = module;
        c.hCursor = LoadCursor(nullptr, IDC_ARROW);
        c.lpszClassName = WINDOW_CLASS;
        // From the second control on this fails because the class is already registered, so the
        // result is not looked at.
        RegisterClassA(&c);
        auto *control = new (std::nothrow) Control(site_first_);
        if (!control)
            return E_OUTOFMEMORY;
        hr = control->QueryInterface(iid, out);
        // Gives up the creator's reference. After a successful query the caller holds the only
        // one; after a failed query the count reaches 0 and the control is deleted.
        control->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  private:
    bool site_first_;
};
Factory factory(false), factory_site_first(true);

// Creates the key with any missing parents and stores one string. A null name sets the key's
// default value, and the size passed includes the closing zero byte.
bool set_key(const std::string &key, const char *name, const std::string &value)
{
    HKEY k;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}
} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // This DLL's own handle is needed for the window class and to find the file path when
        // registering.
        module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// The two class ids lead to the same Control class and differ only in the flag their factory
// passes on.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void **out)
{
    *out = nullptr;
    if (IsEqualCLSID(clsid, CLSID_TestControl))
        return factory.QueryInterface(iid, out);
    if (IsEqualCLSID(clsid, CLSID_TestControlSiteFirst))
        return factory_site_first.QueryInterface(iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" LONG WINAPI KorvTestControls() { return alive; }

/* Its types and window class stay while the process runs. */
STDAPI DllCanUnloadNow() { return S_FALSE; }

// Writes the keys for both classes, stopping at the first failure and leaving in place what was
// written before it. The site-first class gets no ProgID, so it is created by class id. Apartment
// threading keeps calls on the thread that created the control, which matters because its fields
// have no lock.
STDAPI DllRegisterServer()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    const std::string clsid = std::string("CLSID\\") + KORV_TEST_CONTROL_CLSID;
    const std::string first = std::string("CLSID\\") + KORV_TEST_CONTROL_FIRST_CLSID;
    bool ok = set_key(first + "\\InprocServer32", nullptr, std::string(path, n)) &&
              set_key(first + "\\InprocServer32", "ThreadingModel", "Apartment") && set_key(clsid, nullptr, "Korv test control") &&
              set_key(clsid + "\\InprocServer32", nullptr, std::string(path, n)) &&
              set_key(clsid + "\\InprocServer32", "ThreadingModel", "Apartment") &&
              set_key(clsid + "\\ProgID", nullptr, KORV_TEST_CONTROL_PROGID) && set_key(clsid + "\\Control", nullptr, "") &&
              set_key(KORV_TEST_CONTROL_PROGID "\\CLSID", nullptr, KORV_TEST_CONTROL_CLSID);
    return ok ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer()
{
    // Each call removes a key with everything below it. The results are ignored, so unregistering
    // when nothing is registered also succeeds.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + KORV_TEST_CONTROL_CLSID).c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + KORV_TEST_CONTROL_FIRST_CLSID).c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, KORV_TEST_CONTROL_PROGID);
    return S_OK;
}
