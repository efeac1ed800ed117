/*
 * tooltips.cpp - the layer's tool-tip window. Every tool asks for its
 * text by callback, so each window answers its own tip when it shows.
 */
#include "tooltips.h"

#include <commctrl.h>

#include "mwstate.h"
#include "toolbars.h"

namespace {

// Registers windows, their descendants and tab items as tools of the one tip window in
// mw_state().tooltip, and reads or changes the tip style. Adding and removing both go through
// tool, which does nothing until sm_mw_tooltip_create has succeeded. A tool is identified by its
// window and id together, so removal has to name the same pair as adding did.
enum : UINT { TOOL_FLAGS = TTF_IDISHWND | TTF_SUBCLASS, CHILD_FLAGS_TOP = TTF_IDISHWND };
enum : LONG_PTR { LOW_BITS = 0xFFFF };

void tool(UINT message, HWND window, UINT_PTR id, UINT flags)
{
    HWND tip = mw_state().tooltip;
    if (!tip)
        return;
    TTTOOLINFOA info{};
    // The shorter V1 size is accepted by older and newer common controls alike; a size the control
    // does not know makes adding fail.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.uFlags = flags;
    // The text callback goes to this window, which is the tool itself.
    info.hwnd = window;
    info.uId = id;
    info.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(tip, message, 0, reinterpret_cast<LPARAM>(&info));
}

struct ChildFlags {
    UINT message;
    UINT flags;
};

// EnumChildWindows also visits children of children, and TRUE keeps it going. It returns only
// after the last call, so the caller's ChildFlags can live on the stack.
BOOL CALLBACK each_child(HWND child, LPARAM data)
{
    auto *f = reinterpret_cast<const ChildFlags *>(data);
    tool(f->message, child, reinterpret_cast<UINT_PTR>(child), f->flags);
    return TRUE;
}

/* The toolbars' own tip window, made by the toolbar control. */
HWND toolbar_tips()
{
    for (MW_TOOLBAR *t = mw_toolbars().current; t; t = t->next)
        if (t->window)
            if (auto tips = reinterpret_cast<HWND>(SendMessageA(t->window, TB_GETTOOLTIPS, 0, 0)))
                return tips;
    return nullptr;
}

// The low word holds the class's own styles, the high word the general WS_ ones, which must
// survive. An old style of 0x80000001 with a new 2 becomes 0x80000002; higher bits in style are
// ignored.
void low_style(HWND w, int style)
{
    if (!w)
        return;
    LONG_PTR old = GetWindowLongPtrA(w, GWL_STYLE);
    SetWindowLongPtrA(w, GWL_STYLE, (old & ~LOW_BITS) | (style & LOW_BITS));
}

} // namespace

extern "C" {

void sm_mw_tooltip_create(void)
{
    MW_STATE &s = mw_state();
    if (s.tooltip)
        return;
    s.tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                s.instance ? s.instance : GetModuleHandleA(nullptr), nullptr);
    if (s.tooltip)
        SetWindowPos(s.tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void sm_mw_tooltip_destroy(void)
{
    MW_STATE &s = mw_state();
    if (s.tooltip)
        DestroyWindow(s.tooltip);
    s.tooltip = nullptr;
}

int sm_mw_tooltip_style_get(int32_t *style)
{
    // The layer's own tip takes precedence; a toolbar's is asked only when there is none. The
    // answer is 0 when neither exists, and style is then not written.
    HWND w = mw_state().tooltip ? mw_state().tooltip : toolbar_tips();
    if (!w)
        return 0;
    if (style)
        *style = static_cast<int32_t>(GetWindowLongPtrA(w, GWL_STYLE) & LOW_BITS);
    return 1;
}

void sm_mw_tooltip_style_set(int style)
{
    low_style(mw_state().tooltip, style);
    low_style(toolbar_tips(), style);
}

void sm_mw_tooltip_add(HWND window)
{
    if (!window)
        return;
    tool(TTM_ADDTOOLA, window, reinterpret_cast<UINT_PTR>(window), TOOL_FLAGS);
    ChildFlags f{TTM_ADDTOOLA, TOOL_FLAGS};
    EnumChildWindows(window, each_child, reinterpret_cast<LPARAM>(&f));
}

void sm_mw_tooltip_add_top(HWND window)
{
    if (!window)
        return;
    tool(TTM_ADDTOOLA, window, reinterpret_cast<UINT_PTR>(window), TOOL_FLAGS);
    // Without TTF_SUBCLASS the tip does not watch the children's mouse messages itself; they have
    // to be relayed to it. The window itself is still watched.
    ChildFlags f{TTM_ADDTOOLA, CHILD_FLAGS_TOP};
    EnumChildWindows(window, each_child, reinterpret_cast<LPARAM>(&f));
}

void sm_mw_tooltip_remove(HWND window)
{
    if (!window)
        return;
    tool(TTM_DELTOOLA, window, reinterpret_cast<UINT_PTR>(window), TTF_IDISHWND);
    ChildFlags f{TTM_DELTOOLA, TTF_IDISHWND};
    EnumChildWindows(window, each_child, reinterpret_cast<LPARAM>(&f));
}

void sm_mw_tooltip_remove_tabs(HWND tab)
{
    if (!tab)
        return;
    // Tab tools carry the item index as id, hence no TTF_IDISHWND. The count comes from the
    // control, so call this while the tabs are still in it.
    auto count = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        tool(TTM_DELTOOLA, tab, static_cast<UINT_PTR>(i), 0);
}

} // extern "C"
