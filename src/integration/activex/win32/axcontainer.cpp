/*
 * axcontainer.cpp - the container of one ActiveX widget occurrence: makes
 * the control from its class identifier, loads the widget's stored
 * properties into it, activates it in place in the container window,
 * keeps its extent, colours and font in step, and takes it down again.
 */
#include "axcontainer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "comevents.h"
#include "korv/com.h"
#include "korv/executive.h"
#include "korv/integration/axprops.h"
#include "korv/pi/access.h"
#include "korv/pi/pi.h"
#include "korv/props/objid.h"
#include "mwcolours.h"
#include "mwfonts.h"
#include "mwstate.h"
#include "widgetcreate.h"

/* The layer's own screen selection; no public header carries it. */
int sm_pi_screen_select(SCREEN_REC *screen);

namespace {
// Runs one control from creation to removal. sm_ax_container_new makes and lists the empty
// container, and sm_ax_control_create fills it: object, interfaces, node, stored properties,
// events, size and activation, in that order. Later calls pass on size, colours, font and focus,
// and sm_ax_event_fire carries the control's events to their handlers. ax_container_detach lets go
// of the control but keeps the container, while sm_ax_container_delete detaches, unlists and frees
// it. The list in containers() is what links a widget to its container.
enum : COLORREF { DEFAULT_BACK = 0xC0C0C0 };
enum { HIMETRIC_PER_INCH = 2540, POINT_SIZE_SCALE = 720000 };

/* Every live container, in the order made. */
std::vector<AX_CONTAINER *> &containers()
{
    static std::vector<AX_CONTAINER *> list;
    return list;
}

// Nulls the pointer too, so releasing the same member twice does nothing the second time.
template <typename T> void release(T *&p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// An exception during creation is turned into a failure code, so the caller has one error path.
HRESULT guarded_create(const CLSID *clsid, IOleObject **out)
{
    try {
        return CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                IID_IOleObject, reinterpret_cast<void **>(out));
    } catch (...) {
        return DISP_E_EXCEPTION;
    }
}

/* A stored property the control did not read reaches it as a put. */
struct Replay {
    int id;
};
void replay(const char *name, const char *value, void *data)
{
    sm_com_set_property(static_cast<Replay *>(data)->id, name, value);
}

void client_site_set(AX_CONTAINER *c)
{
    IOleClientSite *site = nullptr;
    if (SUCCEEDED(sm_ax_site_qi(c, IID_IOleClientSite, reinterpret_cast<void **>(&site)))) {
        // By COM rules SetClientSite takes its own reference, so the one from the query is given
        // back.
        c->object->SetClientSite(site);
        site->Release();
    }
}
} // namespace

AX_CONTAINER *ax_container_of_widget(WIDGET_REC *widget)
{
    for (AX_CONTAINER *c : containers())
        if (c->widget == widget)
            return c;
    return nullptr;
}

void ax_display_dpi(int *x, int *y)
{
    // The shared display DC is only borrowed. A DC fetched here is this function's own and must be
    // released.
    HDC dc = mw_state().display_dc;
    bool own = !dc;
    if (own)
        dc = GetDC(nullptr);
    *x = GetDeviceCaps(dc, LOGPIXELSX);
    *y = GetDeviceCaps(dc, LOGPIXELSY);
    if (own)
        ReleaseDC(nullptr, dc);
    // Callers divide by these values, so a device that reports nothing usable counts as 96 dpi.
    if (*x <= 0)
        *x = 96;
    if (*y <= 0)
        *y = 96;
}

// The container is zeroed memory without a constructor: its pointers start as null, and it must be
// given back with free.
AX_CONTAINER *sm_ax_container_new(MW_CREATE *context)
{
    auto *c = static_cast<AX_CONTAINER *>(std::calloc(1, sizeof(AX_CONTAINER)));
    if (!c)
        return nullptr;
    MW_WIDGET *mw = context->link->widget;
    c->site.widget = mw;
    c->site.user_mode = sm_pi_screen_in_design(context->link->screen) ? 0 : 1;
    /* the control follows the window's size in every mode */
    c->site.sizing = 1;
    c->site.back = DEFAULT_BACK;
    c->site.fore = 0;
    // This may be null; sm_ax_persist_load then works without a bag.
    c->widget = mw->widget ? sm_pi_widget_object(mw->widget) : nullptr;
    c->head.header.obj_kind = OBJ_KIND_WIDGET;
    c->head.container = c;
    // A container that cannot be listed is freed at once, so one that is returned can be found by
    // its widget and detached with the others.
    try {
        containers().push_back(c);
    } catch (const std::bad_alloc &) {
        std::free(c);
        return nullptr;
    }
    return c;
}

int sm_ax_control_create(AX_CONTAINER *c, const CLSID *clsid)
{
    if (FAILED(guarded_create(clsid, &c->object)) || !c->object) {
        c->object = nullptr;
        return 0;
    }
    IDispatch *dispatch = nullptr;
    if (FAILED(c->object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void **>(&c->inplace))) ||
        FAILED(c->object->QueryInterface(IID_IOleControl, reinterpret_cast<void **>(&c->control))) ||
        FAILED(c->object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch)))) {
        c->inplace = nullptr;
        c->control = nullptr;
        return 0;
    }
    // This interface is optional, so users of active test it for null.
    if (FAILED(c->object->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void **>(&c->active))))
        c->active = nullptr;
    IUnknown *client = nullptr;
    if (SUCCEEDED(sm_ax_site_qi(c, IID_IOleClientSite, reinterpret_cast<void **>(&client))))
        client->Release();
    if (!com_node_new(&c->head.header, &c->nodes, dispatch))
        return 0;
    c->clsid = *clsid;
    // The properties go in before the events are connected, so events raised during the load reach
    // no handler.
    sm_ax_persist_load(c);
    /* a control without events is no error */
    sm_ax_events_connect(c);
    SIZEL extent{};
    // The control's own extent may size the window first. The activation that follows then gives
    // the window's size back to the control.
    if (SUCCEEDED(c->object->GetExtent(DVASPECT_CONTENT, &extent)))
        sm_ax_fit_extent(c->site.widget, extent.cx, extent.cy);
    sm_ax_inplace_update(c);
    // Asked after the activation, because a control need not have a window before it. A null
    // window makes sm_ax_focus_set use the container window.
    if (FAILED(c->inplace->GetWindow(&c->control_window)))
        c->control_window = nullptr;
    return 1;
}

void sm_ax_persist_load(AX_CONTAINER *c)
{
    AX_PROP_BAG *bag = c->widget ? ax_bag_new(c->widget) : nullptr;
    IPropertyBag *bag_if = bag ? ax_bag_interface(bag) : nullptr;
    DWORD misc = 0;
    c->object->GetMiscStatus(DVASPECT_CONTENT, &misc);
    // Controls with this flag need their site before they load, for example to ask it for ambient
    // properties. The others get it after their properties are in.
    bool site_first = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (site_first)
        client_site_set(c);
    HRESULT hr = S_OK;
    IPersistPropertyBag *by_bag = nullptr;
    IPersistStreamInit *by_stream = nullptr;
    IPersistStorage *by_storage = nullptr;
    try {
        // The first interface the control offers is used. Only the property bag carries stored
        // values; stream and storage controls are merely initialised and get their properties from
        // the replay further down.
        if (SUCCEEDED(c->object->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void **>(&by_bag)))) {
            // Load and InitNew are alternatives: a control is told to start fresh only when
            // nothing is stored for it.
            hr = bag_if && ax_bag_count(bag) > 0 ? by_bag->Load(bag_if, nullptr) : by_bag->InitNew();
            by_bag->Release();
        } else if (SUCCEEDED(
                       c->object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&by_stream)))) {
            hr = by_stream->InitNew();
            by_stream->Release();
        } else if (SUCCEEDED(
                       c->object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void **>(&by_storage)))) {
            ILockBytes *bytes = nullptr;
            IStorage *storage = nullptr;
            // The storage lives in a global memory block that goes with the lock bytes, because
            // TRUE asks for it to be freed on release.
            hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
            if (SUCCEEDED(hr))
                hr = StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_CREATE, 0,
                                                  &storage);
            if (SUCCEEDED(hr))
                hr = by_storage->InitNew(storage);
            // A control that keeps the storage holds its own reference, so these can go.
            release(storage);
            release(bytes);
            by_storage->Release();
        }
    } catch (...) {
        hr = DISP_E_EXCEPTION;
    }
    if (FAILED(hr)) {
        release(bag_if);
        return;
    }
    if (bag && ax_bag_count(bag) > 0) {
        Replay r{sm_prop_objid_make(PROP_SPACE_API, OBJ_KIND_WIDGET, c->widget)};
        sm_com_quiet_set(1);
        // What the control did not read from the bag is put into it by name. For a control that
        // never saw the bag, that is every stored item.
        ax_bag_unread(bag, replay, &r);
        sm_com_quiet_set(0);
    }
    // This is the only reference taken here, so the bag must not be used after it.
    release(bag_if);
    if (!site_first)
        client_site_set(c);
}

void sm_ax_fit_extent(MW_WIDGET *mw, long width, long height)
{
    if (!mw || !mw->window || width == 0 || height == 0)
        return;
    /* a widget laid out with its own size keeps it */
    if (mw->widget && mw->widget->width > 0 && mw->widget->height > 0)
        return;
    int dpi_x = 96, dpi_y = 96;
    ax_display_dpi(&dpi_x, &dpi_y);
    // 2540 HIMETRIC units make an inch, so at 96 dpi a width of 5080 gives 5080 * 96 / 2540 = 192
    // pixels.
    long want_w = width * dpi_x / HIMETRIC_PER_INCH, want_h = height * dpi_y / HIMETRIC_PER_INCH;
    RECT client, outer;
    GetClientRect(mw->window, &client);
    if (client.right - client.left == want_w && client.bottom - client.top == want_h)
        return;
    GetWindowRect(mw->window, &outer);
    // SetWindowPos wants the outer size, so the frame is added: an outer width of 204 around a
    // client width of 200 adds 4.
    int extra_w = (outer.right - outer.left) - (client.right - client.left);
    int extra_h = (outer.bottom - outer.top) - (client.bottom - client.top);
    SetWindowPos(mw->window, nullptr, 0, 0, static_cast<int>(want_w) + extra_w, static_cast<int>(want_h) + extra_h,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
}

void sm_ax_inplace_update(AX_CONTAINER *c)
{
    if (!c->object || !c->inplace)
        return;
    if (c->site.sizing && c->site.window) {
        GetClientRect(c->site.window, &c->position);
        int dpi_x = 96, dpi_y = 96;
        ax_display_dpi(&dpi_x, &dpi_y);
        // The way back from pixels: 192 at 96 dpi are 5080 HIMETRIC.
        SIZEL extent{(c->position.right - c->position.left) * HIMETRIC_PER_INCH / dpi_x,
                     (c->position.bottom - c->position.top) * HIMETRIC_PER_INCH / dpi_y};
        c->object->SetExtent(DVASPECT_CONTENT, &extent);
        c->inplace->SetObjectRects(&c->position, &c->position);
    }
    IOleClientSite *site = nullptr;
    // The site is needed for this one call, and release accepts the null left by a failed query.
    sm_ax_site_qi(c, IID_IOleClientSite, reinterpret_cast<void **>(&site));
    c->object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, c->site.window, &c->position);
    release(site);
}

void sm_ax_colors_update(AX_CONTAINER *c)
{
    HWND w = c->site.window;
    HWND parent = w ? GetParent(w) : nullptr;
    if (!parent)
        return;
    HDC dc = GetDC(w);
    // The parent is asked as for a standard control: it sets its colours on the DC and returns a
    // brush. Without a brush the old colours stay. The colours are read back from the DC, so this
    // must happen before it is released.
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageA(parent, WM_CTLCOLORMSGBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)));
    if (brush) {
        c->site.fore = sm_mw_color_rgb(GetTextColor(dc));
        c->site.back = sm_mw_color_rgb(GetBkColor(dc));
        InvalidateRect(w, nullptr, TRUE);
    }
    ReleaseDC(w, dc);
}

void sm_ax_ambient_font(AX_CONTAINER *c)
{
    MW_WIDGET *mw = c->site.widget;
    // The element's font comes first; without an element or a font for it, the system's default
    // GUI font is used.
    HFONT font = mw && mw->element ? sm_mw_widget_font(PI_OBJ_ELEMENT, mw->element) : nullptr;
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTA lf{};
    if (!GetObjectA(font, sizeof lf, &lf))
        return;
    HDC dc = mw_state().display_dc;
    bool own = !dc;
    if (own)
        dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The old font goes back in before the DC is released, and the shared display DC must not keep
    // this one selected.
    SelectObject(dc, old);
    int dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    if (own)
        ReleaseDC(nullptr, dc);
    FONTDESC fd{};
    fd.cbSizeofstruct = sizeof fd;
    wchar_t *face = sm_com_to_wide(lf.lfFaceName, 0);
    fd.lpstrName = face;
    // cySize counts ten-thousandths of a point, and 720000 is 72 points per inch times 10000. A
    // height of 16 with an internal leading of 3 at 96 dpi gives 13 * 720000 / 96 = 97500, or 9.75
    // points.
    fd.cySize.int64 = dpi_y > 0 ? static_cast<LONGLONG>(tm.tmHeight - tm.tmInternalLeading) * POINT_SIZE_SCALE / dpi_y : 0;
    fd.sWeight = static_cast<SHORT>(lf.lfWeight);
    fd.sCharset = lf.lfCharSet;
    fd.fItalic = lf.lfItalic;
    fd.fUnderline = lf.lfUnderline;
    fd.fStrikethrough = lf.lfStrikeOut;
    // The call below overwrites the pointer, so the previous font has to be released first.
    release(c->site.font);
    if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void **>(&c->site.font))))
        c->site.font = nullptr;
    if (c->site.window)
        InvalidateRect(c->site.window, nullptr, TRUE);
}

void sm_ax_focus_set(AX_CONTAINER *c, int flag)
{
    if (!c->site.window)
        return;
    // The message filter goes in whatever the flag says; the flag only decides whether the focus
    // is moved as well.
    sm_mw_install_msg_callback(sm_ax_msg_filter, nullptr);
    /* the focus goes on to the control's own window, which takes the keys */
    if (flag)
        SetFocus(c->control_window && IsWindow(c->control_window) ? c->control_window : c->site.window);
    if (c->active)
        c->active->OnFrameWindowActivate(TRUE);
}

void sm_ax_focus_lost(AX_CONTAINER *c)
{
    if (!c->site.window)
        return;
    // Undoes what sm_ax_focus_set installed, so messages no longer pass through the control's
    // filter.
    sm_mw_install_msg_callback(nullptr, nullptr);
    if (c->active)
        c->active->OnFrameWindowActivate(FALSE);
}

HRESULT sm_ax_container_qi(AX_CONTAINER *c, REFIID iid, void **out)
{
    *out = nullptr;
    // event_iid is filled in by connecting the events, so it counts only when there are some. A
    // query for that interface is answered by the sink, any other by the site.
    if (c->event_count && IsEqualIID(iid, c->event_iid)) {
        if (!c->sink)
            return E_NOINTERFACE;
        return com_sink_query(c->sink, iid, out);
    }
    return sm_ax_site_qi(c, iid, out);
}

int sm_ax_subobject_register(AX_CONTAINER *c, VARIANT *value)
{
    return com_subobject_register(&c->head.header, &c->nodes, value, nullptr);
}

HRESULT sm_ax_event_fire(AX_CONTAINER *c, DISPID dispid, DISPPARAMS *params)
{
    const char *handler = nullptr;
    for (int i = 0; i < c->event_count; ++i)
        if (c->events[i].dispid == dispid) {
            handler = c->events[i].handler;
            break;
        }
    HRESULT hr = S_OK;
    if (handler && *handler) {
        // The handler runs with its own copy of the name, because the event table can be freed
        // meanwhile, as ax_container_detach does.
        char *name = static_cast<char *>(std::malloc(std::strlen(handler) + 1));
        if (!name)
            return E_OUTOFMEMORY;
        std::strcpy(name, handler);
        SCREEN_REC *screen = c->widget ? c->widget->h.owner : nullptr;
        // The owner screen is selected only when it is not the one sm_pi_display_list gives, and
        // only a selection that worked is undone afterwards.
        bool selected = screen && screen != sm_pi_display_list() && sm_pi_screen_select(screen) == 0;
        // Asks the control to hold back its events until the matching call with FALSE, so that the
        // handler is not entered again from within.
        if (c->control)
            c->control->FreezeEvents(TRUE);
        hr = sm_com_event_fire(c->nodes, name, params);
        // The pointer is tested again because a detach during the handler sets it to null.
        if (c->control)
            c->control->FreezeEvents(FALSE);
        if (selected)
            sm_wdeselect();
        std::free(name);
    }
    // The notice is queued for events without a handler too.
    sm_pi_queue_push(AX_EVENT_NOTICE);
    return hr;
}

HRESULT sm_ax_events_connect(AX_CONTAINER *c)
{
    return com_events_connect(c->object, &c->head.header, &c->event_iid, &c->events, &c->event_count, &c->sink,
                              &c->cookie);
}

void ax_container_detach(AX_CONTAINER *c)
{
    if (c->inplace) {
        // The control is deactivated while its interfaces are still held and the container window
        // can still exist.
        c->inplace->UIDeactivate();
        c->inplace->InPlaceDeactivate();
    }
    release(c->active);
    if (c->site.window && IsWindow(c->site.window))
        ax_children_unsubclass(c->site.window);
    release(c->inplace);
    c->control_window = nullptr;
    // The loop ends because destroying a node takes it off the list at c->nodes.
    while (c->nodes)
        com_node_destroy(c->nodes);
    if (c->object) {
        c->object->SetClientSite(nullptr);
        // Events are disconnected while the object is still held, and the sink is dropped last,
        // after the control has been cut off from it.
        sm_com_events_disconnect(c->object, &c->cookie, &c->event_iid);
        sm_com_event_table_free(&c->events, &c->event_count);
        release(c->object);
    }
    release(c->control);
    com_sink_drop(&c->sink);
}

// The containers stay listed. When sm_ax_container_delete detaches one again, it finds the
// released members null and passes over them.
void ax_containers_detach()
{
    for (AX_CONTAINER *c : containers())
        ax_container_detach(c);
}

void sm_ax_container_delete(AX_CONTAINER *c)
{
    if (!c)
        return;
    ax_container_detach(c);
    // The window can outlive the container, so its user data is cleared before the memory goes.
    if (c->site.window && IsWindow(c->site.window))
        SetWindowLongPtrA(c->site.window, GWLP_USERDATA, 0);
    ax_sites_release(c);
    release(c->site.font);
    sm_mw_install_msg_callback(nullptr, nullptr);
    std::vector<AX_CONTAINER *> &list = containers();
    // The entry must leave the list before the memory is freed, since ax_container_of_widget and
    // ax_containers_detach follow the listed pointers.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == c) {
            list.erase(list.begin() + static_cast<long>(i));
            break;
        }
    std::free(c);
}
