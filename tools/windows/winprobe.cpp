/*
 * winprobe.cpp - what people and the end-to-end tests read of a
 * running engine through Win32: every window under the frame (class
 * "korframe") with its class, text, rectangle, visibility and focus, one
 * line each, indented by depth; the engine's text controls add their
 * line count and, holding the caret, its place in the control; tab
 * controls their number of tabs and the selected one; check boxes and
 * radio buttons whether they are checked; and an open
 * pull-down or popup menu (class "#32768"), whose items only its own
 * process can read.
 *
 *   winprobe.exe            the tree, or nothing when no frame exists
 */
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

namespace {

HWND g_focus = nullptr;
HWND g_caret = nullptr;
RECT g_caret_rect{};

/* The engine's own text control: its line count and, where the caret
   is, the caret's place in the control. */
std::string text_control(HWND w, const char *cls)
{
    if (std::string(cls) != "VOSKAmultitext")
        return "";
    DWORD_PTR lines = 0;
    SendMessageTimeoutA(w, EM_GETLINECOUNT, 0, 0, SMTO_ABORTIFHUNG, 1000, &lines);
    std::string out = " lines " + std::to_string(lines);
    if (w == g_caret)
        out += " caret " + std::to_string(g_caret_rect.left) + " " + std::to_string(g_caret_rect.top);
    return out;
}

/* A tab control: its number of tabs and the selected one. */
std::string tab_control(HWND w, const char *cls)
{
    if (std::string(cls) != "SysTabControl32")
        return "";
    DWORD_PTR count = 0, selected = 0;
    SendMessageTimeoutA(w, TCM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 1000, &count);
    SendMessageTimeoutA(w, TCM_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 1000, &selected);
    return " tabs " + std::to_string(count) + " selected " + std::to_string(static_cast<int>(selected));
}

/* A check box or radio button: checked 0, 1, or 2 (indeterminate). */
std::string check_state(HWND w, const char *cls)
{
    if (std::string(cls) != "Button")
        return "";
    switch (GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: break;
    default: return "";
    }
    DWORD_PTR state = 0;
    SendMessageTimeoutA(w, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 1000, &state);
    return " checked " + std::to_string(state);
}

void print(HWND w, int depth)
{
    char cls[128] = "", text[512] = "";
    GetClassNameA(w, cls, sizeof cls);
    /* WM_GETTEXT reaches controls of another process too. */
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000, nullptr);
    RECT r{};
    GetWindowRect(w, &r);
    std::string state = text_control(w, cls) + tab_control(w, cls) + check_state(w, cls);
    std::printf("%*s%s \"%s\" %ld %ld %ld %ld%s%s%s\n", depth * 2, "", cls, text, r.left, r.top, r.right - r.left,
                r.bottom - r.top, state.c_str(), IsWindowVisible(w) ? " visible" : "", w == g_focus ? " focus" : "");
}

void walk(HWND parent, int depth)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        print(c, depth);
        walk(c, depth + 1);
    }
}

BOOL CALLBACK top(HWND w, LPARAM)
{
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof cls);
    std::string name = cls;
    if (name == "#32768") {
        if (IsWindowVisible(w))
            print(w, 0);
        return TRUE;
    }
    if (name != "korframe" && name != "kordlg" && name != "#32770")
        return TRUE;
    DWORD pid = 0;
    DWORD thread = GetWindowThreadProcessId(w, &pid);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(thread, &info)) {
        g_focus = info.hwndFocus;
        g_caret = info.hwndCaret;
        g_caret_rect = info.rcCaret;
    }
    print(w, 0);
    walk(w, 1);
    return TRUE;
}

} // namespace

int main()
{
    EnumWindows(top, 0);
    return 0;
}
