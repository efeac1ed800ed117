/*
 * Field text on the OLE clipboard, read by another program: our DDEML
 * program (built with the tests) in a second process reads CF_TEXT and
 * the "Link" format that names the application, the screen and the
 * field, and puts text there for the engine to paste.
 */
#include "comwin.h"
#include "oleclip.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korv/integration/dde.h"
#include "mwstate.h"

namespace {

// Cuts the program's path after its last slash or backslash and appends the file name, so
// C:\t\tests.exe with "a.txt" gives C:\t\a.txt. Without any separator npos + 1 wraps to 0 and the
// bare name is left.
std::string here(const std::string &file)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
    return exe.substr(0, exe.find_last_of("\\/") + 1) + file;
}

// Two lower-case digits per byte, high nibble first: "ab" gives "6162". The loop variable is
// unsigned because a negative char would index outside the digits.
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

// Clipboard memory has to be movable, and CF_TEXT ends at a null, hence the extra byte.
HGLOBAL memory(const std::string &text)
{
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
    GlobalUnlock(g);
    return g;
}

class OleClip : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        mw_state().flags |= MWF_OLE;
        // On the heap because TearDown frees it. The first test expects just the last path
        // component, "orders", in the link.
        mw_state().app_name = _strdup("C:\\apps\\orders");
    }
    void TearDown() override
    {
        // Must come before OleUninitialize, while OLE can still let go of the clipboard's data
        // object.
        OleSetClipboard(nullptr);
        mw_state().flags &= ~MWF_OLE;
        std::free(mw_state().app_name);
        mw_state().app_name = nullptr;
        OleUninitialize();
    }
    /* Runs the peer's clipboard mode (pumping this program's messages, as
       the clipboard's owner must) and gives its lines. */
    std::vector<std::string> peer(const char *text = nullptr)
    {
        std::string out = here("clip-" + std::to_string(GetCurrentProcessId()) + ".txt");
        std::string command = "\"" + here("korv_dde_peer.exe") + "\" clip \"" + out + "\"";
        if (text)
            command += std::string(" \"") + text + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return {"not started"};
        // The signed difference stays right when the tick count wraps: an end of 0x10 seen at
        // 0xFFFFFFF0 still leaves 32 ms.
        DWORD end = GetTickCount() + 30000;
        while (static_cast<LONG>(end - GetTickCount()) > 0 &&
               MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
        // Ends a peer that outlasted the 30 seconds; one that has already exited is unaffected.
        TerminateProcess(pi.hProcess, 9);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        std::vector<std::string> lines;
        std::ifstream in(out);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            lines.push_back(l);
        }
        DeleteFileA(out.c_str());
        return lines;
    }
};

TEST_F(OleClip, ANamedFieldsTextCarriesALinkToIt)
{
    ASSERT_EQ(sm_mw_clip_put_text(memory("ab\r\ncd"), "lib\\customers", "CUST_NAME"), 0);
    // The length is explicit because the string has inner nulls: 7 + 10 + 10 bytes for the three
    // terminated names and one closing null make 28.
    std::string link("orders\0customers\0CUST_NAME\0\0", 28);
    EXPECT_EQ(peer(), (std::vector<std::string>{"text " + hex("ab\r\ncd"), "link " + hex(link)}));
}

TEST_F(OleClip, TextWithoutAFieldNameHasNoLink)
{
    ASSERT_EQ(sm_mw_clip_put_text(memory("plain"), "customers", nullptr), 0);
    EXPECT_EQ(peer(), (std::vector<std::string>{"text " + hex("plain"), "link none"}));
}

TEST_F(OleClip, AnotherProgramsTextIsReadThroughOle)
{
    // The doubled backslashes send the peer two-character escapes; real line breaks are expected
    // back.
    ASSERT_EQ(peer("one\\r\\ntwo"), (std::vector<std::string>{"put"}));
    std::string text;
    ASSERT_EQ(mw_ole_clip_text(&text), 0);
    EXPECT_EQ(text, "one\r\ntwo");
    OleSetClipboard(nullptr);
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(mw_ole_clip_text(&text), -10);
}

} // namespace
