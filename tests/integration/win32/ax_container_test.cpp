/*
 * The ActiveX container with a real control: our own in-process control,
 * built with the tests and registered in the test prefix, hosted in a
 * container window made the way the Windows layer's widget-type row makes
 * it. Its stored properties load through the property bag, the ones it
 * does not read arrive as puts, "ax_" properties read and write the live
 * control, its method runs, its event reaches a handler, the window's size
 * reaches it, and taking the container down leaves no control alive.
 */
#include "axcontainer.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "axcontrol_ids.h"
#include "com_fixture.h"
#include "korv/com.h"
#include "korv/install.h"
#include "korv/integration/axprops.h"
#include "korv/integration/axwin.h"
#include "korv/integration/comstart.h"
#include "korv/model/addin.h"
#include "korv/model/extobj.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"
#include "korv/qpl/fnbridge.h"
#include "mwstate.h"
#include "screen_builder.h"
#include "widgetcreate.h"

/* edits.h's ACCEL names an edit type: only the functions are needed. */
int edit_put_item(EXT_BLOCK **chain, int type, int index, int n, const void *payload, size_t length);
int edit_count(EXT_BLOCK **chain, int type, int index);
unsigned char *edit_find_nth_index(EXT_BLOCK **chain, int type, int index, int n, int *out_length);

namespace {
HMODULE control_dll = nullptr;

bool register_control()
{
    if (!control_dll)
        control_dll = LoadLibraryA(KORV_TEST_CONTROL_DLL);
    if (!control_dll)
        return false;
    auto reg = reinterpret_cast<HRESULT(WINAPI *)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(control_dll, "DllRegisterServer")));
    return reg && SUCCEEDED(reg());
}

LONG controls_alive()
{
    auto count = reinterpret_cast<korv_test_controls_fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(control_dll, "KorvTestControls")));
    return count ? count() : -1;
}

std::vector<std::string> heard;
int hear(char *text)
{
    heard.push_back(text);
    return 0;
}

void text_under(WIDGET_REC *w, int index, const char *text)
{
    EXT_BLOCK **chain = obj_ext_chain(w);
    int n = edit_count(chain, ED_ADDIN, index) + 1;
    ASSERT_EQ(edit_put_item(chain, ED_ADDIN, index, n, text, std::strlen(text) + 1), 0);
}

std::string stored(WIDGET_REC *w, int n)
{
    int length = 0;
    const unsigned char *p = edit_find_nth_index(obj_ext_chain(w), ED_ADDIN, AX_PROPS_NAMED, n, &length);
    return p ? reinterpret_cast<const char *>(p) : "(none)";
}

std::string text(const char *t) { return t ? t : "(null)"; }

class AxContainer : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        props_install();
        prop_cells().activex_name = sm_ax_prop_name_id;
        prop_cells().activex_kind_row = sm_ax_prop_handler;
        ASSERT_TRUE(register_control());
        ASSERT_EQ(sm_com_ole_start(), 0);
        sm_com_quiet_set(1);
        heard.clear();
        static char changed[] = "on_changed";
        FNC_ENTRY rows[] = {{changed, reinterpret_cast<sm_func_t>(hear), 0, 0, 0, 0}};
        int count = 1;
        sm_install(CT_CONTROL, rows, &count);
        instance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(sm_ax_register_class(instance));
        parent = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 10, 10, 400, 200, nullptr, nullptr,
                                 instance, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override
    {
        if (mw.kind_data)
            sm_ax_container_release(&mw);
        if (parent)
            DestroyWindow(parent);
        sm_com_ole_end();
        sm_ax_prop_names_reset();
        ComTest::TearDown();
    }
    /* An ActiveX widget with these stored texts under 74 and the class. */
    WIDGET_REC *widget(const char *clsid, std::initializer_list<const char *> texts)
    {
        WIDGET_REC *w = builder.widget(2, 1, 10, "ctl");
        w->widget_type = WT_ACTIVEX;
        for (const char *t : texts)
            text_under(w, AX_PROPS_NAMED, t);
        if (clsid)
            text_under(w, AX_CLASS_ID, clsid);
        sm_ax_props_register(w);
        return w;
    }
    /* The occurrence's window made as the widget-type row makes it. */
    AX_CONTAINER *host(WIDGET_REC *w)
    {
        pw.widget = w;
        element.field = &w->elements[0];
        element.widget = &pw;
        element.kind = PK_ACTIVEX;
        mw.element = &element;
        mw.widget = &pw;
        mw.kind = PK_ACTIVEX;
        MW_FIELD_LINK link{&mw, nullptr, nullptr, 1, nullptr};
        MW_CREATE context{&link, nullptr, nullptr, {0, 0}, nullptr};
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        SIZE size{200, 60};
        if (sm_ax_widget_create(&context, &context.param, &style, &size) != 0)
            return nullptr;
        mw.window = CreateWindowExA(0, "VOSKAactivex", "", style, 5, 5, size.cx, size.cy, parent, nullptr, instance,
                                    context.param);
        std::free(context.param);
        if (!mw.window)
            return nullptr;
        realized = sm_ax_widget_realize(&mw, 1);
        return static_cast<AX_CONTAINER *>(mw.kind_data);
    }
    /* A member of the control read through its dispatch node's id. */
    std::string member(AX_CONTAINER *c, const char *name)
    {
        return c && c->nodes ? text(sm_com_get_property(c->nodes->id, name)) : "(no node)";
    }

    ScreenBuilder builder;
    PI_WIDGET pw{};
    PI_ELEMENT element{};
    MW_WIDGET mw{};
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    int realized = 99;
};

TEST_F(AxContainer, StoredPropertiesLoadAndTheOthersArriveAsPuts)
{
    WIDGET_REC *w = widget(KORV_TEST_CONTROL_CLSID, {"Caption=Hello", "(int)Count = 5", "(bool)Shown=-1",
                                                     "(color)BackColor=#ff0000", "Extra=later"});
    AX_CONTAINER *c = host(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(realized, 0);
    ASSERT_NE(c->object, nullptr);
    /* read by Load, the client site set only afterwards */
    EXPECT_EQ(member(c, "Loaded"), "site later: Caption Count Shown BackColor");
    EXPECT_EQ(member(c, "Caption"), "Hello");
    EXPECT_EQ(member(c, "Count"), "5");
    EXPECT_EQ(member(c, "BackColor"), "255");
    /* never read by the control: put after loading, without an error box */
    EXPECT_EQ(member(c, "Extra"), "later");
    /* in place: its own window inside the container window, subclassed */
    ASSERT_NE(c->control_window, nullptr);
    EXPECT_TRUE(IsChild(mw.window, c->control_window));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(c->control_window, GWLP_WNDPROC)), sm_ax_child_wndproc);
    EXPECT_EQ(sm_ax_widget_of_window(c->control_window), &mw);
}

TEST_F(AxContainer, AControlAskingForItsSiteFirstGetsItBeforeLoad)
{
    WIDGET_REC *w = widget(KORV_TEST_CONTROL_FIRST_CLSID, {"Caption=First"});
    AX_CONTAINER *c = host(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(member(c, "Loaded"), "site first: Caption");
}

TEST_F(AxContainer, WithoutStoredPropertiesTheControlStartsNew)
{
    WIDGET_REC *w = widget(KORV_TEST_CONTROL_CLSID, {});
    AX_CONTAINER *c = host(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(member(c, "Loaded"), "new");
}

TEST_F(AxContainer, ClassesThatCannotBeMadeLeaveTheWidgetWithoutAControl)
{
    /* no class identifier: no control, no error */
    AX_CONTAINER *c = host(widget(nullptr, {"Caption=x"}));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(realized, 0);
    EXPECT_EQ(c->object, nullptr);
    sm_ax_container_release(&mw);
    DestroyWindow(mw.window);
    /* a class nobody registered: the realise hook answers -2 */
    c = host(widget("{4B6F7276-00FF-4C8A-9E21-5D3C1A7B0E01}", {}));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(realized, -2);
    EXPECT_EQ(c->object, nullptr);
}

TEST_F(AxContainer, AxPropertiesReadAndWriteTheLiveControl)
{
    WIDGET_REC *w = widget(KORV_TEST_CONTROL_CLSID, {"Caption=Hello", "(int)Count=5", "(color)BackColor=#ff0000"});
    AX_CONTAINER *c = host(w);
    ASSERT_NE(c, nullptr);
    int id = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, w);
    ASSERT_GT(id, 0);
    EXPECT_EQ(text(sm_ax_get_prop(id, "Caption")), "Hello");
    /* the live value, not the stored one */
    ASSERT_EQ(sm_com_set_property(c->nodes->id, "Count", "9"), 0);
    EXPECT_EQ(sm_prop_get_int(id, sm_ax_prop_id("ax_Count")), 9);
    /* a set reaches the control and the stored text */
    EXPECT_EQ(sm_ax_set_prop(id, "Caption", "Bye"), 0);
    EXPECT_EQ(member(c, "Caption"), "Bye");
    EXPECT_EQ(stored(w, 1), "Caption=Bye");
    EXPECT_EQ(sm_prop_set_str(id, sm_ax_prop_id("ax_BackColor"), "0/0/255"), 0);
    EXPECT_EQ(member(c, "BackColor"), "16711680");
    EXPECT_STREQ(sm_prop_get_str(id, sm_ax_prop_id("ax_BackColor")), "0/0/255");
    /* a member with no stored text goes to the control directly */
    EXPECT_EQ(text(sm_ax_get_prop(id, "Clicks")), "0");
    /* the control's own IOleObject through the widget's id */
    IOleObject *object = nullptr;
    EXPECT_EQ(sm_ax_QueryInterface(id, &IID_IOleObject, reinterpret_cast<void **>(&object)), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object, c->object);
    object->Release();
    IUnknown *none = nullptr;
    EXPECT_EQ(sm_ax_QueryInterface(id, &IID_IPersistStorage, reinterpret_cast<void **>(&none)), E_NOINTERFACE);
}

TEST_F(AxContainer, TheMethodRunsAndItsEventReachesTheHandler)
{
    WIDGET_REC *w = widget(KORV_TEST_CONTROL_CLSID, {"Caption=Hello", "(int)Count=5"});
    ASSERT_NE(host(w), nullptr);
    int id = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, w);
    /* no handler yet: the event is answered and ignored */
    EXPECT_EQ(text(sm_ax_call_method(id, "Bump(1)")), "6");
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(sm_ax_set_handler(id, "changed", "on_changed"), 0);
    std::string call = "sm_com_call(" + std::to_string(id) + ", 'Bump', 2)";
    EXPECT_EQ(text(sm_com_call(call.c_str())), "8");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "on_changed `8` `Hello`");
    EXPECT_EQ(sm_ax_set_handler(id, "NoSuchEvent", "on_changed"), -1);
    EXPECT_EQ(sm_ax_result(), static_cast<int>(DISP_E_MEMBERNOTFOUND));
}

TEST_F(AxContainer, TheSitesAnswerAmbientsAndCoordinates)
{
    AX_CONTAINER *c = host(widget(KORV_TEST_CONTROL_CLSID, {"Caption=x"}));
    ASSERT_NE(c, nullptr);
    /* user mode and auto-clip are the value 1; the back colour the parent's */
    std::string ambient = member(c, "Ambient");
    EXPECT_EQ(ambient.rfind("user=1 back=", 0), 0u) << ambient;
    EXPECT_NE(ambient.find(" clip=1"), std::string::npos) << ambient;
    EXPECT_EQ(ambient.find("nocontext"), std::string::npos) << ambient;
    IOleControlSite *site = nullptr;
    ASSERT_EQ(sm_ax_site_qi(c, IID_IOleControlSite, reinterpret_cast<void **>(&site)), S_OK);
    HDC dc = GetDC(mw.window);
    int dpi_x = GetDeviceCaps(dc, LOGPIXELSX), dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(mw.window, dc);
    POINTL himetric{2540, 2540};
    POINTF point{0, 0};
    EXPECT_EQ(site->TransformCoords(&himetric, &point, XFORMCOORDS_HIMETRICTOCONTAINER), S_OK);
    EXPECT_EQ(point.x, static_cast<float>(dpi_x));
    EXPECT_EQ(point.y, static_cast<float>(-dpi_y));
    POINTL back{0, 0};
    point = POINTF{static_cast<float>(dpi_x), static_cast<float>(-dpi_y)};
    EXPECT_EQ(site->TransformCoords(&back, &point, XFORMCOORDS_CONTAINERTOHIMETRIC), S_OK);
    EXPECT_EQ(back.x, 2540);
    EXPECT_EQ(back.y, 2540);
    EXPECT_EQ(site->TransformCoords(nullptr, &point, 0), E_POINTER);
    /* the ambient dispatch through the control site, the event sink's
       query for IDispatch too */
    IDispatch *ambients = nullptr;
    EXPECT_EQ(site->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&ambients)), S_OK);
    ASSERT_NE(ambients, nullptr);
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(ambients->Invoke(DISPID_AMBIENT_LOCALEID, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(V_VT(&v), VT_I4);
    EXPECT_EQ(V_I4(&v), 1024);
    EXPECT_EQ(ambients->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, &v, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(ambients->Invoke(12345, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    ambients->Release();
    site->Release();
}

TEST_F(AxContainer, TheControlFollowsTheWindowAndGoesWithIt)
{
    AX_CONTAINER *c = host(widget(KORV_TEST_CONTROL_CLSID, {"Caption=x"}));
    ASSERT_NE(c, nullptr);
    HWND control = c->control_window;
    ASSERT_NE(control, nullptr);
    SetWindowPos(mw.window, nullptr, 0, 0, 300, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r{};
    GetClientRect(control, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 80);
    EXPECT_EQ(controls_alive(), 1);
    sm_ax_container_release(&mw);
    EXPECT_EQ(mw.kind_data, nullptr);
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(GetWindowLongPtrA(mw.window, GWLP_USERDATA), 0);
    /* every reference the engine held is gone with it */
    EXPECT_EQ(controls_alive(), 0);
    DestroyWindow(mw.window);
}

TEST_F(AxContainer, OleEndingUnderAnOpenScreenReleasesTheControl)
{
    AX_CONTAINER *c = host(widget(KORV_TEST_CONTROL_CLSID, {"Caption=x"}));
    ASSERT_NE(c, nullptr);
    HWND control = c->control_window;
    EXPECT_EQ(controls_alive(), 1);
    sm_com_ole_end();
    EXPECT_EQ(controls_alive(), 0);
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(c->object, nullptr);
    /* the container window lives on without its control */
    SetWindowPos(mw.window, nullptr, 0, 0, 250, 70, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    sm_ax_container_update(&mw);
    sm_ax_container_release(&mw);
    EXPECT_EQ(mw.kind_data, nullptr);
    DestroyWindow(mw.window);
}
} // namespace

namespace {
class AxBag : public ComTest {
  protected:
    void TearDown() override
    {
        if (bag_if)
            bag_if->Release();
        ComTest::TearDown();
    }
    IPropertyBag *make(std::initializer_list<const char *> named, std::initializer_list<const char *> more)
    {
        WIDGET_REC *w = builder.widget(2, 1, 10, "ctl");
        w->widget_type = WT_ACTIVEX;
        for (const char *t : named)
            text_under(w, AX_PROPS_NAMED, t);
        for (const char *t : more)
            text_under(w, AX_PROPS_LAST, t);
        bag = ax_bag_new(w);
        bag_if = bag ? ax_bag_interface(bag) : nullptr;
        return bag_if;
    }
    ScreenBuilder builder;
    AX_PROP_BAG *bag = nullptr;
    IPropertyBag *bag_if = nullptr;
};

TEST_F(AxBag, ReadsGiveTheStoredTextsInTheTypeAsked)
{
    IPropertyBag *b = make({"(int)Count=12", "(bool)Shown=-1", "Caption=Hi", "(date)When=2026-12-17", "Bare"},
                           {"(color)Back=#0000ff"});
    ASSERT_NE(b, nullptr);
    /* texts without a value are no items; the other index is loaded too */
    EXPECT_EQ(ax_bag_count(bag), 5);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(b->Read(L"count", &v, nullptr), S_OK); /* names without case */
    EXPECT_EQ(V_VT(&v), VT_INT);
    EXPECT_EQ(V_INT(&v), 12);
    VariantInit(&v);
    EXPECT_EQ(b->Read(L"Shown", &v, nullptr), S_OK);
    EXPECT_EQ(V_VT(&v), VT_BOOL);
    EXPECT_EQ(V_BOOL(&v), VARIANT_TRUE);
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    EXPECT_EQ(b->Read(L"Back", &v, nullptr), S_OK);
    EXPECT_EQ(V_I4(&v), 0xFF0000);
    VariantInit(&v);
    V_VT(&v) = VT_DATE;
    EXPECT_EQ(b->Read(L"When", &v, nullptr), S_OK);
    SYSTEMTIME t{};
    ASSERT_TRUE(VariantTimeToSystemTime(V_DATE(&v), &t));
    EXPECT_EQ(t.wYear, 2026);
    EXPECT_EQ(t.wMonth, 12);
    EXPECT_EQ(t.wDay, 17);
    VariantInit(&v);
    EXPECT_EQ(b->Read(L"Caption", &v, nullptr), S_OK);
    ASSERT_EQ(V_VT(&v), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&v), L"Hi");
    VariantClear(&v);
    /* a name with no value, no name */
    VariantInit(&v);
    EXPECT_EQ(b->Read(L"Bare", &v, nullptr), E_INVALIDARG);
    EXPECT_EQ(b->Read(nullptr, &v, nullptr), E_POINTER);
    /* only what was never read is replayed afterwards */
    std::vector<std::string> unread;
    ax_bag_unread(bag, [](const char *name, const char *, void *data) {
        static_cast<std::vector<std::string> *>(data)->push_back(name);
    }, &unread);
    EXPECT_TRUE(unread.empty());
}

TEST_F(AxBag, WritesKeepNewNamesButNeverTheExtentOrVersionOnes)
{
    IPropertyBag *b = make({"Caption=Hi"}, {});
    ASSERT_NE(b, nullptr);
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = 3;
    /* the skip test finds the name inside its list: X and Version too */
    for (const wchar_t *name : {L"_ExtentX", L"_Version", L"Version", L"X", L"Stock"}) {
        EXPECT_EQ(b->Write(name, &v), S_OK);
        EXPECT_EQ(ax_bag_count(bag), 1) << static_cast<int>(name[0]);
    }
    EXPECT_EQ(b->Write(L"Written", &v), S_OK);
    EXPECT_EQ(ax_bag_count(bag), 2);
    V_I4(&v) = 4;
    EXPECT_EQ(b->Write(L"Written", &v), S_OK); /* the same name replaces */
    EXPECT_EQ(ax_bag_count(bag), 2);
    /* written items are not the widget's: never replayed */
    std::vector<std::string> unread;
    ax_bag_unread(bag, [](const char *name, const char *, void *data) {
        static_cast<std::vector<std::string> *>(data)->push_back(name);
    }, &unread);
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0], "Caption");
    EXPECT_EQ(b->Write(nullptr, &v), E_POINTER);
}
} // namespace
