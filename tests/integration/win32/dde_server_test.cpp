/*
 * The DDE server with a real client: our own DDEML program, built with
 * the tests, runs as a second process and connects to a screen of the
 * window stack by its topic. It requests a field's occurrences as text
 * and as "XLTABLE", pokes texts that spread over occurrences, executes a
 * control string (queued for the executive) and holds an advise link
 * that follows a field's new text. Connects that must be refused are.
 */
#include "ddestate.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "com_fixture.h"
#include "korv/integration/dde.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/pi/pi.h"
#include "memory_forms.h"
#include "mwstate.h"
#include "screen_builder.h"

namespace {

std::string here(const char *file)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
    return exe.substr(0, exe.find_last_of("\\/") + 1) + file;
}

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string field(const char *name, int occurrence)
{
    char buffer[256] = "";
    return sm_i_getfield(buffer, name, occurrence) < 0 ? "<none>" : std::string(buffer);
}

class DdeServer : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        sm_pi_queue_clear();
        forms = std::make_unique<MemoryForms>();
        ASSERT_TRUE(forms->add("orders", 10, 40, [](ScreenBuilder &b) {
            b.widget(1, 1, 10, "item", 3);
            b.widget(5, 1, 5, "qty", 2);
            b.widget(8, 1, 10, "note");
        }));
        ASSERT_TRUE(forms->add("other", 5, 20));
        /* one service per test program: shards run side by side */
        service = "korvdde" + std::to_string(GetCurrentProcessId());
        mw_state().app_name = _strdup(("C:\\apps\\" + service).c_str());
        ASSERT_EQ(sm_dde_state_alloc(), 0);
        ASSERT_EQ(sm_dde_server_init(), 1);
        ASSERT_EQ(sm_r_form("orders"), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(sm_dde_server_term(), 1);
        std::free(mw_state().app_name);
        mw_state().app_name = nullptr;
        forms.reset();
        sm_pi_queue_clear();
        ComTest::TearDown();
    }

    /* Runs the peer as a client of the topic and pumps this program's
       messages (the server answers from them) until it ends; each turn
       of the pump runs the given function too. Its output lines. */
    std::vector<std::string> client(const std::string &topic, const std::vector<std::string> &steps,
                                    const std::function<void()> &each_turn = {})
    {
        std::string out = here(("dde-" + std::to_string(GetCurrentProcessId()) + ".txt").c_str());
        DeleteFileA(out.c_str());
        std::string command = "\"" + here("korv_dde_peer.exe") + "\" client \"" + out + "\" " + service + " \"" +
                              topic + "\"";
        for (const std::string &s : steps)
            command += " \"" + s + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            ADD_FAILURE() << "peer not started: " << command;
            return {};
        }
        DWORD end = GetTickCount() + 60000;
        while (static_cast<LONG>(end - GetTickCount()) > 0) {
            if (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0)
                break;
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
            if (each_turn)
                each_turn();
        }
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0) << "peer still running";
        TerminateProcess(pi.hProcess, 9);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        std::vector<std::string> lines;
        std::ifstream in(out);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        DeleteFileA(out.c_str());
        return lines;
    }
    void put(const char *name, std::initializer_list<const char *> texts)
    {
        int i = 1;
        for (const char *t : texts)
            ASSERT_EQ(sm_i_putfield(name, i++, t), 0);
    }

    std::unique_ptr<MemoryForms> forms;
    std::string service;
};

TEST_F(DdeServer, RequestsAnswerEveryOccurrenceAsTextAndAsXlTable)
{
    put("item", {"a", "", "bc"});
    put("note", {"hello"});
    std::vector<std::string> got = client("ORDERS", {"xl:item", "req:item", "req:note", "req:nothing", "xl:qty"});
    /* 16, 4, rows 3, columns 1, 2, string data 6; then 1 a, 0, 2 b c */
    std::string xl("\x10\0\x04\0\x03\0\x01\0\x02\0\x06\0\x01" "a\0\x02" "bc", 18);
    std::string text("a\r\n\r\nbc\r\n\0", 10);
    std::string qty("\x10\0\x04\0\x02\0\x01\0\x02\0\x02\0\x00\x00", 14);
    std::vector<std::string> want = {"xl item " + hex(xl), "req item " + hex(text),
                                     "req note " + hex(std::string("hello\r\n\0", 8)), "req nothing none",
                                     "xl qty " + hex(qty)};
    EXPECT_EQ(got, want);
}

TEST_F(DdeServer, PokesSpreadOverOccurrences)
{
    put("qty", {"7", "8"});
    std::vector<std::string> got =
        client("orders", {"poke:item=x\\ty\\r\\nz", "poke:qty=1\\t2\\t3", "poke:note=one\\r\\n\\r\\ntwo"});
    EXPECT_EQ(got, (std::vector<std::string>{"poke item ack", "poke qty ack", "poke note ack"}));
    EXPECT_EQ(field("item", 1) + "|" + field("item", 2) + "|" + field("item", 3), "x|y|z");
    /* a third text has no occurrence to go to */
    EXPECT_EQ(field("qty", 1) + "|" + field("qty", 2), "1|2");
    EXPECT_EQ(field("note", 1), "one");
}

TEST_F(DdeServer, WithTheClientOffPokesAreAcknowledgedButNotStored)
{
    put("note", {"kept"});
    dde_state()->client_off = 1;
    EXPECT_EQ(client("orders", {"poke:note=new"}), (std::vector<std::string>{"poke note ack"}));
    EXPECT_EQ(field("note", 1), "kept");
}

TEST_F(DdeServer, AnExecuteIsQueuedAsAControlString)
{
    EXPECT_EQ(client("orders", {"exec:^done(1)"}), (std::vector<std::string>{"exec ack"}));
    ASSERT_EQ(sm_pi_queue_pop(), PI_EV_CONTROL);
    int length = sm_pi_queue_pop();
    std::string text;
    for (int i = 0; i < length; ++i)
        text += static_cast<char>(sm_pi_queue_pop());
    EXPECT_EQ(text, "^done(1)");
}

TEST_F(DdeServer, AnAdviseLinkFollowsTheFieldAndOtherFormatsAreRefused)
{
    put("note", {"before"});
    bool changed = false;
    std::vector<std::string> got = client("orders", {"badadvise:note", "advise:note"}, [&] {
        if (!changed && sm_dde_topic_active("orders")) {
            changed = true;
            sm_i_putfield("note", 1, "after");
            EXPECT_EQ(sm_dde_post_advise("C:\\forms\\orders", "note"), 1);
        }
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(got, (std::vector<std::string>{"badadvise note nack",
                                             "advise note " + hex(std::string("after\r\n\0", 8))}));
    /* the client has gone: no links are left on the topic */
    EXPECT_EQ(sm_dde_topic_active("orders"), 0);
}

TEST_F(DdeServer, ConnectsOpenOnlyPlainScreenNamesAndFollowTheSwitches)
{
    EXPECT_EQ(client("nowhere", {"req:f1"}), (std::vector<std::string>{"connect refused"}));
    EXPECT_EQ(client("..\\other", {"req:f1"}), (std::vector<std::string>{"connect refused"}));
    /* a screen not open is opened for the topic */
    put("note", {"x"});
    EXPECT_EQ(client("other", {"req:f1"}), (std::vector<std::string>{"req f1 " + hex(std::string("\r\n\0", 3))}));
    ASSERT_NE(model().current_screen, nullptr);
    EXPECT_STREQ(model().current_screen->name, "other");
    sm_dde_server_off();
    EXPECT_EQ(client("other", {"req:f1"}), (std::vector<std::string>{"connect refused"}));
    sm_dde_server_on();
    /* while a client link connects, a topic may not open a screen */
    dde_state()->client_link = 1;
    EXPECT_EQ(client("orders", {"req:f1"}), (std::vector<std::string>{"connect refused"}));
    dde_state()->client_link = 0;
}

TEST_F(DdeServer, AConnectFromTheEnginesOwnInstanceIsRefused)
{
    DDE_STATE *st = dde_state();
    HSZ topic = DdeCreateStringHandleA(st->instance, "orders", CP_WINANSI);
    HCONV c = DdeConnect(st->instance, st->service, topic, nullptr);
    EXPECT_EQ(c, nullptr);
    if (c)
        DdeDisconnect(c);
    DdeFreeStringHandle(st->instance, topic);
}

} // namespace
