/*
 * winprobe.cpp - what people and the end-to-end tests read of a
 * running engine through Win32: every window under the frame (class
 * "korframe") with its class, text, rectangle, visibility and focus, one
 * line each, indented by depth; the engine's text controls add their
 * line count, holding the caret its place in the control, and the
 * offsets of their selected characters ("sel start end"); tab
 * controls their number of tabs and the selected one; check boxes and
 * radio buttons whether they are checked; the engine's grids their
 * headings (each with its place on the screen) and the texts of the rows
 * they show; and an open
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

/* The engine's own text control: its line count, where the caret is,
   the caret's place in the control, and the selected characters. */
std::string text_control(HWND w, const char *cls)
{
    if (std::string(cls) != "VOSKAmultitext")
        return "";
    DWORD_PTR lines = 0;
    SendMessageTimeoutA(w, EM_GETLINECOUNT, 0, 0, SMTO_ABORTIFHUNG, 1000, &lines);
    std::string out = " lines " + std::to_string(lines);
    if (w == g_caret)
        out += " caret " + std::to_string(g_caret_rect.left) + " " + std::to_string(g_caret_rect.top);
    /* the answer packs both ends: no pointer crosses into the engine */
    DWORD_PTR packed = 0;
    SendMessageTimeoutA(w, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 1000, &packed);
    if (LOWORD(packed) != HIWORD(packed))
        out += " sel " + std::to_string(LOWORD(packed)) + " " + std::to_string(HIWORD(packed));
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

/* Messages of the engine's grid control: a cell's text (an address in
   the engine's memory), a column's and a row's span in client pixels. */
enum { GRID_CELL_TEXT = 1325, GRID_COLUMN_SPAN = 1190, GRID_ROW_SPAN = 1191, GRID_COLUMN_COUNT = 1192 };
enum { GRID_SHOWN_ROWS = 1193, CELL_TEXT_MAX = 256 };

bool ask(HWND w, UINT m, WPARAM wp, LPARAM lp, DWORD_PTR *answer)
{
    return SendMessageTimeoutA(w, m, wp, lp, SMTO_ABORTIFHUNG, 1000, answer) != 0;
}

std::string grid_cell(HWND w, HANDLE engine, int row, int column)
{
    DWORD_PTR at = 0;
    if (!ask(w, GRID_CELL_TEXT, 0, row * 256 + column, &at) || !at)
        return "";
    char text[CELL_TEXT_MAX] = "";
    SIZE_T got = 0;
    /* the text lies in the engine: read up to a page's end at most */
    SIZE_T room = CELL_TEXT_MAX - 1;
    ReadProcessMemory(engine, reinterpret_cast<const void *>(at), text, room, &got);
    text[got < room ? got : room] = '\0';
    std::string cell = text;
    cell.erase(cell.find_last_not_of(' ') + 1);
    return cell;
}

/* A grid: a line per heading, "grid-heading <column> "<text>" left top
   width height" on the screen, and a line per row shown, "grid-row <row>
   "<cell>|<cell>|..."" over every column from the row titles on, each
   cell's text without the blanks after it. */
void grid(HWND w, int depth)
{
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) != "korgrid")
        return;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    HANDLE engine = OpenProcess(PROCESS_VM_READ, FALSE, pid);
    if (!engine)
        return;
    /* the control's own answers: scroll bar states are not shared
       between processes everywhere */
    DWORD_PTR last = 0, shown = 0;
    ask(w, GRID_COLUMN_COUNT, 0, 0, &last);
    ask(w, GRID_SHOWN_ROWS, 0, 0, &shown);
    int top = LOWORD(shown), count = HIWORD(shown);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    DWORD_PTR heading = 0;
    ask(w, GRID_ROW_SPAN, 0, 0, &heading);
    for (int c = 0; c <= static_cast<int>(last); ++c) {
        DWORD_PTR span = 0;
        if (!ask(w, GRID_COLUMN_SPAN, static_cast<WPARAM>(c), 0, &span) || static_cast<LONG_PTR>(span) == -1)
            continue;
        int left = LOWORD(span), right = HIWORD(span);
        std::printf("%*sgrid-heading %d \"%s\" %ld %ld %d %d\n", depth * 2, "", c, grid_cell(w, engine, 0, c).c_str(),
                    origin.x + left, origin.y + LOWORD(heading), right - left, HIWORD(heading) - LOWORD(heading));
    }
    for (int r = top; r >= 1 && r < top + count; ++r) {
        std::string line;
        for (int c = 0; c <= static_cast<int>(last); ++c)
            line += (c ? "|" : "") + grid_cell(w, engine, r, c);
        std::printf("%*sgrid-row %d \"%s\"\n", depth * 2, "", r, line.c_str());
    }
    CloseHandle(engine);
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
        grid(c, depth + 1);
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
