/*
 * help.cpp - the help hook (a help text to the viewer with the configured
 * help file), its set-up from the settings file, and the message filter of
 * menus and help mode.
 */
#include "mwhelp.h"

#include <cstdlib>
#include <cstring>

#include "ini.h"
#include "korv/executive/help.h"
#include "korv/foundation/installed.h"
#include "korv/model/screenstack.h"
#include "mwstate.h"

namespace {

enum { DDE_MODAL_LOOP = 0x8001, MSGF_MENU_CODE = 2, MSGF_USER_HELP = 4196, SWALLOW = 1 };
enum { SLOT_ONLINE_HELP = 105 };

bool in_help_mode() { return (mw_state().flags & MWF_HELP_MODE) != 0; }

int filter(int code, MSG *m)
{
    if (code != MSGF_MENU_CODE && code != MSGF_USER_HELP)
        return 0;
    bool menu = code == MSGF_MENU_CODE;
    MW_STATE &s = mw_state();
    if (menu && m->message == WM_KEYDOWN && m->wParam == VK_F1 && s.frame)
        PostMessageA(s.frame, MW_HELP_REQUEST, MW_HELP_IN_MENU, 0);
    if (!s.help_file || !*s.help_file)
        return 0;
    switch (m->message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (m->wParam == HTMENU)
            return 0;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return !menu && in_help_mode() ? SWALLOW : 0;
    case WM_NCLBUTTONUP:
        if (m->wParam == HTMENU)
            return 0;
        [[fallthrough]];
    case WM_LBUTTONUP:
        if (!menu && in_help_mode())
            PostMessageA(m->hwnd, MW_CONTEXT_HELP, 0, 0);
        return 0;
    case WM_KEYDOWN:
        if (m->wParam == VK_F1 && !(GetKeyState(VK_CONTROL) & 0x8000))
            return (GetKeyState(VK_SHIFT) & 0x8000) ? SWALLOW : 0;
        return 0;
    default: return 0;
    }
}

} // namespace

UINT mw_help_command(const char *text, ULONG_PTR *data)
{
    *data = 0;
    if (!text || std::string(text) == "  ")
        return HELP_CONTENTS;
    unsigned long number = std::strtoul(text, nullptr, 10);
    if (number != 0 && text[0] >= '0' && text[0] <= '9') {
        *data = number;
        return HELP_CONTEXT;
    }
    *data = reinterpret_cast<ULONG_PTR>(text);
    return HELP_PARTIALKEY;
}

extern "C" {

void sm_mw_help_setup(void)
{
    install_single_hook(SLOT_ONLINE_HELP, reinterpret_cast<sm_func_t>(sm_mw_winhelp_hook));
    MW_STATE &s = mw_state();
    std::free(s.help_file);
    s.help_file = nullptr;
    std::string file = sm_mw_ini_get(MW_SEC_HELP, "HelpFile", "");
    if (file.empty())
        return;
    dynatext_collection_set(file.c_str());
    if (const char *found = sm_fi_path(file.c_str())) {
        file = found;
        size_t end = file.find_last_of("\\/:");
        dynatext_books_dir_set(end == std::string::npos ? "" : file.substr(0, end + 1).c_str());
    }
    s.help_file = _strdup(file.c_str());
}

int sm_mw_winhelp_hook(const char *text)
{
    MW_STATE &s = mw_state();
    if (!s.help_file || !*s.help_file)
        return -1;
    ULONG_PTR data = 0;
    UINT command = mw_help_command(text, &data);
    return WinHelpA(s.frame, s.help_file, command, data) ? 0 : -1;
}

LRESULT CALLBACK sm_mw_msgfilter_proc(int code, WPARAM wp, LPARAM lp)
{
    if (code == DDE_MODAL_LOOP)
        return 0;
    if (code < 0)
        return CallNextHookEx(mw_state().msg_filter, code, wp, lp);
    return filter(code, reinterpret_cast<MSG *>(lp));
}

void sm_mw_msgfilter_install(int flag)
{
    MW_STATE &s = mw_state();
    if (flag == 1 && !s.msg_filter)
        s.msg_filter = SetWindowsHookExA(WH_MSGFILTER, sm_mw_msgfilter_proc, nullptr, GetCurrentThreadId());
    else if (flag == 0 && s.msg_filter) {
        UnhookWindowsHookEx(s.msg_filter);
        s.msg_filter = nullptr;
    }
}

} // extern "C"
