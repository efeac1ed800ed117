/*
 * winprobe.cpp - what people and the end-to-end tests read of a
 * running engine through Win32: every window under the frame (class
 * "korframe") with its class, text, rectangle, visibility and focus, one
 * line each, indented by depth.
 *
 *   winprobe.exe            the tree, or nothing when no frame exists
 */
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HWND g_focus = nullptr;

void print(HWND w, int depth)
{
    char cls[128] = "", text[512] = "";
    GetClassNameA(w, cls, sizeof cls);
    /* WM_GETTEXT reaches controls of another process too. */
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000, nullptr);
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("%*s%s \"%s\" %ld %ld %ld %ld%s%s\n", depth * 2, "", cls, text, r.left, r.top, r.right - r.left,
                r.bottom - r.top, IsWindowVisible(w) ? " visible" : "", w == g_focus ? " focus" : "");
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
    if (name != "korframe" && name != "kordlg" && name != "#32770")
        return TRUE;
    DWORD pid = 0;
    DWORD thread = GetWindowThreadProcessId(w, &pid);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(thread, &info))
        g_focus = info.hwndFocus;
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
