/*
 * mwstatusline.cpp - the frame's status bar as the status line: the whole
 * line kept as one text, split over owner-drawn parts by the sections'
 * columns; indicator parts drawn in the button-text colour while lit and
 * grey while not; a click reported to the frame as a column.
 */
#include "mwstatusline.h"

#include <algorithm>
#include <commctrl.h>
#include <cstring>

#include "korv/display/status.h"
#include "mwfonts.h"
#include "mwstate.h"

namespace {

// TEXT_INSET is shared by draw_part and column_at: a click finds the right character because both
// start the text at the same pixel.
enum { HOOK_STATUS_LINE = 1004, AUTO_HEIGHT = 0xFFFF, SECTIONS_MAX = 255, TEXT_INSET = 3, INDICATOR_PAD = 6 };

// Right edges and section types of the one status line, recorded as the messages that set them
// pass through the window procedure. Drawing and clicks need both in step with the sections.
MW_STATUSLINE g_line{};

// Null until MW_SL_INIT has run, and again after WM_NCDESTROY.
MW_MSGLINE_STATE *state_of(HWND w) { return reinterpret_cast<MW_MSGLINE_STATE *>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

bool indicator(int type) { return type == SBS_OVERLAY || type == SBS_CAPS || type == SBS_NUM || type == SBS_SCROLL; }

const char *indicator_label(int type)
{
    switch (type) {
    case SBS_OVERLAY: return "OVR";
    case SBS_CAPS: return "CAP";
    case SBS_NUM: return "NUM";
    default: return "SCR";
    }
}

// Asked anew at each use, so sections may change between calls. The buffer is cut to the count
// given; 0 or less gives an empty list.
std::vector<SB_SECTION_INFO> sections()
{
    std::vector<SB_SECTION_INFO> out(SECTIONS_MAX);
    int n = sb_current(out.data(), SECTIONS_MAX);
    out.resize(n > 0 ? static_cast<size_t>(std::min(n, static_cast<int>(SECTIONS_MAX))) : 0);
    return out;
}

/* First and last column of a section. */
void columns(const std::vector<SB_SECTION_INFO> &s, size_t i, int *first, int *last)
{
    *first = i == 0 ? 0 : s[i - 1].last_column + 1;
    *last = s[i].last_column;
}

// Goes straight to the status bar's own procedure, past sm_mw_msgtext_wndproc, so its messages are
// not handled here a second time.
LRESULT previous(HWND w, MW_MSGLINE_STATE *st, UINT m, WPARAM wp, LPARAM lp)
{
    if (st && st->settings.previous)
        return CallWindowProcA(st->settings.previous, w, m, wp, lp);
    return DefWindowProcA(w, m, wp, lp);
}

/* Every part owner-drawn, so the text is drawn by the frame's WM_DRAWITEM. */
void mark_owner_drawn(HWND w, MW_MSGLINE_STATE *st)
{
    // The low byte of the parameter is the part, the higher bits its style. No text is handed
    // over, because draw_part takes it from the state.
    for (size_t i = 0; i < g_line.right_edges.size(); ++i) {
        WPARAM part = static_cast<WPARAM>(i) | SBT_OWNERDRAW;
        bool separator = i < g_line.section_types.size() && g_line.section_types[i] == SBS_SEPARATOR;
        if (st->settings.border == 0 || separator)
            part |= SBT_NOBORDERS;
        previous(w, st, SB_SETTEXTA, part, 0);
    }
}

// The same text again repaints nothing, which spares flicker; null counts as empty.
int store_text(HWND w, MW_MSGLINE_STATE *st, const char *text)
{
    std::string t = text ? text : "";
    if (t == st->text)
        return TRUE;
    st->text = std::move(t);
    InvalidateRect(w, nullptr, TRUE);
    return TRUE;
}

SIZE text_extent(HWND w, MW_MSGLINE_STATE *st, const char *text, int n)
{
    SIZE size{0, 0};
    HDC dc = GetDC(w);
    if (!dc)
        return size;
    HGDIOBJ old = SelectObject(dc, st->font);
    GetTextExtentPoint32A(dc, text, n, &size);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return size;
}

/* The column under the remembered click, and the click's message. */
LRESULT column_at(HWND w, MW_MSGLINE_STATE *st)
{
    // mouse_message is set only while the click's WM_COMMAND is being sent, so the question has an
    // answer inside that handler and gives 0 at other times.
    if (!st->mouse_message)
        return 0;
    std::vector<SB_SECTION_INFO> s = sections();
    for (size_t i = 0; i < g_line.right_edges.size() && i < s.size(); ++i) {
        RECT r{};
        if (!previous(w, st, SB_GETRECT, i, reinterpret_cast<LPARAM>(&r)) || !PtInRect(&r, st->mouse_at))
            continue;
        int first, last;
        columns(s, i, &first, &last);
        int x = st->mouse_at.x - (r.left + TEXT_INSET);
        std::string part = first < static_cast<int>(st->text.size())
                               ? st->text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1))
                               : "";
        int column = first;
        // The count of characters that fit into x is the index of the one under it: at 8 pixels a
        // character, x 20 fits 2, which is the third character. Beyond the text the last character
        // is taken.
        if (x > 0 && !part.empty()) {
            int fit = 0;
            SIZE size{};
            HDC dc = GetDC(w);
            HGDIOBJ old = SelectObject(dc, st->font);
            GetTextExtentExPointA(dc, part.c_str(), static_cast<int>(part.size()), x, &fit, nullptr, &size);
            SelectObject(dc, old);
            ReleaseDC(w, dc);
            column = first + std::min(fit, static_cast<int>(part.size()) - 1);
        }
        // Column in the low word, mouse message in the high word; the message keeps a hit on
        // column 0 apart from 0 for no hit.
        return MAKELONG(column, st->mouse_message);
    }
    return 0;
}

void draw_part(HDC dc, MW_MSGLINE_STATE *st, size_t part, RECT r)
{
    std::vector<SB_SECTION_INFO> s = sections();
    if (part >= s.size())
        return;
    HGDIOBJ old_font = SelectObject(dc, st->font);
    SetBkMode(dc, TRANSPARENT);
    // An indicator shows a fixed label; its section's text tells just whether it is lit.
    if (indicator(s[part].type)) {
        const char *lit = sm_sb_gettext(static_cast<int>(part));
        SetTextColor(dc, GetSysColor(lit && *lit ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextA(dc, indicator_label(s[part].type), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else {
        int first, last;
        columns(s, part, &first, &last);
        // The line may be shorter than the sections: columns 10 to 19 of a text of 14 give end 14
        // and four characters, and a section beyond the text draws nothing.
        int end = std::min(last + 1, static_cast<int>(st->text.size()));
        if (first < end) {
            bool system = (st->settings.flags & MW_SL_SYSTEM_COLOURS) != 0;
            SetTextColor(dc, system ? GetSysColor(COLOR_BTNTEXT) : st->settings.text);
            RECT t = r;
            t.left += TEXT_INSET;
            DrawTextA(dc, st->text.c_str() + first, end - first, &t,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EXTERNALLEADING);
        }
    }
    SelectObject(dc, old_font);
}

// Tried in order: a stock font's name, a font description, then the fixed system font, so an
// unknown name still gives a font.
HFONT named_font(const char *name)
{
    int stock = 0;
    if (name && sm_mw_stock_font_find(name, &stock))
        return static_cast<HFONT>(GetStockObject(stock));
    LOGFONTA lf{};
    if (name && *name && sm_mw_font_spec_parse(&lf, name) != 0)
        if (HFONT f = sm_mw_font_get(&lf))
            return f;
    return static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
}

} // namespace

MW_STATUSLINE &mw_statusline() { return g_line; }

void mw_statusline_reset() { g_line = MW_STATUSLINE{}; }

// Sections before the message section are packed from the left at their own width; from the last
// one back they are set from the right, and the message section takes what remains. Bar 400,
// border 0, gap 2, no grip, 8 pixels a column, indicator 24: a text of 10 columns, the message and
// CAPS get the edges 85, 368 and 400.
std::vector<int> mw_status_parts(const std::vector<int> &types, const std::vector<int> &widths, int bar_width,
                                 int border, int gap, bool grip, int char_width, int indicator_width,
                                 int scrollbar_width)
{
    size_t n = types.size();
    std::vector<int> edges(n, 0);
    if (n == 0)
        return edges;
    int limit = bar_width - border;
    // An indicator or other fixed section at the end must stay clear of the size grip; a message
    // or text section may run under it.
    int last_type = types[n - 1];
    if (grip && last_type != SBS_MSGLINE && last_type != SBS_TEXT)
        limit -= scrollbar_width;
    auto width_of = [&](size_t i) {
        return indicator(types[i]) ? indicator_width + INDICATOR_PAD : widths[i] * char_width + INDICATOR_PAD;
    };
    // Without a message section msg ends at n: the first loop places the whole line and the second
    // does not run.
    size_t msg = 0;
    while (msg < n && types[msg] != SBS_MSGLINE)
        ++msg;
    int x = 0;
    for (size_t i = 0; i < msg && i < n; ++i) {
        edges[i] = std::min(x + width_of(i) - 1, limit);
        x = edges[i] + gap + 1;
    }
    for (size_t i = n; i-- > msg;) {
        // When the left sections have used up the room, the part shrinks to the edge of the last
        // of them, x - gap - 1, so the edges do not run backwards.
        int right = limit;
        if (right < x)
            right = x == 0 ? 0 : x - gap - 1;
        edges[i] = right;
        /* A text section last lies partly under the grip: it is wider. */
        int extra = i == n - 1 && types[i] == SBS_TEXT && grip ? scrollbar_width : 0;
        limit -= width_of(i) + extra + gap;
    }
    return edges;
}

extern "C" {

// Messages that work without a state come first; a window without one then gets the default
// handling. Text, font and clicks are kept in the state, and what is not answered here goes on to
// the status bar's procedure.
LRESULT CALLBACK sm_mw_msgtext_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    MW_MSGLINE_STATE *st = state_of(w);
    switch (m) {
    case MW_SL_INIT: {
        auto *settings = reinterpret_cast<const MW_MSGLINE_SETTINGS *>(lp);
        if (!settings)
            return -1;
        // The settings are copied, so the sender's block may go after the call. A second
        // MW_SL_INIT replaces the state and frees the old one.
        auto *fresh = new (std::nothrow) MW_MSGLINE_STATE{*settings, nullptr, 0, {0, 0}, {}};
        if (!fresh)
            return -1;
        fresh->font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
        g_line.default_border = settings->border;
        delete st;
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(fresh));
        return 0;
    }
    case WM_NCDESTROY: {
        // The status bar's procedure runs first, while the state still tells which one it is; then
        // the window lets go of the state before it is freed, so that no later message finds it.
        LRESULT r = previous(w, st, m, wp, lp);
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        if (st && st->settings.previous)
            SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(st->settings.previous));
        delete st;
        return r;
    }
    default: break;
    }
    if (!st)
        return DefWindowProcA(w, m, wp, lp);
    switch (m) {
    case WM_SETTEXT: {
        // The text stays in the state and is not passed on; the status bar itself knows just the
        // owner-drawn parts.
        int stored = store_text(w, st, reinterpret_cast<const char *>(lp));
        /* The sections may have come after the bar. */
        if (g_line.right_edges.empty() && w == mw_state().status_window)
            sm_mw_status_layout(0);
        mark_owner_drawn(w, st);
        return stored;
    }
    case WM_GETTEXT: {
        if (wp == 0)
            return 0;
        // At most wp - 1 bytes and the terminator: a buffer of 5 gets four bytes of a longer text,
        // and 4 is returned.
        size_t n = std::min(st->text.size(), static_cast<size_t>(wp) - 1);
        std::memcpy(reinterpret_cast<char *>(lp), st->text.data(), n);
        reinterpret_cast<char *>(lp)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(st->text.size());
    case WM_SETFONT:
        // A handle that is not a font is not stored, since measuring and drawing select the stored
        // one.
        if (wp && GetObjectType(reinterpret_cast<HGDIOBJ>(wp)) == OBJ_FONT)
            st->font = reinterpret_cast<HFONT>(wp);
        break;
    case WM_GETFONT:
        return st->font == GetStockObject(SYSTEM_FONT) ? 0 : reinterpret_cast<LRESULT>(st->font);
    case WM_SIZE: {
        LRESULT r = 0;
        // Only with automatic height does the status bar size itself; the parts are laid out again
        // in both cases, as their edges depend on the width.
        if (st->settings.height == AUTO_HEIGHT)
            r = previous(w, st, m, wp, lp);
        sm_mw_status_layout(0);
        return r;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        // SendMessage returns after the parent has handled the click, so MW_SL_COLUMN_AT works
        // inside that handler; the message is cleared afterwards. The casts to short keep the sign
        // of negative coordinates.
        st->mouse_message = m;
        st->mouse_at = POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (HWND parent = GetParent(w))
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), MW_SL_CLICKED), reinterpret_cast<LPARAM>(w));
        st->mouse_message = 0;
        break;
    case SB_SETPARTS: {
        int count = static_cast<int>(wp);
        auto *edges = reinterpret_cast<const int *>(lp);
        // Recorded here and then passed on, so the record matches what the status bar was told;
        // null edges empty it.
        g_line.right_edges.assign(edges, edges + (edges && count > 0 ? count : 0));
        break;
    }
    case MW_SL_EXTENT: {
        SIZE size = text_extent(w, st, reinterpret_cast<const char *>(lp), static_cast<int>(wp));
        return MAKELONG(size.cx, size.cy);
    }
    case MW_SL_SIZE_FOR: {
        TEXTMETRICA tm{};
        HDC dc = GetDC(w);
        HGDIOBJ old = SelectObject(dc, st->font);
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(w, dc);
        int height = st->settings.height == AUTO_HEIGHT ? tm.tmHeight : st->settings.height;
        return MAKELONG(static_cast<int>(wp) * tm.tmMaxCharWidth, height);
    }
    case MW_SL_COLUMN_AT: return column_at(w, st);
    case MW_SL_SECTION_TYPES: {
        auto *types = reinterpret_cast<const int *>(lp);
        g_line.section_types.assign(types, types + (types ? wp : 0));
        return 0;
    }
    default: break;
    }
    return previous(w, st, m, wp, lp);
}

// Settings come from the argument, else from the bar now up so that its successor looks alike,
// else from the loose arguments and the system colours. The new bar is returned and not stored;
// layout and drawing use status_window of the state.
HWND sm_mw_statusline_create(HWND frame, const MW_MSGLINE_SETTINGS *settings, int height, int border, int flags,
                             const char *font)
{
    MW_STATE &s = mw_state();
    MW_MSGLINE_SETTINGS block{};
    if (settings) {
        block = *settings;
    } else if (MW_MSGLINE_STATE *old = s.status_window ? state_of(s.status_window) : nullptr) {
        block = old->settings;
    } else {
        block.border = static_cast<int16_t>(border);
        block.flags = static_cast<uint16_t>(flags);
        block.face = GetSysColor(COLOR_BTNFACE);
        block.highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
        block.shadow = GetSysColor(COLOR_BTNSHADOW);
        block.text = GetSysColor(COLOR_BTNTEXT);
        block.height = static_cast<uint16_t>(height < 0 ? AUTO_HEIGHT : height);
    }
    RECT client{};
    GetClientRect(frame, &client);
    HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_CLIPSIBLINGS | SBARS_SIZEGRIP, 0, client.bottom,
                               0, 0, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(MW_STATUS_BAR_ID)),
                               s.instance, nullptr);
    if (!bar)
        return nullptr;
    // Must be in the block before MW_SL_INIT copies it; a procedure carried over from an old bar
    // is overwritten here.
    block.previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sm_mw_msgtext_wndproc)));
    if (SendMessageA(bar, MW_SL_INIT, 0, reinterpret_cast<LPARAM>(&block)) != 0) {
        DestroyWindow(bar);
        return nullptr;
    }
    SendMessageA(bar, WM_SETFONT, reinterpret_cast<WPARAM>(named_font(font)), 0);
    if (s.widget_hook)
        s.widget_hook(HOOK_STATUS_LINE, static_cast<int>(reinterpret_cast<intptr_t>(bar)), nullptr);
    ShowWindow(bar, SW_SHOW);
    return bar;
}

void sm_mw_statusline_position(const RECT *rect)
{
    MW_STATE &s = mw_state();
    if (s.status_window) {
        // Zero columns asks for the height alone. A status bar takes up a new minimum height at
        // WM_SIZE, hence the message after it.
        LRESULT size = SendMessageA(s.status_window, MW_SL_SIZE_FOR, 0, 0);
        SendMessageA(s.status_window, SB_SETMINHEIGHT, HIWORD(size), 0);
        SendMessageA(s.status_window, WM_SIZE, 0, 0);
    }
    if (s.mdi_client && rect)
        MoveWindow(s.mdi_client, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
}

// Turns sections and font measures into edges and sends them to the bar. Does nothing without a
// bar, its state or sections; WM_SETTEXT calls it again while no edges are known.
void sm_mw_status_layout(int flag)
{
    HWND bar = mw_state().status_window;
    MW_MSGLINE_STATE *st = bar ? state_of(bar) : nullptr;
    if (!st)
        return;
    std::vector<SB_SECTION_INFO> s = sections();
    if (s.empty())
        return;
    int borders[3] = {0, 0, 0};
    previous(bar, st, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    RECT client{};
    GetClientRect(bar, &client);
    TEXTMETRICA tm{};
    HDC dc = GetDC(bar);
    HGDIOBJ old = SelectObject(dc, st->font);
    GetTextMetricsA(dc, &tm);
    SIZE label{};
    // One label's width serves for the four indicators, so they come out equally wide.
    GetTextExtentPoint32A(dc, "CAP", 3, &label);
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    std::vector<int> types, widths;
    for (const SB_SECTION_INFO &i : s) {
        types.push_back(i.type);
        widths.push_back(i.width < 0 ? 0 : i.width);
    }
    bool grip = (GetWindowLongA(bar, GWL_STYLE) & SBARS_SIZEGRIP) != 0;
    // A column is taken as the mean of the average and the widest character: 7 and 15 give 11.
    std::vector<int> edges =
        mw_status_parts(types, widths, client.right, borders[1], borders[2], grip,
                        (tm.tmAveCharWidth + tm.tmMaxCharWidth) / 2, label.cx, GetSystemMetrics(SM_CXVSCROLL));
    // Both records must be in place before mark_owner_drawn, which walks the edges and looks up
    // the separators.
    SendMessageA(bar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    SendMessageA(bar, MW_SL_SECTION_TYPES, types.size(), reinterpret_cast<LPARAM>(types.data()));
    if (flag == 1) {
        mark_owner_drawn(bar, st);
        for (int vk : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL})
            sm_mw_key_state_lights(vk);
    } else {
        mark_owner_drawn(bar, st);
    }
    InvalidateRect(bar, nullptr, TRUE);
}

void sm_mw_key_state_lights(int vk)
{
    int type = vk == VK_CAPITAL ? SBS_CAPS : vk == VK_NUMLOCK ? SBS_NUM : vk == VK_SCROLL ? SBS_SCROLL : -1;
    if (type < 0)
        return;
    // The low bit is the toggle state, not whether the key is held down. The section's text
    // carries the result to draw_part: the label means lit, empty means not.
    bool on = (GetKeyState(vk) & 1) != 0;
    std::vector<SB_SECTION_INFO> s = sections();
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].type == type)
            sm_sb_settext(static_cast<int>(i), on ? indicator_label(type) : "");
    if (HWND bar = mw_state().status_window)
        InvalidateRect(bar, nullptr, TRUE);
}

int sm_mw_status_drawitem(const DRAWITEMSTRUCT *item)
{
    HWND bar = mw_state().status_window;
    MW_MSGLINE_STATE *st = bar ? state_of(bar) : nullptr;
    if (!item || !st || item->itemID >= g_line.right_edges.size())
        return 0;
    RECT r{};
    previous(bar, st, SB_GETRECT, item->itemID, reinterpret_cast<LPARAM>(&r));
    // Without a border the part is drawn over the full client height instead of the rectangle the
    // status bar gives.
    if (st->settings.border == 0) {
        RECT client{};
        GetClientRect(bar, &client);
        r.top = client.top;
        r.bottom = client.bottom;
    }
    draw_part(item->hDC, st, item->itemID, r);
    return 1;
}

} // extern "C"
