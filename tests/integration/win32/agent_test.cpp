/*
 * The test tool's agent: our own agent library, built with the tests,
 * loaded as "assist.dll" when the settings ask for it. It records what
 * the engine registers (the same functions for fields' and screens'
 * windows, each class routed) and calls them on a field's window: the
 * installation directory and the properties of the field's widget. An
 * agent without every entry point is refused.
 */
#include "korv/mswin/win.h"

#include <cstdio>
#include <string>

#include "com_fixture.h"
#include "ini.h"
#include "korv/integration/agent.h"
#include "korv/model/objects.h"
#include "korv/pi/platform.h"
#include "korv/props/cells.h"
#include "mwstate.h"
#include "screen_builder.h"
#include "setupint.h"
#include "subclass.h"

namespace {

enum { PROP_NAME = 47, CONTROL_ID = 7 };

using log_fn = const char *(*)();
using call_fn = const char *(*)(const char *, const char *, HWND, const char *, const char *, const char *);

std::string here(const std::string &file)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
    return exe.substr(0, exe.find_last_of("\\/") + 1) + file;
}

class Agent : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        props_install();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        folder = std::string(dir) + "korv-agent-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        ini = folder + "\\korv.ini";
        mw_state().settings_path = _strdup(ini.c_str());
    }
    void TearDown() override
    {
        qap_reset();
        SetDllDirectoryA(nullptr);
        DeleteFileA((folder + "\\assist.dll").c_str());
        DeleteFileA(ini.c_str());
        RemoveDirectoryA(folder.c_str());
        std::free(mw_state().settings_path);
        mw_state().settings_path = nullptr;
        ComTest::TearDown();
    }
    void settings(const char *text)
    {
        FILE *f = std::fopen(ini.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    }
    /* The agent built as this file is what "assist.dll" loads. */
    void agent_is(const char *dll)
    {
        ASSERT_TRUE(CopyFileA(here(dll).c_str(), (folder + "\\assist.dll").c_str(), FALSE));
        ASSERT_TRUE(SetDllDirectoryA(folder.c_str()));
    }
    template <class F> F agent(const char *name)
    {
        HMODULE m = GetModuleHandleA("assist.dll");
        return m ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name))) : nullptr;
    }
    std::string folder, ini;
};

TEST_F(Agent, TheSettingAsksForTheAgent)
{
    struct Case {
        const char *text;
        int wanted;
    } const cases[] = {{"[Korvimund Options]\nQAP=yes\n", 1}, {"[Korvimund Options]\nQAP=True\n", 1},
                       {"[Korvimund Options]\nQAP=1\n", 1},   {"[Korvimund Options]\nQAP=No\n", 0},
                       {"[Korvimund Options]\nQAP=\n", 0},    {"[Korvimund Options]\n", 0}};
    for (const Case &c : cases) {
        settings(c.text);
        EXPECT_EQ(sm_mw_qap_wanted(), c.wanted) << c.text;
    }
}

TEST_F(Agent, TheEngineRegistersItsFunctionsAndTheAgentCallsThem)
{
    agent_is("korv_test_agent.dll");
    sm_mw_qap_init();
    ASSERT_EQ(mw_state().qap_started, 1);
    auto log = agent<log_fn>("KorvAgentLog");
    ASSERT_NE(log, nullptr);
    std::string text = log();
    EXPECT_EQ(text.rfind("init 2\nreg Control get_sm_base 19\n", 0), 0u) << text;
    EXPECT_NE(text.find("reg Control prop_set_str 17 273 275\n"), std::string::npos);
    EXPECT_NE(text.find("reg MainWin pr_set_x_m_dbl 17 273 273 273 273 274\nroute MainWin\n"), std::string::npos);
    size_t control = text.find("route Control"), child = text.find("route ChildWin"), main = text.find("route MainWin");
    ASSERT_NE(control, std::string::npos);
    EXPECT_LT(control, child);
    EXPECT_LT(child, main);
    EXPECT_NE(main, std::string::npos);

    /* a field's window: a positive control id and its record */
    ScreenBuilder b(5, 30);
    WIDGET_REC *w = b.widget(1, 1, 10, "amount");
    PI_ELEMENT element{};
    element.field = &w->elements[0];
    MW_WIDGET record{};
    record.element = &element;
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND window = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(CONTROL_ID)), nullptr, nullptr);
    SetPropA(window, MW_PROP_RECORD, &record);
    auto call = agent<call_fn>("KorvAgentCall");
    ASSERT_NE(call, nullptr);
    std::string base = std::string("text ") + smbase_get() + " rc 9";
    EXPECT_EQ(std::string(call("Control", "get_sm_base", window, nullptr, nullptr, nullptr)), base);
    EXPECT_EQ(std::string(call("Control", "prop_get_str", window, std::to_string(PROP_NAME).c_str(), nullptr, nullptr)),
              "text amount rc 9");
    EXPECT_EQ(std::string(call("Control", "prop_error", window, nullptr, nullptr, nullptr)), "int 0 rc 7");
    RemovePropA(window, MW_PROP_RECORD);
    DestroyWindow(parent);
    sm_mw_qap_term();
    EXPECT_NE(std::string(log()).find("term\n"), std::string::npos);
}

TEST_F(Agent, AnAgentWithoutEveryEntryPointIsRefused)
{
    agent_is("korv_test_agent_partial.dll");
    sm_mw_qap_init();
    EXPECT_EQ(mw_state().qap_started, 0);
    auto log = agent<log_fn>("KorvAgentLog");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(std::string(log()), "");
}

} // namespace
