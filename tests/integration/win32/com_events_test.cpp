/*
 * Events and an out-of-process server: our own automation server, built
 * with the tests and registered in the test prefix, fires events with a
 * text and an object; QPL-style handlers (installed functions here) hear
 * them with back-quoted arguments; unadvise stops them; releasing the last
 * reference ends the server process. Its TypeOf method shows the VARIANT
 * types the engine passes.
 */
#include "comwin.h"

#include <string>
#include <vector>

#include "com_fixture.h"
#include "comserver_ids.h"
#include "korv/com.h"
#include "korv/install.h"
#include "korv/integration/comstart.h"
#include "korv/qpl/fnbridge.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "screen_builder.h"

namespace {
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

/* The server beside this program, registered as a local server. */
bool register_server()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
    exe = exe.substr(0, exe.find_last_of("\\/") + 1) + "korv_com_server.exe";
    const std::string clsid = std::string("CLSID\\") + KORV_TEST_SERVER_CLSID;
    const std::string dispatch_ps = "{00020420-0000-0000-C000-000000000046}";
    return set_key(clsid, nullptr, "Korv test server") && set_key(clsid + "\\LocalServer32", nullptr, "\"" + exe + "\"") &&
           set_key(clsid + "\\ProgID", nullptr, KORV_TEST_SERVER_PROGID) &&
           set_key(KORV_TEST_SERVER_PROGID "\\CLSID", nullptr, KORV_TEST_SERVER_CLSID) &&
           set_key(std::string("Interface\\") + KORV_TEST_SERVER_IID + "\\ProxyStubClsid32", nullptr, dispatch_ps) &&
           set_key(std::string("Interface\\") + KORV_TEST_EVENTS_IID + "\\ProxyStubClsid32", nullptr, dispatch_ps);
}

std::vector<std::string> heard;
int hear(char *text)
{
    heard.push_back(text);
    return 0;
}

class ComEvents : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        ASSERT_TRUE(register_server());
        ASSERT_EQ(sm_com_ole_start(), 0);
        sm_com_quiet_set(1);
        heard.clear();
        static char said[] = "on_said", counted[] = "on_counted";
        FNC_ENTRY rows[] = {{said, reinterpret_cast<sm_func_t>(hear), 0, 0, 0, 0},
                            {counted, reinterpret_cast<sm_func_t>(hear), 0, 0, 0, 0}};
        int count = 2;
        sm_install(CT_CONTROL, rows, &count);
    }
    void TearDown() override
    {
        sm_com_ole_end();
        ComTest::TearDown();
    }
    static std::string text(const char *t) { return t ? t : "(null)"; }
    static std::string call(int id, const char *method, const char *args = nullptr)
    {
        std::string t = "sm_com_call(" + std::to_string(id) + ", '" + method + "'";
        if (args)
            t += std::string(", ") + args;
        t += ")";
        return text(sm_com_call(t.c_str()));
    }
};

TEST_F(ComEvents, HandlersHearEventsWithBackQuotedArguments)
{
    int s = sm_com_obj_create(KORV_TEST_SERVER_PROGID);
    ASSERT_GT(s, 0) << std::hex << sm_com_result() << " " << text(sm_com_result_msg());
    EXPECT_EQ(text(sm_com_get_property(s, "Name")), "korv");
    /* No handler yet: the event is answered and ignored. */
    call(s, "Fire", "'first'");
    EXPECT_EQ(sm_com_result(), 0);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(sm_com_set_handler(s, "said", "on_said"), 0);
    EXPECT_EQ(sm_com_set_handler(s, "Counted", "on_counted"), 0);
    call(s, "Fire", "'hello world'");
    ASSERT_EQ(heard.size(), 2u);
    /* The object argument is a sub-object id, the same each time. */
    std::string said = heard[0];
    ASSERT_EQ(said.rfind("on_said `hello world` `", 0), 0u) << said;
    std::string id = said.substr(std::string("on_said `hello world` `").size());
    ASSERT_FALSE(id.empty());
    id.pop_back();
    EXPECT_GT(std::atoi(id.c_str()), 0) << said;
    EXPECT_EQ(heard[1], "on_counted `2`");
    call(s, "Fire", "'it`s'");
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[2], "on_said `it`s` `" + id + "`");
    /* The event's object names the server: its Name reads through it. */
    EXPECT_EQ(text(sm_com_get_property(std::atoi(id.c_str()), "Name")), "korv");
    /* An empty handler name stops one event. */
    EXPECT_EQ(sm_com_set_handler(s, "Said", ""), 0);
    call(s, "Fire", "'x'");
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[4], "on_counted `4`");
    /* Unknown events. */
    EXPECT_EQ(sm_com_set_handler(s, "NoSuchEvent", "on_said"), -1);
    EXPECT_EQ(sm_com_result(), static_cast<int32_t>(DISP_E_MEMBERNOTFOUND));
}

TEST_F(ComEvents, TheClassDisplayNameFindsTheClass)
{
    /* Neither ProgID: the walk over the classes compares display names
       without case. */
    int s = sm_com_obj_create("korv TEST server");
    ASSERT_GT(s, 0) << std::hex << sm_com_result();
    EXPECT_EQ(text(sm_com_get_property(s, "Name")), "korv");
}

TEST_F(ComEvents, ObjectsWithoutEventsRefuseHandlers)
{
    int d = sm_com_obj_create("Scripting.Dictionary");
    ASSERT_GT(d, 0);
    EXPECT_EQ(sm_com_set_handler(d, "Changed", "on_said"), -1);
    EXPECT_EQ(sm_com_result(), static_cast<int32_t>(E_NOINTERFACE));
}

TEST_F(ComEvents, ReleasingTheLastReferenceEndsTheServer)
{
    int s = sm_com_obj_create(KORV_TEST_SERVER_PROGID);
    ASSERT_GT(s, 0);
    DWORD pid = static_cast<DWORD>(std::atoi(text(sm_com_get_property(s, "Pid")).c_str()));
    ASSERT_NE(pid, 0u);
    ASSERT_NE(pid, GetCurrentProcessId());
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(process, nullptr);
    /* Its own IDispatch is the object's first node, which goes with it. */
    int self = std::atoi(text(sm_com_get_property(s, "Self")).c_str());
    ASSERT_GT(self, 0);
    EXPECT_EQ(text(sm_com_get_property(self, "Name")), "korv");
    EXPECT_EQ(sm_com_delete_id(s), 0);
    EXPECT_EQ(sm_com_get_property(self, "Name"), nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(process);
}

TEST_F(ComEvents, ArgumentsArriveAsTheirVariantTypes)
{
    int s = sm_com_obj_create(KORV_TEST_SERVER_PROGID);
    ASSERT_GT(s, 0);
    struct Case {
        const char *arg;
        int vt;
    };
    /* TypeOf takes a VARIANT: the type comes from the value. */
    const Case cases[] = {
        {"300", VT_I2},  {"-32767", VT_I2}, {"-32768", VT_I4}, {"40000", VT_I4}, {"2147483647", VT_I4},
        {"3.0", VT_R8},  {"1.5", VT_R8},    {"'text'", VT_BSTR}, {"''", VT_BSTR}, {"1 < 2", VT_BOOL},
        {",", VT_ERROR},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(call(s, "TypeOf", c.arg), std::to_string(c.vt)) << c.arg;
    }
    /* Echo hands the value back: text and numbers survive. */
    EXPECT_EQ(call(s, "Echo", "'M\xfcller \"q\"'"), "M\xfcller \"q\"");
    EXPECT_EQ(call(s, "Echo", "-2147483648"), "-2147483648");
    /* The object's own IDispatch comes back as its first node's id. */
    int self = std::atoi(text(sm_com_get_property(s, "Self")).c_str());
    EXPECT_GT(self, 0);
    EXPECT_EQ(text(sm_com_get_property(s, "Self")), std::to_string(self));
    /* A put through a typed property, and a put of an object. */
    EXPECT_EQ(sm_com_set_property(s, "Name", "renamed"), 0);
    EXPECT_EQ(text(sm_com_get_property(s, "Name")), "renamed");
    EXPECT_EQ(sm_com_set_property(s, "Name", "@obj(0)"), -1);
    EXPECT_EQ(sm_com_result(), static_cast<int32_t>(E_INVALIDARG));
    EXPECT_EQ(sm_com_set_property(s, "Name", "@obj(5) x"), -1);
    EXPECT_EQ(sm_com_result(), static_cast<int32_t>(E_INVALIDARG));
}
TEST_F(ComEvents, FieldsPassedByNameAreReadAndWrittenBack)
{
    ScreenBuilder b;
    b.widget(0, 0, 20, "word");
    b.widget(1, 0, 10, "names", 3);
    model().current_screen = b.screen();
    ASSERT_EQ(sm_n_putfield("word", "abc d\xe9"), 0);
    ASSERT_EQ(sm_i_putfield("names", 1, "x"), 0);
    ASSERT_EQ(sm_i_putfield("names", 2, "y"), 0);
    int s = sm_com_obj_create(KORV_TEST_SERVER_PROGID);
    ASSERT_GT(s, 0);
    /* An [in, out] argument given as a field comes back into it. */
    call(s, "Upper", "word");
    EXPECT_EQ(sm_com_result(), 0) << std::hex << sm_com_result();
    char buffer[64] = {};
    sm_n_getfield(buffer, "word");
    EXPECT_STREQ(buffer, "ABC D\xc9");
    /* A field array arrives with lower bound 1, one element per
       occurrence holding data. */
    EXPECT_EQ(call(s, "Bounds", "names"), "1:2");
    /* A constant is no field: nothing to write back to. */
    EXPECT_EQ(call(s, "Upper", "'const'"), "");
    /* VT_NULL reads as the empty text. */
    EXPECT_EQ(text(sm_com_get_property(s, "Null")), "");
    EXPECT_EQ(sm_com_result(), 0);
    model().current_screen = nullptr;
}
} // namespace
