/*
 * msgbox.cpp - operation 2560: the message box the core prepared, shown
 * modally over the application. Standard buttons go to the system's box;
 * buttons of the application's own get a dialog template built here, laid
 * out in pixels of the message font and converted to dialog units. The
 * answer is pushed as one key, which the screen manager reads.
 */
#include "mwmsgbox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "korv/foundation.h"
#include "korv/model.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "korv/props.h"
#include "mwstate.h"
#include "mwfonts.h"
#include "screens.h"
#include "threed.h"

namespace {

/* Inquiry codes of the yes and no texts, the acknowledge key's option. */
enum { P_YES = 256, P_NO = 257, ER_ACK_KEY = 14, NOCHANGE = 65535 };
enum { PR_MESSAGE_BOX_WIDTH = 3328 };
// Pixels. BUTTON_ROW is the height the row adds to the box: 28 for the buttons and 10 below them.
enum { MARGIN = 18, BUTTON_MIN = 70, BUTTON_GAP = 16, BUTTON_HEIGHT = 28, BUTTON_ROW = 38, MIN_BOTTOM = 70,
       TEXT_INSET = 10 };
enum : DWORD { MB_ICON_BITS = 0x70, MB_SYSTEM_MODAL = 0x1000 };
// In a dialog template 0xFFFF announces that the next word is a class atom instead of a name; 0x80
// is the button and 0x82 the static class.
enum : WORD { ORDINAL = 0xFFFF, CLASS_BUTTON = 0x80, CLASS_STATIC = 0x82 };
// A button's key travels as a dialog id: the key less '0', cut to four bits, and back by adding
// '0'. Keys '0' to '?' (48 to 63) survive the round trip.
enum { BUTTON_ID_BITS = 0xF, KEY_OF_ID = '0' };
enum : WORD { DC_HAS_DEF_ID = 0x534B };
// The structure's size through lfMessageFont, 24 + 60 + 8 + 60 + 8 + 3 * 60 = 340 bytes, without
// the trailing iPaddedBorderWidth.
enum { NONCLIENT_METRICS_SIZE = 340 };

/* The font the built box measures with and its controls use. */
struct MsgBoxFont {
    HFONT font;
    bool made; /* created here, deleted after the box */
};
// Set by message_font, read by the dialog procedure and emptied by font_release, so it serves one
// box at a time.
MsgBoxFont g_font{};

UINT style_of(int kind)
{
    switch (kind) {
    case 2: return MB_ICONERROR;
    case 3: return MB_ICONINFORMATION;
    case 4: return MB_ICONWARNING;
    case 5: return MB_ICONQUESTION | MB_YESNO;
    default: return MB_OK;
    }
}

// Stops at the first button not present, so button i of the request is also button i of the
// layout.
int count_buttons(const PI_MESSAGE &m)
{
    int n = 0;
    while (n < 5 && m.buttons[n].present)
        ++n;
    return n;
}

void put_dword(std::vector<WORD> &t, DWORD v)
{
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
}

// Length -1 makes the count include the terminator: "OK" gives three words. A failed conversion
// leaves a single zero word, an empty string to the template.
void put_text(std::vector<WORD> &t, const char *text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    for (wchar_t c : wide)
        t.push_back(static_cast<WORD>(c));
}

// Pixels to dialog units, a quarter of bx across and an eighth of by down. Positions round down;
// sizes round up so that a control is not cut below its measure. With bx 8, 71 pixels are 35 as a
// position and 36 as a width.
struct Units {
    int bx, by;
    short x(int v) const { return static_cast<short>(v * 4 / bx); }
    short y(int v) const { return static_cast<short>(v * 8 / by); }
    short w(int v) const { return static_cast<short>((bx + v * 4 - 1) / bx); }
    short h(int v) const { return static_cast<short>((by + v * 8 - 1) / by); }
};

void put_item(std::vector<WORD> &t, const Units &u, DWORD style, const RECT &r, WORD id, WORD cls, const char *title)
{
    // Items must start on a DWORD boundary, so an odd count of words so far needs one of padding.
    if (t.size() % 2)
        t.push_back(0);
    put_dword(t, style | WS_CHILD | WS_VISIBLE);
    put_dword(t, 0);
    t.push_back(static_cast<WORD>(u.x(r.left)));
    t.push_back(static_cast<WORD>(u.y(r.top)));
    t.push_back(static_cast<WORD>(u.w(r.right - r.left)));
    t.push_back(static_cast<WORD>(u.h(r.bottom - r.top)));
    t.push_back(id);
    t.push_back(ORDINAL);
    t.push_back(cls);
    put_text(t, title);
    t.push_back(0);
}

// Leaves the font in g_font as well as returning it. A font_release must follow once the dialog is
// over; it deletes a created font and leaves the stock one alone.
HFONT message_font()
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = NONCLIENT_METRICS_SIZE;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, NONCLIENT_METRICS_SIZE, &metrics, 0))
        if (HFONT f = CreateFontIndirectA(&metrics.lfMessageFont)) {
            g_font = {f, true};
            return f;
        }
    g_font = {static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), false};
    return g_font.font;
}

void font_release()
{
    if (g_font.made)
        DeleteObject(g_font.font);
    g_font = {};
}

SIZE extent(HDC dc, const char *text)
{
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
    return s;
}

BOOL CALLBACK set_font(HWND child, LPARAM font)
{
    SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

/* The screens shown as dialog windows, disabled while the box shows. */
std::vector<HWND> disable_dialog_screens()
{
    std::vector<HWND> disabled;
    for (SCREEN_REC *screen = sm_pi_current_screen(); screen; screen = screen->below) {
        PI_SCREEN *pi = sm_pi_screen_of_screen(screen);
        MW_SCREEN *rec = pi && sm_pi_screen_is_dialog_window(pi) ? mw_screen_rec(pi) : nullptr;
        // Windows already disabled are left out of the list, so the caller does not enable them
        // afterwards.
        if (rec && rec->window && IsWindowEnabled(rec->window)) {
            EnableWindow(rec->window, FALSE);
            disabled.push_back(rec->window);
        }
    }
    return disabled;
}

} // namespace

// Buttons share one width, that of the widest label but at least 70. Text 200 by 16 with labels of
// 40 and 90 gives buttons 90 wide, a row of (90 + 16) * 2 - 16 = 196, a box of 236 by 70 with the
// text at 18, 27, and buttons at x 20 and 126; the row then raises the height to 108.
MW_MSGBOX_LAYOUT mw_msgbox_layout(int text_width, int text_height, const std::vector<int> &label_widths,
                                  int icon_size)
{
    MW_MSGBOX_LAYOUT l{};
    int count = static_cast<int>(label_widths.size());
    l.button_width = static_cast<int>(BUTTON_MIN);
    for (int w : label_widths)
        l.button_width = std::max(l.button_width, w);
    l.row_width = count ? (l.button_width + BUTTON_GAP) * count - BUTTON_GAP : 0;
    int content = std::max(text_width, l.row_width);
    RECT r{0, 0, content + 2 * MARGIN, std::max<int>(text_height + 2 * MARGIN, MIN_BOTTOM)};
    if (icon_size > 0) {
        int top = (r.bottom - icon_size) / 2;
        l.icon = RECT{MARGIN, top, MARGIN + icon_size, top + icon_size};
        // Both edges move by the icon and a margin, so the text shifts right and keeps its room. A
        // 32 pixel icon turns 0 and 236 into 50 and 286, and the text starts at 68.
        r.left += icon_size + MARGIN;
        r.right += icon_size + MARGIN;
    }
    int top = (r.bottom - text_height) / 2;
    l.text = RECT{r.left + MARGIN, top, r.left + MARGIN + text_width, top + text_height};
    if (count) {
        int x = (r.right - l.row_width) / 2;
        for (int i = 0; i < count; ++i) {
            l.buttons.push_back(RECT{x, r.bottom, x + l.button_width, r.bottom + BUTTON_HEIGHT});
            x += l.button_width + BUTTON_GAP;
        }
        r.bottom += BUTTON_ROW;
    }
    l.bounds = r;
    return l;
}

std::vector<WORD> mw_msgbox_template(const MW_MSGBOX_LAYOUT &l, const char *title, const char *text,
                                     const PI_MESSAGE &m, DWORD style_bits, bool icon, int bx, int by)
{
    Units u{bx > 0 ? bx : 1, by > 0 ? by : 1};
    std::vector<WORD> t;
    // Without DS_SETFONT no font fields follow the title, and Windows scales the units by the
    // system font, which is what GetDialogBaseUnits measures.
    DWORD style = WS_POPUP | WS_SYSMENU | DS_MODALFRAME | WS_CAPTION;
    if (style_bits & MB_SYSTEM_MODAL)
        style |= DS_SYSMODAL;
    int buttons = static_cast<int>(l.buttons.size());
    put_dword(t, style);
    put_dword(t, 0);
    // The count must equal the put_item calls below: the icon if there is one, the text, the
    // buttons.
    t.push_back(static_cast<WORD>((icon ? 1 : 0) + 1 + buttons));
    t.push_back(0);
    t.push_back(0);
    t.push_back(static_cast<WORD>(l.bounds.right * 4 / u.bx));
    t.push_back(static_cast<WORD>(l.bounds.bottom * 8 / u.by));
    t.push_back(0); /* no menu */
    t.push_back(0); /* the standard class */
    put_text(t, title);
    if (icon)
        put_item(t, u, SS_ICON, l.icon, MW_MSGBOX_ICON_ID, CLASS_STATIC, "");
    put_item(t, u, SS_LEFT, l.text, static_cast<WORD>(-1), CLASS_STATIC, text);
    for (int i = 0; i < buttons; ++i) {
        const PI_MESSAGE_BUTTON &b = m.buttons[i];
        DWORD kind = i == m.second ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        put_item(t, u, kind | WS_TABSTOP, l.buttons[static_cast<size_t>(i)],
                 static_cast<WORD>((b.key - KEY_OF_ID) & BUTTON_ID_BITS), CLASS_BUTTON, b.label ? b.label : "");
    }
    return t;
}

// The key is the first byte of the yes or no text, so a translated text changes the key with it;
// without a text the acknowledge key stands in.
int mw_msgbox_answer_key(int answer)
{
    if (answer == IDYES || answer == IDNO) {
        const char *text = sm_pinquire(answer == IDYES ? P_YES : P_NO);
        if (text && *text)
            return static_cast<unsigned char>(*text);
    }
    return sm_option(ER_ACK_KEY, NOCHANGE);
}

extern "C" {

// A name is looked up first, in the resource module if there is one; a name not found falls
// through to the icon of the style bits. Null means a box without an icon, and the layout then
// keeps no room for it.
HICON sm_mw_msgbox_icon(const char *name, DWORD style_bits)
{
    if (name && *name) {
        MW_STATE &s = mw_state();
        if (HICON icon = LoadIconA(s.resources ? s.resources : s.instance, name))
            return icon;
    }
    switch (style_bits & MB_ICON_BITS) {
    case MB_ICONHAND: return LoadIconA(nullptr, IDI_HAND);
    case MB_ICONQUESTION: return LoadIconA(nullptr, IDI_QUESTION);
    case MB_ICONEXCLAMATION: return LoadIconA(nullptr, IDI_EXCLAMATION);
    case MB_ICONASTERISK: return LoadIconA(nullptr, IDI_ASTERISK);
    default: return nullptr;
    }
}

INT_PTR CALLBACK sm_mw_msgbox_dlgproc(HWND dialog, UINT message, WPARAM wp, LPARAM lp)
{
    switch (message) {
    case WM_INITDIALOG: {
        if (lp)
            SendDlgItemMessageA(dialog, MW_MSGBOX_ICON_ID, STM_SETICON, static_cast<WPARAM>(lp), 0);
        RECT r;
        GetWindowRect(dialog, &r);
        int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
        int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
        SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (g_font.font)
            EnumChildWindows(dialog, set_font, reinterpret_cast<LPARAM>(g_font.font));
        // Zero tells Windows not to set the focus itself; WM_ACTIVATE gives it to the default
        // button.
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE) {
            LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(def) == DC_HAS_DEF_ID)
                SetFocus(GetDlgItem(dialog, LOWORD(def)));
        }
        return 0;
    case WM_PAINT:
        if (HWND item = GetDlgItem(dialog, MW_MSGBOX_ICON_ID)) {
            auto icon = reinterpret_cast<HICON>(SendMessageA(item, STM_GETICON, 0, 0));
            HDC dc = GetDC(item);
            if (dc && icon)
                DrawIcon(dc, 0, 0, icon);
            if (dc)
                ReleaseDC(item, dc);
        }
        return 0;
    // The command's id becomes the dialog's result, so a button answers with the id the template
    // gave it.
    case WM_COMMAND: EndDialog(dialog, LOWORD(wp)); return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        auto dc = reinterpret_cast<HDC>(wp);
        if (message == WM_CTLCOLORBTN && g_font.font)
            SelectObject(dc, g_font.font);
        // For the colour messages the return value is the brush itself; 0 leaves the default
        // colours.
        if (mw_state().flags & MWF_3D_CONTROLS)
            return reinterpret_cast<INT_PTR>(sm_mw_3d_face(dc));
        return 0;
    }
    default: return 0;
    }
}

int sm_mw_msgbox_dialog(HWND owner, PI_MESSAGE *m, const char *title, DWORD style_bits)
{
    if (!m)
        return 0;
    if (!title || !*title)
        title = "Error";
    const char *text = m->text && *m->text ? m->text : "Error";
    HICON icon = sm_mw_msgbox_icon(m->extra, style_bits);
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!dc)
        return 0;
    // Measured with the font that WM_INITDIALOG later gives the controls; with another one the
    // text would not fit its rectangle.
    HGDIOBJ old = SelectObject(dc, message_font());
    std::vector<int> labels;
    for (int i = 0, n = count_buttons(*m); i < n; ++i)
        labels.push_back(extent(dc, m->buttons[i].label ? m->buttons[i].label : "").cx);
    int width = sm_prop_get_int(PR_APPLICATION, PR_MESSAGE_BOX_WIDTH);
    // The text wraps at the property's width less 10, so 300 wraps at 290; the lower bound of 1
    // keeps the rectangle from being empty or negative.
    RECT tr{0, 0, std::max(width - TEXT_INSET, 1), 0};
    DrawTextA(dc, text, -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    MW_MSGBOX_LAYOUT layout =
        mw_msgbox_layout(tr.right - tr.left, tr.bottom - tr.top, labels, icon ? GetSystemMetrics(SM_CXICON) : 0);
    LONG base = GetDialogBaseUnits();
    std::vector<WORD> words =
        mw_msgbox_template(layout, title, text, *m, style_bits, icon != nullptr, LOWORD(base), HIWORD(base));
    size_t bytes = words.size() * sizeof(WORD);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    void *locked = memory ? GlobalLock(memory) : nullptr;
    if (!locked) {
        if (memory)
            GlobalFree(memory);
        font_release();
        return 0;
    }
    std::memcpy(locked, words.data(), bytes);
    // Returns when the box is closed, so the template stays locked and the font alive until then.
    INT_PTR answer = DialogBoxIndirectParamA(mw_state().instance, static_cast<LPCDLGTEMPLATEA>(locked), owner,
                                             sm_mw_msgbox_dlgproc, reinterpret_cast<LPARAM>(icon));
    GlobalUnlock(memory);
    GlobalFree(memory);
    font_release();
    return answer > 0 ? static_cast<int>(answer) : 0;
}

// The modal bracket opens before the dialog screens are disabled. After the answer the bracket
// closes, those windows are enabled, the current screen is activated again and the key is pushed
// last. A null request pushes nothing.
int sm_mw_message_box(int kind, PI_MESSAGE *m)
{
    if (!m)
        return 0;
    MW_STATE &s = mw_state();
    const char *title = m->title && *m->title ? m->title : s.frame_title ? s.frame_title : "";
    if (s.logo_window) {
        DestroyWindow(s.logo_window);
        s.logo_window = nullptr;
    }
    HWND owner = sm_mw_modal_begin_end(1);
    if (!owner)
        owner = s.frame;
    std::vector<HWND> disabled = disable_dialog_screens();
    int key;
    if (m->box && m->buttons[0].present) {
        // A button with key '3' has id 3, the dialog returns 3, and '0' + 3 is '3' again.
        key = KEY_OF_ID + (sm_mw_msgbox_dialog(owner, m, title, static_cast<DWORD>(m->first)) & BUTTON_ID_BITS);
    } else {
        int answer = MessageBoxA(owner, m->text ? m->text : "", title, style_of(kind));
        key = mw_msgbox_answer_key(answer);
    }
    sm_mw_modal_begin_end(0);
    // A screen may have been closed while the box ran, hence the check of each handle.
    for (HWND w : disabled)
        if (IsWindow(w))
            EnableWindow(w, TRUE);
    if (SCREEN_REC *current = sm_pi_current_screen())
        mw_screen_operation(PO_SCREEN_ACTIVATE, 0, sm_pi_screen_of_screen(current));
    sm_pi_queue_push(key);
    return 0;
}

} // extern "C"
