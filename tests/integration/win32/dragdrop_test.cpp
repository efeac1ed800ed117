/*
 * Field text dragged with OLE. Inside the engine: a press inside one
 * field's selection runs the drag loop, which a timer drives as the mouse
 * would (the cursor moved onto the other field, the button let go), and
 * the drop comes out as keys queued for the executive: the text pasted
 * into the other field and, for a move, deleted from the first. From
 * another program: our peer, a second process, drags a text onto a field
 * window and the engine's shared drop target takes it.
 */
#include "comwin.h"
#include "dragdrop.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/executive/keycodes.h"
#include "mtext.h"
#include "widget_windows.h"

namespace {

std::string here(const std::string &file)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
    return exe.substr(0, exe.find_last_of("\\/") + 1) + file;
}

void key_state(int key, bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

/* What the timer does to the mouse while the drag loop runs: the cursor
   onto the target (the start itself for a press let go where it began),
   then the button let go. */
struct Script {
    POINT target{};
    bool control = false;
    int ticks = 0;
};
Script g_script;

/* For 100 ms after a warp Wine answers with the point it was given, then
   with the X server's pointer, which a loaded server moves late or not at
   all: the cursor is set again on every tick, so that what the drag sees is
   where the test put it. */
void CALLBACK drive(HWND, UINT, UINT_PTR id, DWORD)
{
    ++g_script.ticks;
    SetCursorPos(g_script.target.x, g_script.target.y);
    if (g_script.ticks == 2 && g_script.control)
        key_state(VK_CONTROL, true);
    if (g_script.ticks == 8) {
        key_state(VK_LBUTTON, false);
        KillTimer(nullptr, id);
    }
}

class DragDrop : public WidgetWindows {
  protected:
    void SetUp() override
    {
        WidgetWindows::SetUp();
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        mw_state().flags |= MWF_OLE;
        mw_state().move_threshold = 4;
        ScreenBuilder &b = builder(12, 40);
        from_ = b.widget(2, 2, 20, "from");
        from_->widget_type = WT_TEXT;
        to_ = b.widget(6, 2, 20, "to");
        to_->widget_type = WT_TEXT;
        screen_ = open(b);
        sm_putfield(from_->elements[0].field_no, "hello world");
        sm_pi_flush();
        screen_->cur_field = &from_->elements[0];
        screen_->cur_field_no = from_->elements[0].field_no;
        HWND top = GetAncestor(window(from_), GA_ROOT);
        /* other programs' windows must not come between the mouse and ours */
        SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        UpdateWindow(top);
        ASSERT_TRUE(IsWindowVisible(window(to_)));
        sm_pi_queue_clear();
    }
    void TearDown() override
    {
        key_state(VK_LBUTTON, false);
        key_state(VK_CONTROL, false);
        WidgetWindows::TearDown();
        sm_mw_droptarget_free();
        OleUninitialize();
    }
    static std::vector<int> queued()
    {
        std::vector<int> words;
        while (sm_pi_queue_count() > 0)
            words.push_back(sm_pi_queue_pop());
        return words;
    }
    /* The printable characters among the queued words, and the deletions. */
    static std::string typed(const std::vector<int> &words)
    {
        std::string text;
        for (int w : words)
            if (w >= ' ' && w < 127)
                text += static_cast<char>(w);
        return text;
    }
    /* A client point of the window over character `at` of its text. */
    static LPARAM point_at(HWND w, int at)
    {
        RECT r;
        GetClientRect(w, &r);
        int y = (r.top + r.bottom) / 2;
        for (int x = 0; x < r.right; ++x)
            if (sm_mw_mtext_char_at(w, MAKELPARAM(x, y)) == at)
                return MAKELPARAM(x + 1, y);
        ADD_FAILURE() << "no point over character " << at;
        return 0;
    }
    static POINT middle(HWND w)
    {
        RECT r;
        GetClientRect(w, &r);
        POINT p{r.right / 2, r.bottom / 2};
        ClientToScreen(w, &p);
        return p;
    }
    /* A press at character 2 of "hello" selected in the first field, the
       drag loop driven by the script. */
    int drag(bool move, bool control)
    {
        HWND w = window(from_);
        SendMessageA(w, EM_SETSEL, 0, 5);
        LPARAM at = point_at(w, 2);
        POINT start{static_cast<int16_t>(LOWORD(at)), static_cast<int16_t>(HIWORD(at))};
        ClientToScreen(w, &start);
        /* the mouse's messages from before the press are gone by then */
        for (DWORD end = GetTickCount() + 100; static_cast<LONG>(end - GetTickCount()) > 0;) {
            SetCursorPos(start.x, start.y);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
            Sleep(10);
        }
        g_script = Script{move ? middle(window(to_)) : start, control, 0};
        key_state(VK_LBUTTON, true);
        SetTimer(nullptr, 0, 30, drive);
        return sm_mw_drag_start(w, at);
    }
    static bool selected(HWND w)
    {
        DWORD start = 0, end = 0;
        SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start != end;
    }
    /* Runs the peer's drag onto the point, pumping this program's
       messages (the drop target is called from them); its line. */
    std::string peer_drop(POINT at, const char *text, bool control)
    {
        std::string out = here("drop-" + std::to_string(GetCurrentProcessId()) + ".txt");
        DeleteFileA(out.c_str());
        std::string command = "\"" + here("korv_dde_peer.exe") + "\" drop \"" + out + "\" " + std::to_string(at.x) +
                              " " + std::to_string(at.y) + " \"" + text + "\"" + (control ? " ctrl" : "");
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return "not started";
        DWORD end = GetTickCount() + 30000;
        while (static_cast<LONG>(end - GetTickCount()) > 0 &&
               MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
        TerminateProcess(pi.hProcess, 9);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        std::ifstream in(out);
        std::string result;
        std::getline(in, result);
        in.close();
        DeleteFileA(out.c_str());
        if (!result.empty() && result.back() == '\r')
            result.pop_back();
        return result;
    }
    WIDGET_REC *from_ = nullptr;
    WIDGET_REC *to_ = nullptr;
    SCREEN_REC *screen_ = nullptr;
};

struct DragCase {
    const char *name;
    bool control;          /* Ctrl held when the button is let go */
    int protect_from;      /* bit set on the first field's occurrence, or 0 */
    int protect_to;        /* bit set on the second field's occurrence, or 0 */
    const char *pasted;    /* characters queued for the second field */
    int deletions;         /* DELE keys queued for the first field */
};

TEST_F(DragDrop, ADragToAnotherFieldMovesCopiesOrIsRefused)
{
    const DragCase cases[] = {
        {"move", false, 0, 0, "hello", 5},
        {"Ctrl gives a copy", true, 0, 0, "hello", 0},
        {"source protected from clearing: copy only", false, N_CPROTECT, 0, "hello", 0},
        {"target protected from entry: refused", false, 0, N_EPROTECT, "", 0},
    };
    for (const DragCase &c : cases) {
        SCOPED_TRACE(c.name);
        sm_o_bitop(from_->elements[0].field_no, 1, BIT_CLR, N_CPROTECT);
        sm_o_bitop(to_->elements[0].field_no, 1, BIT_CLR, N_EPROTECT);
        if (c.protect_from)
            sm_o_bitop(from_->elements[0].field_no, 1, BIT_SET, c.protect_from);
        if (c.protect_to)
            sm_o_bitop(to_->elements[0].field_no, 1, BIT_SET, c.protect_to);
        sm_pi_queue_clear();
        EXPECT_EQ(drag(true, c.control), 0) << "the press ran a drag";
        key_state(VK_CONTROL, false);
        std::vector<int> words = queued();
        EXPECT_EQ(typed(words), c.pasted);
        EXPECT_EQ(std::count(words.begin(), words.end(), DELE), c.deletions);
        if (c.deletions > 0) {
            auto last_char = std::find(words.rbegin(), words.rend(), 'o');
            auto first_dele = std::find(words.begin(), words.end(), DELE);
            EXPECT_LT(words.rend() - last_char - 1, first_dele - words.begin())
                << "the text goes in before it leaves the first field";
        }
    }
}

TEST_F(DragDrop, APressLetGoWhereItStartedIsAPlainClick)
{
    EXPECT_EQ(drag(false, false), 0);
    std::vector<int> words = queued();
    EXPECT_EQ(typed(words), "") << "nothing dropped";
    EXPECT_EQ(std::count(words.begin(), words.end(), DELE), 0);
    EXPECT_FALSE(selected(window(from_))) << "the click removed the selection";
}

TEST_F(DragDrop, APressOutsideTheSelectionIsLeftToTheControl)
{
    HWND w = window(from_);
    SendMessageA(w, EM_SETSEL, 0, 3);
    EXPECT_EQ(sm_mw_drag_start(w, point_at(w, 7)), 1);
    SendMessageA(w, EM_SETSEL, 0, 0);
    EXPECT_EQ(sm_mw_drag_start(w, point_at(w, 0)), 1) << "no selection, no drag";
}

TEST_F(DragDrop, AnotherProgramsTextDropsIntoTheFieldUnderThePoint)
{
    struct {
        const char *name;
        bool control;
        int protect;
        const char *line;
        const char *pasted;
    } cases[] = {
        {"move", false, 0, "drop 00040100 2", "from peer"},
        {"Ctrl gives a copy", true, 0, "drop 00040100 1", "from peer"},
        {"protected from entry: refused", false, N_EPROTECT, "drop 00040100 0", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sm_o_bitop(to_->elements[0].field_no, 1, c.protect ? BIT_SET : BIT_CLR, N_EPROTECT);
        sm_pi_queue_clear();
        EXPECT_EQ(peer_drop(middle(window(to_)), "from peer", c.control), c.line);
        std::vector<int> words = queued();
        EXPECT_EQ(typed(words), c.pasted);
        EXPECT_EQ(std::count(words.begin(), words.end(), DELE), 0);
    }
}

} // namespace
