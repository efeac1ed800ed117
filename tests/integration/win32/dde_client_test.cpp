/*
 * The DDE client with a real server: our own DDEML program, built with
 * the tests, serves a topic's items from a second process. Fields linked
 * cold, warm and hot take its items' texts, a hot link follows each
 * change, a warm link only says that new data came; links share one
 * conversation list per service and topic, and execute and poke travel
 * over it. Links come from the settings' link table and from the "Link"
 * format on the clipboard.
 */
#include "ddestate.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com_fixture.h"
#include "ddetext.h"
#include "korv/integration/dde.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/pi/access.h"
#include "korv/pi/platform.h"
#include "memory_forms.h"
#include "mwstate.h"
#include "screen_builder.h"

namespace {

std::string here(const std::string &file)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
    return exe.substr(0, exe.find_last_of("\\/") + 1) + file;
}

std::string field(const char *name, int occurrence = 1)
{
    char buffer[256] = "";
    return sm_i_getfield(buffer, name, occurrence) < 0 ? "<none>" : std::string(buffer);
}

// A file that cannot be opened reads as an empty string, which lets callers poll for text before
// the peer has created its file.
std::string file_text(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/* Pumps this program's messages until the condition holds (at most 20 s). */
bool pump_until(const std::function<bool()> &done)
{
    // The deadline may wrap past zero with the tick counter. The signed difference below still
    // works: end 0x10 minus now 0xFFFFFFF0 is 0x20, so 32 ms remain.
    DWORD end = GetTickCount() + 20000;
    while (!done()) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0)
            return false;
        MSG m;
        // DDEML delivers its transactions through window messages on this thread, so without this
        // dispatching no change from the peer would arrive while a test waits.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        // The 20 ms limit matters because some conditions watch the peer's file, and a write there
        // wakes no message queue.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// Kept at file scope because notice is a plain function with no fixture to store into; SetUp
// empties it so that one test's entries do not reach the next.
std::vector<std::pair<std::string, std::string>> notices;
void notice(const char *screen, const char *field) { notices.emplace_back(screen, field); }

// Each test gets a one-form screen and its own peer process. The process id is part of the
// service, application and file names, which keeps test programs running side by side apart.
class DdeClient : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        notices.clear();
        forms = std::make_unique<MemoryForms>();
        // The final 2 gives price two occurrences, one for each value of the peer's price item;
        // note has a single one.
        ASSERT_TRUE(forms->add("orders", 10, 40, [](ScreenBuilder &b) {
            b.widget(1, 1, 10, "price", 2);
            b.widget(4, 1, 10, "note");
        }));
        std::string pid = std::to_string(GetCurrentProcessId());
        // Allocated with _strdup because TearDown releases it with free, as it does settings_path.
        mw_state().app_name = _strdup(("korvcli" + pid).c_str());
        ini = here("dde-client-" + pid + ".ini");
        DeleteFileA(ini.c_str());
        mw_state().settings_path = _strdup(ini.c_str());
        ASSERT_EQ(sm_dde_state_alloc(), 0);
        ASSERT_EQ(sm_dde_server_init(), 1);
        ASSERT_EQ(sm_r_form("orders"), 0);
        // Read only after sm_r_form has shown the form, since the links are made against the
        // screen current from then on.
        screen = model().current_screen;
        service = "korvpeer" + pid;
        out = here("dde-peer-" + pid + ".txt");
        // A file left under a reused process id could already contain "ready" and end the wait
        // below too early.
        DeleteFileA(out.c_str());
        // The quotes keep paths with spaces in one argument. The doubled backslash sends the peer
        // a backslash and a t, not a tab character.
        std::string command = "\"" + here("korv_dde_peer.exe") + "\" server \"" + out + "\" " + service +
                              " prices \"price=12.50\\t12.75\" \"note=first\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        // CreateProcessA takes a non-const command line, so it gets a writable copy with its own
        // terminator.
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &peer));
        ASSERT_TRUE(pump_until([&] { return file_text(out).find("ready") != std::string::npos; })) << "peer not ready";
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion stops SetUp early; the handle is then still null
        // and there is no process to end.
        if (peer.hProcess) {
            TerminateProcess(peer.hProcess, 0);
            CloseHandle(peer.hThread);
            CloseHandle(peer.hProcess);
        }
        for (DDE_LINK_SPEC &s : specs)
            for (char *t : {s.service, s.topic, s.item})
                std::free(t);
        EXPECT_EQ(sm_dde_server_term(), 1);
        std::free(mw_state().app_name);
        std::free(mw_state().settings_path);
        mw_state().app_name = mw_state().settings_path = nullptr;
        DeleteFileA(ini.c_str());
        DeleteFileA(out.c_str());
        forms.reset();
        ComTest::TearDown();
    }
    // The returned pointer stays valid while more specs are added, because a deque's push_back
    // does not move existing elements; a vector's could. TearDown frees the strings.
    DDE_LINK_SPEC *spec(const char *item, int mode)
    {
        specs.push_back(DDE_LINK_SPEC{_strdup(service.c_str()), _strdup("prices"), _strdup(item), mode});
        return &specs.back();
    }
    HCONVLIST link(const char *item, const char *to_field, int mode)
    {
        // The mode goes into the shared state as well as the spec, and a cold link also raises
        // cold_pending, before the connect call runs.
        dde_state()->last_mode = mode;
        if (mode == DDE_COLD)
            dde_state()->cold_pending = 1;
        return sm_dde_link_connect(spec(item, mode), to_field, screen);
    }
    int lists() const
    {
        int n = 0;
        for (DDE_CONV *c = dde_state()->client_lists; c; c = c->next)
            ++n;
        return n;
    }
    // A null list counts as zero links, so a caller need not check that one exists.
    static int links(DDE_CONV *c)
    {
        int n = 0;
        for (DDE_LINK *l = c ? c->links : nullptr; l; l = l->next)
            ++n;
        return n;
    }

    std::unique_ptr<MemoryForms> forms;
    std::string service, out, ini;
    SCREEN_REC *screen = nullptr;
    PROCESS_INFORMATION peer{};
    std::deque<DDE_LINK_SPEC> specs;
};

TEST_F(DdeClient, AHotLinkTakesTheItemAndFollowsEachChange)
{
    ASSERT_NE(link("price", "price", DDE_HOT), nullptr);
    EXPECT_EQ(field("price", 1) + "|" + field("price", 2), "12.50|12.75");
    ASSERT_EQ(sm_dde_execute(service.c_str(), "prices", "set:price=13.00"), 1);
    // The new value arrives as a message after the execute returns, so the field has to be polled
    // while pumping.
    EXPECT_TRUE(pump_until([] { return field("price", 1) == "13.00"; })) << field("price", 1);
    EXPECT_TRUE(notices.empty());
}

TEST_F(DdeClient, AWarmLinkOnlySaysThatNewDataCame)
{
    ASSERT_NE(link("note", "note", DDE_WARM), nullptr);
    EXPECT_EQ(field("note"), "first");
    dde_state()->warm_notice = notice;
    ASSERT_EQ(sm_dde_execute(service.c_str(), "prices", "set:note=second"), 1);
    EXPECT_TRUE(pump_until([] { return !notices.empty(); }));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (std::pair<std::string, std::string>{"orders", "note"}));
    // The notice has arrived by now, yet the field keeps its old text: a warm link leaves fetching
    // to someone else.
    EXPECT_EQ(field("note"), "first");
}

TEST_F(DdeClient, AColdLinkFetchesOnceAndIgnoresChanges)
{
    ASSERT_NE(link("note", "note", DDE_COLD), nullptr);
    EXPECT_EQ(field("note"), "first");
    ASSERT_EQ(sm_dde_execute(service.c_str(), "prices", "set:note=second"), 1);
    /* the server was told; nothing comes back for a cold link */
    EXPECT_TRUE(pump_until([&] { return file_text(out).find("exec set:note=second") != std::string::npos; }));
    // Checked only after the peer has logged the command, so the unchanged text is not just a
    // change still under way.
    EXPECT_EQ(field("note"), "first");
}

TEST_F(DdeClient, LinksShareOneListPerServiceAndTopic)
{
    // Execute opens no conversation itself: before any link exists there is no list to carry it,
    // and it returns 0.
    EXPECT_EQ(sm_dde_execute(service.c_str(), "prices", "set:note=x"), 0);
    ASSERT_NE(link("price", "price", DDE_HOT), nullptr);
    ASSERT_NE(link("price", "price", DDE_HOT), nullptr);
    ASSERT_NE(link("note", "note", DDE_HOT), nullptr);
    EXPECT_EQ(lists(), 1);
    // Three connects leave two links, because the second price link repeats the same item and
    // field.
    EXPECT_EQ(links(dde_state()->client_lists), 2);
    EXPECT_EQ(sm_dde_poke(service.c_str(), "prices", "note", "poked"), 1);
    EXPECT_TRUE(pump_until([&] { return file_text(out).find("poke note poked") != std::string::npos; }))
        << file_text(out);
    /* a service nobody serves: no list is opened, the record stays for reuse */
    specs.push_back(DDE_LINK_SPEC{_strdup("korvnobody"), _strdup("prices"), _strdup("price"), DDE_HOT});
    EXPECT_EQ(sm_dde_link_connect(&specs.back(), "note", screen), nullptr);
    EXPECT_EQ(specs.back().service, nullptr);
}

TEST_F(DdeClient, TheLinkTableGivesLinksByScreenAndField)
{
    // The accepted form is service|topic!item; the second string lacks the bar and so yields no
    // link below.
    std::string good = service + "|prices!price", bad = service + "prices!price";
    // The upper-case ORDERS must still match the screen orders, so the lookup ignores case there.
    PI_NAME_ROW rows[] = {{"ORDERS!note", reinterpret_cast<intptr_t>(good.c_str())},
                          {"orders!price", reinterpret_cast<intptr_t>(bad.c_str())}};
    PI_NAME_TABLE table{2, rows};
    mw_state().dde_links = &table;
    DDE_LINK_SPEC *s = spec("unused", DDE_HOT);
    dde_state()->last_mode = DDE_HOT;
    EXPECT_NE(sm_dde_link_from_settings(s, "note", screen), nullptr);
    // The spec's initial item, "unused", has been replaced by the one from the table.
    EXPECT_STREQ(s->item, "price");
    EXPECT_EQ(field("note"), "12.50");
    EXPECT_EQ(sm_dde_link_from_settings(spec("x", DDE_HOT), "price", screen), nullptr);
    // The table and its rows are locals, so the shared pointer must be cleared before they go out
    // of scope.
    mw_state().dde_links = nullptr;
}

TEST_F(DdeClient, APasteLinkReadsTheClipboardAndIsWrittenToTheSettings)
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MW_WIDGET mw{};
    mw.window = window;
    PI_ELEMENT element{};
    element.platform = &mw;
    TEXT_SELECTION transfer{};
    transfer.element = &element;
    auto put_link = [&](const std::string &svc) {
        std::string data = dde_link_format_make(svc.c_str(), "prices", "note");
        // Movable memory is what SetClipboardData requires; once the call succeeds the system owns
        // the block, so it is not freed here.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, data.size());
        std::memcpy(GlobalLock(g), data.data(), data.size());
        GlobalUnlock(g);
        ASSERT_TRUE(OpenClipboard(window));
        EmptyClipboard();
        SetClipboardData(dde_state()->link_format, g);
        CloseClipboard();
    };
    // A service name of 32 characters is refused with -15, before the valid link is tried.
    put_link(std::string(32, 's'));
    EXPECT_EQ(sm_dde_paste_link(screen, "note", &transfer, DDE_COLD), -15);
    put_link(service);
    dde_state()->last_mode = DDE_COLD;
    dde_state()->cold_pending = 1;
    ASSERT_EQ(sm_dde_paste_link(screen, "note", &transfer, DDE_COLD), 0);
    EXPECT_NE(mw.dde_list, nullptr);
    EXPECT_TRUE(pump_until([] { return field("note") == "first"; })) << field("note");
    char value[128] = "";
    GetPrivateProfileStringA("Korvimund Dde", "orders!note", "", value, sizeof value, ini.c_str());
    EXPECT_EQ(std::string(value), service + "|prices!note");
    /* the engine's own windows link it no more than this */
    sm_dde_link_remove(&element, 0, screen);
    EXPECT_EQ(mw.dde_list, nullptr);
    // This spec was not made through the fixture's helper, so TearDown does not know it and the
    // test frees it and its strings.
    if (auto *s = static_cast<DDE_LINK_SPEC *>(mw.dde_link)) {
        std::free(s->service);
        std::free(s->topic);
        std::free(s->item);
        std::free(s);
    }
    DestroyWindow(window);
}

} // namespace
