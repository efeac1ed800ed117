/*
 * axsites.cpp - the site objects a control asks its container for: client
 * site, in-place site, frame, OLE container, control site and the ambient
 * properties. Each keeps a count and its container; every interface it
 * does not answer itself goes to the container's query.
 */
#include "axcontainer.h"

#include <new>

#include "mwstate.h"

namespace {
// FRAME_ACCELERATORS is reported to the control as the entry count of the accelerator table in
// mw_state(), so the number and that table have to change together.
enum { LOCALE_SYSTEM = 1024, FRAME_ACCELERATORS = 3 };
// HIMETRIC units are hundredths of a millimetre, and 25.4 mm to the inch give 2540.
constexpr int HIMETRIC_PER_INCH = 2540;

// Common IUnknown part of the six site classes. Each object answers only IUnknown itself and sends
// any other interface to the container's query, so a control can get from one site to the next.
// The container is a plain pointer, not a counted one: it must outlive the sites, which
// ax_sites_release destroys.
template <typename I> class Site : public I {
  public:
    explicit Site(AX_CONTAINER *c) : c_(c) {}
    virtual ~Site() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        // IUnknown is answered here so that each site keeps an identity of its own; sm_ax_site_qi
        // does not list this id and would refuse it.
        if (IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<I *>(this);
            AddRef();
            return S_OK;
        }
        return sm_ax_container_qi(c_, iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because the object, and refs_ with it, may be gone by
        // the time of the return.
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

  protected:
    AX_CONTAINER *c_;
    // Starts at 0, so a fresh object from make() has no owner until sm_ax_site_qi takes the
    // container's reference.
    ULONG refs_ = 0;
};

class ClientSite : public Site<IOleClientSite> {
  public:
    using Site::Site;
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker **out) override
    {
        // The out pointer is cleared even though the call fails, so that a control that ignores
        // the result does not use a stray moniker.
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer **out) override
    {
        return sm_ax_container_qi(c_, IID_IOleContainer, reinterpret_cast<void **>(out));
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
};

// Implements the windowless interface, but sm_ax_site_qi hands the object out only as
// IOleInPlaceSite. Plain activation is agreed to with S_OK, while the windowless calls answer
// S_FALSE, so a control has to bring a window of its own. That window is what the subclassing in
// axwindow.cpp works on.
class InPlaceSite : public Site<IOleInPlaceSiteWindowless> {
  public:
    using Site::Site;
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *out) override
    {
        *out = c_->site.window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // Describes the surroundings of the control at activation. The frame interface comes with a
    // reference that the control has to release, and a null document window tells it that frame
    // and document are the same.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame **frame, IOleInPlaceUIWindow **document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override
    {
        sm_ax_container_qi(c_, IID_IOleInPlaceFrame, reinterpret_cast<void **>(frame));
        *document = nullptr;
        // The control gets the whole client area of the container window as both its position and
        // its clip rectangle. Without a window both stay empty (0, 0, 0, 0).
        RECT r{};
        if (c_->site.window)
            GetClientRect(c_->site.window, &r);
        *position = r;
        *clip = r;
        MW_STATE &s = mw_state();
        info->fMDIApp = TRUE;
        // The frame window here is the application's, whereas Frame::GetWindow returns the
        // container window.
        info->hwndFrame = s.frame;
        info->haccel = s.accelerators;
        info->cAccelEntries = FRAME_ACCELERATORS;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    // The control's request for another rectangle is acknowledged, but nothing is moved.
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL *no_redraw, DWORD) override
    {
        // FALSE means that the control has to redraw itself when it becomes active.
        if (no_redraw)
            *no_redraw = FALSE;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_FALSE; }
    // This refusal is what keeps a control from going windowless; the capture, focus, DC and
    // invalidate calls below only matter to one that did.
    HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetCapture() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetFocus() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC *dc) override
    {
        if (dc)
            *dc = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT *result) override
    {
        if (result)
            *result = 0;
        return S_FALSE;
    }
};

// Also stands in for IOleInPlaceUIWindow and IOleWindow, which IOleInPlaceFrame derives from. It
// offers no border space, menus or status text, so a control has to keep such things inside its
// own window.
class Frame : public Site<IOleInPlaceFrame> {
  public:
    using Site::Site;
    HRESULT STDMETHODCALLTYPE GetWindow(HWND *out) override
    {
        *out = c_->site.window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    // The pointer is accepted but not stored; keys reach the active object through the container's
    // own active member, in sm_ax_translate_accel.
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject *, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }
};

class Container : public Site<IOleContainer> {
  public:
    using Site::Site;
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx *, LPOLESTR, ULONG *, IMoniker **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumObjects(DWORD, IEnumUnknown **out) override
    {
        if (out)
            *out = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockContainer(BOOL) override { return E_NOTIMPL; }
};

class ControlSite : public Site<IOleControlSite> {
  public:
    using Site::Site;
    HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch **out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    // Passed on to the container's resolution-based conversion, since the site keeps no scale of
    // its own.
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL *himetric, POINTF *point, DWORD flags) override
    {
        return ax_transform_coords(c_, himetric, point, flags);
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG *, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override { return E_NOTIMPL; }
};

// The ambient properties, read by DISPID through Invoke. There is no type information and no
// lookup by name, so a control has to use the standard ids.
class Ambient : public Site<IDispatch> {
  public:
    using Site::Site;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *, VARIANT *result, EXCEPINFO *,
                                     UINT *) override
    {
        // Ambient properties can only be read: a call without the property-get flag, such as a
        // property put, is refused before the id is looked at.
        if (!(flags & DISPATCH_PROPERTYGET))
            return DISP_E_MEMBERNOTFOUND;
        // A caller may pass no result. The value then goes into this local, and clearing it
        // afterwards gives back the font reference that DISPID_AMBIENT_FONT would otherwise leak.
        // When the caller does pass a result, the local stays empty and the clear does nothing.
        VARIANT local;
        VariantInit(&local);
        HRESULT hr = ax_ambient_get(c_, id, result ? result : &local);
        VariantClear(&local);
        return hr;
    }
};

// Makes the object for one slot with a count of 0, or returns null when memory runs out. The class
// chosen for each index must be the one as_interface casts back to.
IUnknown *make(AX_CONTAINER *c, int which)
{
    switch (which) {
    case AX_SITE_CLIENT: return new (std::nothrow) ClientSite(c);
    case AX_SITE_INPLACE: return static_cast<IOleInPlaceSite *>(new (std::nothrow) InPlaceSite(c));
    case AX_SITE_FRAME: return new (std::nothrow) Frame(c);
    case AX_SITE_CONTAINER: return new (std::nothrow) Container(c);
    case AX_SITE_CONTROL: return new (std::nothrow) ControlSite(c);
    default: return new (std::nothrow) Ambient(c);
    }
}

/* The interface pointer each site object is handed out as. */
void *as_interface(IUnknown *site, int which)
{
    // The slot holds a bare IUnknown, so each case first goes down to the concrete class and then
    // up to the interface the caller asked for. A case that disagrees with make() would cast to
    // the wrong class.
    switch (which) {
    case AX_SITE_CLIENT: return static_cast<IOleClientSite *>(static_cast<ClientSite *>(site));
    case AX_SITE_INPLACE: return static_cast<IOleInPlaceSite *>(static_cast<InPlaceSite *>(site));
    case AX_SITE_FRAME: return static_cast<IOleInPlaceFrame *>(static_cast<Frame *>(site));
    case AX_SITE_CONTAINER: return static_cast<IOleContainer *>(static_cast<Container *>(site));
    case AX_SITE_CONTROL: return static_cast<IOleControlSite *>(static_cast<ControlSite *>(site));
    default: return static_cast<IDispatch *>(static_cast<Ambient *>(site));
    }
}
} // namespace

// Finds or makes the site object for an interface and returns it with a reference for the caller.
// An unknown id gives E_NOINTERFACE and a null out pointer. Plain IDispatch means the ambient
// properties, whichever site was asked.
HRESULT sm_ax_site_qi(AX_CONTAINER *c, REFIID iid, void **out)
{
    *out = nullptr;
    int which;
    if (IsEqualIID(iid, IID_IOleClientSite))
        which = AX_SITE_CLIENT;
    else if (IsEqualIID(iid, IID_IOleInPlaceSite))
        which = AX_SITE_INPLACE;
    else if (IsEqualIID(iid, IID_IOleInPlaceFrame) || IsEqualIID(iid, IID_IOleInPlaceUIWindow) ||
             IsEqualIID(iid, IID_IOleWindow))
        which = AX_SITE_FRAME;
    else if (IsEqualIID(iid, IID_IOleContainer))
        which = AX_SITE_CONTAINER;
    else if (IsEqualIID(iid, IID_IOleControlSite))
        which = AX_SITE_CONTROL;
    else if (IsEqualIID(iid, IID_IDispatch))
        which = AX_SITE_AMBIENT;
    else if (IsEqualIID(iid, IID_IFontDisp)) {
        // The ambient font is not one of the site objects: it sits in its own member, may be
        // absent, and is only counted here for the caller.
        if (!c->site.font)
            return E_NOINTERFACE;
        c->site.font->AddRef();
        *out = c->site.font;
        return S_OK;
    } else
        return E_NOINTERFACE;
    // Bound by reference so that a new object lands in the slot and later queries get the same
    // one. After a failed allocation the slot stays null and the next query tries again.
    IUnknown *&site = c->site.sites[which];
    if (!site) {
        site = make(c, which);
        if (!site)
            return E_OUTOFMEMORY;
        // This first reference belongs to the container and keeps the object alive when the
        // control lets go of it; the one below is the caller's. After a first request the count is
        // therefore 2.
        site->AddRef();
    }
    site->AddRef();
    *out = as_interface(site, which);
    return S_OK;
}

// Drops the container's reference and any the control still holds, so no pointer to a site may be
// used after this call. The slots are set to null, and a later query would make new objects.
void ax_sites_release(AX_CONTAINER *c)
{
    for (IUnknown *&site : c->site.sites) {
        if (site)
            while (site->Release() > 0) {
            }
        site = nullptr;
    }
}

// Converts between HIMETRIC and container pixels at the resolution of the container window's
// display. The y axis changes sign because HIMETRIC counts upwards and pixels count downwards.
HRESULT ax_transform_coords(AX_CONTAINER *c, POINTL *himetric, POINTF *point, DWORD flags)
{
    if (!himetric || !point)
        return E_POINTER;
    // With a null window GetDC returns the DC of the whole screen, so the conversion also works
    // before WM_CREATE has set the window.
    HDC dc = GetDC(c->site.window);
    int dpi_x = GetDeviceCaps(dc, LOGPIXELSX), dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(c->site.window, dc);
    // Also catches a failed GetDC, for which the capabilities read as 0, and keeps the divisions
    // below from dividing by zero.
    if (dpi_x <= 0 || dpi_y <= 0)
        return E_FAIL;
    if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
        // Whole-number arithmetic that drops the fraction: at 96 dpi, x = 2540 gives 96, and x =
        // 100 gives 9600 / 2540 = 3.
        point->x = static_cast<float>(dpi_x * himetric->x / HIMETRIC_PER_INCH);
        point->y = static_cast<float>(dpi_y * himetric->y / -HIMETRIC_PER_INCH);
    } else {
        // The way back, cut to whole units: at 96 dpi, x = 48 gives 121920 / 96 = 1270, and y = 48
        // gives -1270.
        himetric->x = static_cast<LONG>(point->x * HIMETRIC_PER_INCH) / dpi_x;
        himetric->y = static_cast<LONG>(-(point->y * HIMETRIC_PER_INCH)) / dpi_y;
    }
    return S_OK;
}

// Writes one ambient property into the result without freeing what it held, so the caller must
// pass an empty or uninitialised VARIANT.
HRESULT ax_ambient_get(AX_CONTAINER *c, DISPID id, VARIANT *result)
{
    // The result starts as a boolean FALSE, which is already the answer for the cases below that
    // only return S_OK. It is also what remains in the result when an id is unknown or there is no
    // font.
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = VARIANT_FALSE;
    switch (id) {
    case DISPID_AMBIENT_BACKCOLOR:
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(c->site.back);
        return S_OK;
    case DISPID_AMBIENT_FORECOLOR:
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(c->site.fore);
        return S_OK;
    case DISPID_AMBIENT_FONT: {
        IDispatch *font = nullptr;
        // IFontDisp derives from IDispatch, so the pointer can go into the VARIANT as it is. The
        // reference from the query goes with it, and whoever clears the VARIANT releases the font.
        HRESULT hr = sm_ax_container_qi(c, IID_IFontDisp, reinterpret_cast<void **>(&font));
        if (FAILED(hr))
            return hr;
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = font;
        return S_OK;
    }
    case DISPID_AMBIENT_LOCALEID:
        V_VT(result) = VT_I4;
        V_I4(result) = LOCALE_SYSTEM;
        return S_OK;
    case DISPID_AMBIENT_MESSAGEREFLECT: return S_OK;
    /* the value 1, not VARIANT_TRUE */
    case DISPID_AMBIENT_USERMODE: V_BOOL(result) = c->site.user_mode ? 1 : 0; return S_OK;
    // The opposite of user mode: while the screen is open for design, the control is told not to
    // react to the user.
    case DISPID_AMBIENT_UIDEAD: V_BOOL(result) = c->site.user_mode ? 0 : 1; return S_OK;
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_DISPLAYASDEFAULT:
    case DISPID_AMBIENT_SUPPORTSMNEMONICS: return S_OK;
    case DISPID_AMBIENT_AUTOCLIP: V_BOOL(result) = 1; return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
    }
}
