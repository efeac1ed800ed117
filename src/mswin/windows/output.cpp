/*
 * output.cpp - the error output collected and shown: in one message box
 * at the next input wait, or, when the run time asks for it, appended to
 * a text window titled "Output Messages From " and the application name,
 * in pieces of 510 characters with line ends made carriage return and
 * line feed.
 */
#include "output.h"

#include <new>

#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "mwstate.h"

namespace {

// Serves as window class name and as the start of the title.
const char *const OUTPUT_CLASS = "Output Messages From ";
enum { UPDATE = WM_USER + 1, EDIT_ID = 1, DELETIONS_MAX = 5, EN_NO_SPACE = 0x500 };

MW_OUTPUT g_out{};
// Not cleared by mw_output_reset, since the class stays registered after its windows are gone.
bool g_registered = false; /* the window class, once a process */

// A full buffer is appended first. If that could not empty it, the character is dropped rather
// than written past the end.
void store(char c)
{
    if (g_out.buffered >= MW_OUTPUT_PIECE)
        sm_mw_outwin_append();
    if (g_out.buffered < MW_OUTPUT_PIECE)
        g_out.buffer[g_out.buffered++] = c;
}

// The edit control is the only handle kept; its parent is the output window.
HWND output_window() { return g_out.edit ? GetParent(g_out.edit) : nullptr; }

} // namespace

MW_OUTPUT &mw_output() { return g_out; }

void mw_output_reset()
{
    // WM_DESTROY clears the window's state during this call; the lines below also cover the case
    // without a window. Pending text is discarded, not shown.
    if (HWND w = output_window())
        DestroyWindow(w);
    g_out.edit = nullptr;
    g_out.end = g_out.space_error = g_out.buffered = g_out.posted = 0;
    g_out.pending.clear();
}

extern "C" {

void sm_mw_output_collect(const char *text)
{
    if (!text)
        return;
    try {
        g_out.pending += text;
    } catch (const std::bad_alloc &) {
        sm_mw_output_flush();
        sm_mw_output_show(text);
    }
}

void sm_mw_output_flush(void)
{
    if (g_out.pending.empty())
        return;
    std::string text;
    // Emptied before showing, because a message box runs its own message loop and text collected
    // meanwhile must go to a fresh string.
    text.swap(g_out.pending);
    sm_mw_output_show(text.c_str());
}

// Returns the text's length for any non-null text, even when the exit flag suppresses the box.
int sm_mw_output_show(const char *text)
{
    if (!text)
        return 0;
    MW_STATE &s = mw_state();
    if (sm_inquire(I_BSNESS) != 0) {
        sm_mw_outwin_add(text);
    } else if (!(s.flags & MWF_EXIT)) {
        HWND owner = s.logo_window ? s.logo_window : s.frame;
        MessageBoxA(owner, text, s.app_name ? s.app_name : "", MB_OK);
    }
    return static_cast<int>(std::char_traits<char>::length(text));
}

void sm_mw_outwin_add(const char *text)
{
    if (!text || !*text)
        return;
    // The window must exist before characters are stored, as its WM_CREATE empties the buffer.
    if (!g_out.edit && sm_mw_outwin_register() != 0)
        return;
    for (const char *p = text; *p; ++p) {
        // Lone carriage returns and lone line feeds become pairs, and existing pairs pass through:
        // "a\nb\r\nc" turns into "a\r\nb\r\nc". Only this call's text is examined, so a pair must
        // not be split between calls.
        if (*p == '\r' && p[1] != '\n') {
            store('\r');
            store('\n');
        } else if (*p == '\n' && (p == text || p[-1] != '\r')) {
            store('\r');
            store('\n');
        } else {
            store(*p);
        }
    }
    // One UPDATE in the queue serves the texts added until it is handled.
    if (g_out.posted)
        return;
    g_out.posted = 1;
    // If the queue refuses the message, the update is done at once.
    if (!PostMessageA(output_window(), UPDATE, 0, 0))
        SendMessageA(output_window(), UPDATE, 0, 0);
}

// Creates the window hidden and returns 0, or -1 on failure; UPDATE shows it later.
int sm_mw_outwin_register(void)
{
    MW_STATE &s = mw_state();
    if (!g_registered) {
        WNDCLASSA c{};
        c.lpfnWndProc = sm_mw_outwin_wndproc;
        c.hInstance = s.instance ? s.instance : GetModuleHandleA(nullptr);
        c.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        c.lpszClassName = OUTPUT_CLASS;
        // A class already registered under this name counts as success.
        if (!RegisterClassA(&c) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return -1;
        g_registered = true;
    }
    std::string title = std::string(OUTPUT_CLASS) + (s.app_name ? s.app_name : "");
    HWND w = CreateWindowExA(0, OUTPUT_CLASS, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                             s.instance ? s.instance : GetModuleHandleA(nullptr), nullptr);
    if (!w) {
        g_out.edit = nullptr;
        return -1;
    }
    return 0;
}

void sm_mw_outwin_destroy(void)
{
    if (g_out.edit && IsWindow(g_out.edit))
        DestroyWindow(GetParent(g_out.edit));
}

void sm_mw_outwin_append(void)
{
    HWND e = g_out.edit;
    if (!e || g_out.buffered == 0)
        return;
    // The buffer needs one byte beyond MW_OUTPUT_PIECE for this terminator.
    g_out.buffer[g_out.buffered] = '\0';
    for (int deletions = 0;; ++deletions) {
        g_out.space_error = 0;
        // An empty selection at the end makes EM_REPLACESEL insert instead of overwrite.
        SendMessageA(e, EM_SETSEL, static_cast<WPARAM>(g_out.end), g_out.end);
        SendMessageA(e, EM_SCROLLCARET, 0, 0);
        SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(g_out.buffer));
        if (!g_out.space_error)
            break;
        // After five cuts it gives up with the piece still buffered, so a later append tries
        // again.
        if (deletions == DELETIONS_MAX)
            return;
        /* The oldest fifth goes, at least what is to come in. */
        int length = GetWindowTextLengthA(e);
        // With 510 buffered, a text of 30000 loses 6000, but one of 2000 loses 511, since its
        // fifth is only 400.
        int cut = length / 5 > g_out.buffered + 1 ? length / 5 : g_out.buffered + 1;
        SendMessageA(e, EM_SETSEL, 0, cut);
        SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        // The insertion point moves back by what was cut from the front.
        g_out.end = g_out.end > cut ? g_out.end - cut : 0;
    }
    g_out.end += g_out.buffered;
    g_out.buffered = 0;
    SendMessageA(e, EM_SETSEL, static_cast<WPARAM>(g_out.end), g_out.end);
    SendMessageA(e, EM_SCROLLCARET, 0, 0);
}

LRESULT CALLBACK sm_mw_outwin_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_CREATE:
        g_out.end = g_out.space_error = g_out.buffered = g_out.posted = 0;
        g_out.edit = CreateWindowExA(0, "EDIT", "",
                                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_READONLY |
                                         ES_MULTILINE,
                                     0, 0, 0, 0, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(EDIT_ID)),
                                     reinterpret_cast<CREATESTRUCTA *>(lp)->hInstance, nullptr);
        // -1 makes CreateWindowExA fail, which sm_mw_outwin_register reports.
        return g_out.edit ? 0 : -1;
    case WM_DESTROY:
        if (g_out.edit)
            DestroyWindow(g_out.edit);
        g_out.edit = nullptr;
        g_out.end = g_out.space_error = g_out.buffered = g_out.posted = 0;
        return 0;
    case WM_SIZE:
        // One pixel over on each side puts the edit control's border out of sight.
        if (g_out.edit)
            MoveWindow(g_out.edit, -1, -1, LOWORD(lp) + 2, HIWORD(lp) + 2, TRUE);
        return 0;
    // The edit control covers the client area, so erasing would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_COMMAND:
        // Arrives while EM_REPLACESEL is still being sent, so sm_mw_outwin_append can test the
        // flag right after it.
        if (reinterpret_cast<HWND>(lp) == g_out.edit && HIWORD(wp) == EN_NO_SPACE)
            g_out.space_error = -1;
        return 0;
    case UPDATE:
        // Cleared first, so that text added from here on posts a new UPDATE.
        g_out.posted = 0;
        sm_mw_outwin_append();
        ShowWindow(w, SW_SHOW);
        SetActiveWindow(w);
        return 0;
    default: return DefWindowProcA(w, m, wp, lp);
    }
}

} // extern "C"
