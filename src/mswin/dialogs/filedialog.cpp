/*
 * filedialog.cpp - the open and save dialogs and the folder browser.
 */
#include "filedialog.h"

#include <commdlg.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "mwfonts.h"
#include "korv/display.h"
#include "korv/display/status.h"
#include "korv/foundation/records.h"
#include "mwstate.h"
#include "shellfolder.h"

namespace {

// Runs the Windows open and save dialogs and the folder browser for a FILEBOX_REQUEST and stores
// the answer in it. When check boxes are asked for, sm_mw_file_dialog installs a hook; at
// WM_INITDIALOG the hook adds the boxes and replaces the dialog's window procedure, so that their
// clicks arrive here. Hook, clicks and request meet in g_dialog, which therefore serves one
// running dialog at a time. The request merely points at the path texts, which g_dialog owns and
// frees at the next dialog or a reset.
enum { NAME_BUFFER = 256, READ_ONLY_BOX = 1040, TYPE_COMBO = 1136, NO_MEMORY = -1, BUSY_AT_ONCE = 2 };
enum { HOOK_BOX1 = 1012, HOOK_BOX2 = 1013 };

MW_FILE_DIALOG g_dialog;

bool same(const std::string &a, const char *b) { return _stricmp(a.c_str(), b) == 0; }

void pair(std::string &list, const std::string &description, const std::string &pattern)
{
    // Each text carries its own NUL inside the std::string, so the list has to be handled by
    // length, not as a C string.
    list.append(description).push_back('\0');
    list.append(pattern).push_back('\0');
}

/* An ampersand not followed by a letter stays an ampersand on screen. */
std::string box_text(const char *text)
{
    std::string out;
    for (const char *p = text ? text : ""; *p; ++p) {
        out += *p;
        // Windows takes a single & as the mark of an access key, so "A & B" becomes "A && B" while
        // "&Read" is left alone. At the end of the text p[1] is the NUL, so a final & is doubled
        // too.
        if (*p == '&' && !std::isalpha(static_cast<unsigned char>(p[1])))
            out += '&';
    }
    return out;
}

char *copy_of(const std::string &text)
{
    auto *p = static_cast<char *>(std::malloc(text.size() + 1));
    if (p)
        std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

void box_clicked(HWND dialog, int id)
{
    // The boxes are made with BS_CHECKBOX, which Windows does not toggle by itself, so the new
    // mark is set here from the old one.
    const bool checked = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
    CheckDlgButton(dialog, id, checked ? BST_UNCHECKED : BST_CHECKED);
    if (checked) {
        g_dialog.state = 0;
        return;
    }
    const int other = id == MW_FILE_BOX1 ? MW_FILE_BOX2 : MW_FILE_BOX1;
    // The other box is cleared only when filebox_flags_get() is non-zero; state takes the box just
    // checked in either case.
    if (GetDlgItem(dialog, other) && filebox_flags_get())
        CheckDlgButton(dialog, other, BST_UNCHECKED);
    g_dialog.state = id;
}

LRESULT CALLBACK explorer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && (LOWORD(wparam) == MW_FILE_BOX1 || LOWORD(wparam) == MW_FILE_BOX2)) {
        box_clicked(window, LOWORD(wparam));
        return 0;
    }
    return CallWindowProcA(g_dialog.dialog_proc, window, message, wparam, lparam);
}

void add_boxes(HWND dialog)
{
    const char *texts[2] = {nullptr, nullptr};
    filebox_texts_get(&texts[0], &texts[1]);
    HWND read_only = GetDlgItem(dialog, READ_ONLY_BOX), combo = GetDlgItem(dialog, TYPE_COMBO);
    RECT row{}, types{}, outer{};
    if (read_only)
        GetWindowRect(read_only, &row);
    if (combo)
        GetWindowRect(combo, &types);
    // GetWindowRect gives screen coordinates, but child windows are placed in the dialog's client
    // coordinates. Each RECT is converted as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&row), 2);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&types), 2);
    const int height = row.bottom > row.top ? row.bottom - row.top : 20;
    // With no read-only box to lend its row, the boxes go just below the present client area, in
    // the strip the resize adds.
    if (!read_only) {
        RECT client{};
        GetClientRect(dialog, &client);
        row = RECT{types.left, client.bottom, types.right, client.bottom + height};
    }
    GetWindowRect(dialog, &outer);
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The row is cut into thirds, with the boxes in the first and the last: a type list 300 wide
    // gives width 100 and offsets 0 and 200.
    const int width = (types.right > types.left ? types.right - types.left : 300) / 3;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    for (int i = 0; i < 2; ++i) {
        const int id = i == 0 ? MW_FILE_BOX1 : MW_FILE_BOX2;
        // The ids 16 and 32 are also the request bits: flags 33 asks for a save dialog with the
        // second box alone.
        if (!(g_dialog.flags & id))
            continue;
        const int x = row.left + (i == 0 ? 0 : 2 * width);
        HWND box = CreateWindowExA(0, "button", box_text(texts[i]).c_str(),
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, x, row.top, width, height, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (g_dialog.state == id)
            CheckDlgButton(dialog, id, BST_CHECKED);
        if (mw_state().widget_hook)
            mw_state().widget_hook(id == MW_FILE_BOX1 ? HOOK_BOX1 : HOOK_BOX2, 0, dialog);
    }
    // state is read back from the boxes actually made, so a starting value that matches neither
    // becomes 0.
    g_dialog.state = 0;
    for (int id : {MW_FILE_BOX1, MW_FILE_BOX2})
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
            g_dialog.state = id;
    g_dialog.dialog = dialog;
    // The old procedure has to be kept, since explorer_proc passes it everything but the boxes'
    // clicks.
    g_dialog.dialog_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(explorer_proc)));
}

UINT_PTR CALLBACK hook(HWND child, UINT message, WPARAM, LPARAM)
{
    /* The Explorer dialog's hook gets a child; its parent is the dialog. */
    if (message == WM_INITDIALOG)
        add_boxes(GetParent(child));
    return 0;
}

/* The extension of a first pattern "*.x" (not "*.*"), for the default. */
std::string default_extension(const std::string &filters)
{
    // The first pattern starts after the first description's NUL, so the list must hold at least
    // one pair. "*.txt" gives "txt".
    const char *first_pattern = filters.c_str() + std::strlen(filters.c_str()) + 1;
    if (first_pattern[0] == '*' && first_pattern[1] == '.' && first_pattern[2] && first_pattern[2] != '*')
        return first_pattern + 2;
    return "";
}

} // namespace

MW_FILE_DIALOG &mw_file_dialog_state() { return g_dialog; }

void mw_file_dialog_reset()
{
    std::free(g_dialog.path);
    std::free(g_dialog.directory);
    g_dialog = MW_FILE_DIALOG{};
}

std::string mw_file_dialog_filters(const char *pattern)
{
    static const struct {
        const char *pattern, *description;
    } KNOWN[] = {
        {"*.dic", "Repositories (*.dic)"}, {"*.lib", "Libraries (*.lib)"},     {"*.qpl", "QPL Files (*.qpl)"},
        {"*.mnu", "Menu Files (*.mnu)"},   {"*.java", "Java Files (*.java)"}, {"*.txt", "Text Files (*.txt)"},
        {"*.ctl", "Control String Files (*.ctl)"},
    };
    std::string p = pattern ? pattern : "", list;
    const char *extension = kind_default_ext(KIND_SCREEN);
    const std::string screens = std::string("*.") + (extension ? extension : "");
    bool done = false;
    // A screen pattern also offers *.scr, in the case of its own last letter: with the extension
    // "abc", "*.ABC" gives the pattern "*.ABC; *.SCR".
    if (extension && *extension && same(p, screens.c_str())) {
        const bool scr = same(p, "*.scr");
        const char *more = std::isupper(static_cast<unsigned char>(p.back())) ? "; *.SCR" : "; *.scr";
        pair(list, "Korvimund Screens (" + p + (scr ? "" : "; *.scr") + ")", scr ? p : p + more);
        done = true;
    }
    for (const auto &k : KNOWN)
        if (!done && same(p, k.pattern)) {
            pair(list, k.description, p);
            done = true;
        }
    // An unlisted "*.x" describes itself. Anything else, such as "report.txt", adds no pair and
    // leaves All Files alone in the list.
    if (!done && p.size() >= 2 && p.compare(0, 2, "*.") == 0 && p != "*.*")
        pair(list, p, p);
    pair(list, "All Files (*.*)", "*.*");
    list.push_back('\0');
    return list;
}

extern "C" {

int sm_mw_file_dialog(int flags, FILEBOX_REQUEST *request)
{
    if (!request)
        return NO_MEMORY;
    sm_flush();
    char name[NAME_BUFFER] = {};
    std::snprintf(name, sizeof name, "%s", request->pattern ? request->pattern : "");
    int length = 0;
    const char *set = filebox_filter_list(&length);
    std::string filters = set ? std::string(set, static_cast<size_t>(length)) : mw_file_dialog_filters(request->pattern);
    const std::string extension = default_extension(filters);
    const std::string directory = request->directory ? request->directory : "";
    const std::string title = request->title && *request->title ? request->title : " ";

    // ofn holds bare pointers into name, filters, directory, title and extension, so these locals
    // must live until the dialog returns.
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = sm_mw_modal_begin_end(1);
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXTENSIONDIFFERENT | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    g_dialog.flags = flags;
    g_dialog.state = request->button_bits;
    if (flags & (MW_FILE_BOX1 | MW_FILE_BOX2)) {
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = hook;
        ofn.lCustData = flags;
    }
    const uint32_t busy = mw_state().flags & MWF_BUSY;
    mw_state().flags &= ~MWF_BUSY;
    BOOL chosen;
    if (flags & MW_FILE_SAVE)
        chosen = GetSaveFileNameA(&ofn);
    else {
        ofn.Flags |= OFN_FILEMUSTEXIST;
        chosen = GetOpenFileNameA(&ofn);
        if (flags & (MW_FILE_BOX1 | MW_FILE_BOX2))
            request->button_bits = g_dialog.state;
    }
    // Pairs with the call that supplied the owner window. It stands before the early returns so
    // that a cancelled dialog ends the modal state too.
    sm_mw_modal_begin_end(0);
    mw_state().flags |= busy;
    g_dialog.dialog = nullptr;
    request->result = request->end_directory = nullptr;
    /* The last answer's texts are the layer's until the next dialog. */
    std::free(g_dialog.path);
    std::free(g_dialog.directory);
    g_dialog.path = g_dialog.directory = nullptr;
    // A dialog that fails also returns FALSE and is reported as cancelled.
    if (!chosen)
        return MW_FILE_CANCELLED;
    std::string path = name;
    g_dialog.path = copy_of(path);
    if (!g_dialog.path)
        return NO_MEMORY;
    request->result = g_dialog.path;
    size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos) {
        // The directory keeps its last backslash: "C:\work\a.txt" gives "C:\work\".
        g_dialog.directory = copy_of(path.substr(0, slash + 1));
        request->end_directory = g_dialog.directory;
    }
    sm_delay_cursor(BUSY_AT_ONCE);
    return 0;
}

int sm_mw_folder_browse(FILEBOX_REQUEST *request)
{
    if (!request)
        return 1;
    HWND owner = sm_mw_modal_begin_end(1);
    char *chosen = mw_shell_folder_pick(owner, request->title);
    sm_mw_modal_begin_end(0);
    // g_dialog takes over the malloc'd block from the browser. After a cancel both path and result
    // are null, while the return value is still 1.
    std::free(g_dialog.path);
    g_dialog.path = chosen;
    request->result = chosen;
    return 1;
}

} // extern "C"
