/*
 * message.cpp - the message box the core prepared (operation 2560), shown
 * modally over the application; the answer goes into the input queue as
 * one key, which the screen manager reads as the answer.
 */
#include "message.h"

#include <string>

#include "korv/foundation.h"
#include "korv/model.h"
#include "korv/pi/pi.h"
#include "mwstate.h"

namespace {

/* Inquiry codes of the yes and no texts, the acknowledge key's option. */
enum { P_YES = 256, P_NO = 257, ER_ACK_KEY = 14, NOCHANGE = 65535 };
enum { MARGIN = 12, BUTTON_GAP = 8, BUTTON_HEIGHT = 26, BUTTON_MIN_WIDTH = 80, TEXT_MAX_WIDTH = 420 };

// The custom box while it is up, else null; show_box sets it and mw_message_end clears it.
HWND g_box = nullptr;

HFONT font() { return mw_state().app_font ? mw_state().app_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// DT_CALCRECT makes DrawText compute the rectangle instead of drawing: width_limit sets where
// lines break, and the height grows with the lines.
SIZE measure(const char *text, int width_limit)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font());
    RECT r{0, 0, width_limit, 0};
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{r.right, r.bottom};
}

// The menu argument is null, so the controls get no ids of their own; custom_box therefore tells
// the buttons apart by their text.
HWND child(HWND parent, const char *cls, const char *text, DWORD style, int x, int y, int w, int h)
{
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                             mw_state().instance, nullptr);
    if (c)
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
    return c;
}

// Two passes over the buttons: the first adds up the row to size the box, the second places them
// by the same width rule. Labels 40 and 100 pixels wide give buttons of 80 (64 raised to the
// minimum) and 124, a row of 212 with the gap.
void show_box(const PI_MESSAGE *m)
{
    MW_STATE &s = mw_state();
    const char *text = m->text ? m->text : "";
    SIZE t = measure(text, TEXT_MAX_WIDTH);
    int buttons = 0, row = 0;
    for (const PI_MESSAGE_BUTTON &b : m->buttons)
        if (b.present) {
            int w = measure(b.label ? b.label : "", 1000).cx + 2 * MARGIN;
            row += (w < BUTTON_MIN_WIDTH ? BUTTON_MIN_WIDTH : w) + (buttons ? BUTTON_GAP : 0);
            ++buttons;
        }
    int inner = t.cx > row ? t.cx : row;
    // Three margins: above the text, between text and buttons, below the buttons. Text 16 high
    // gives 16 + 36 + 26 = 78, with the buttons from 40 to 66.
    RECT r{0, 0, inner + 2 * MARGIN, t.cy + 3 * MARGIN + (buttons ? BUTTON_HEIGHT : 0)};
    DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER | WS_DLGFRAME;
    // The rectangle grows from client to window size and its left and top go negative, hence the
    // differences below.
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
    int w = r.right - r.left, h = r.bottom - r.top;
    RECT frame{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (s.frame)
        GetWindowRect(s.frame, &frame);
    int x = frame.left + (frame.right - frame.left - w) / 2, y = frame.top + (frame.bottom - frame.top - h) / 2;
    /* Without a title of its own the box is the application's. */
    const char *title = m->title && *m->title ? m->title : s.frame_title && *s.frame_title ? s.frame_title : "Message";
    g_box = CreateWindowExA(WS_EX_DLGMODALFRAME, "kordlg", title, style, x, y, w, h, s.frame, nullptr, s.instance,
                            nullptr);
    if (!g_box)
        return;
    child(g_box, "STATIC", text, SS_LEFT | SS_NOPREFIX, MARGIN, MARGIN, t.cx, t.cy);
    int bx = MARGIN + (inner - row) / 2, by = t.cy + 2 * MARGIN;
    for (const PI_MESSAGE_BUTTON &b : m->buttons) {
        if (!b.present)
            continue;
        const char *label = b.label ? b.label : "";
        int bw = measure(label, 1000).cx + 2 * MARGIN;
        bw = bw < BUTTON_MIN_WIDTH ? BUTTON_MIN_WIDTH : bw;
        child(g_box, "BUTTON", label, BS_PUSHBUTTON, bx, by, bw, BUTTON_HEIGHT);
        bx += bw + BUTTON_GAP;
    }
    ShowWindow(g_box, SW_SHOW);
    UpdateWindow(g_box);
}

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

/* The custom box runs until one of its buttons is chosen: its id. */
int custom_box(const PI_MESSAGE *m)
{
    show_box(m);
    if (!g_box)
        return 0;
    int chosen = 0;
    MSG msg;
    // Ends at a choice, when the box is gone, or when GetMessage gives 0 (WM_QUIT) or -1; without
    // a choice the result is 0.
    while (!chosen && IsWindow(g_box) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // TranslateMessage below makes WM_CHAR out of key presses. It is consumed here, and both
        // letters are lowered so that case does not matter.
        if (msg.message == WM_CHAR) {
            for (const PI_MESSAGE_BUTTON &b : m->buttons)
                if (b.present && b.mnemonic > 0 && b.label &&
                    CharLowerA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<unsigned char>(b.label[b.mnemonic])))) ==
                        CharLowerA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(msg.wParam & 0xFF))))
                    chosen = b.key;
            // Return takes the button numbered by second, or the first one when second is outside
            // 0 to 4.
            if (msg.wParam == VK_RETURN)
                chosen = m->buttons[m->second >= 0 && m->second < 5 ? m->second : 0].key;
            continue;
        }
        // A click is matched by the text of the control under it; where two buttons share a label,
        // the later one's key is taken.
        if (msg.message == WM_LBUTTONUP && GetParent(msg.hwnd) == g_box) {
            char label[128] = "";
            GetWindowTextA(msg.hwnd, label, sizeof label);
            for (const PI_MESSAGE_BUTTON &b : m->buttons)
                if (b.present && b.label && std::string(label) == b.label)
                    chosen = b.key;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    mw_message_end();
    return chosen;
}

// Yes and no become the first byte of their text, 'Y' (89) for "Yes"; an empty text and the other
// answers fall back to the acknowledge key.
int answer_key(int answer)
{
    if (answer == IDYES || answer == IDNO) {
        const char *text = sm_pinquire(answer == IDYES ? P_YES : P_NO);
        if (text && *text)
            return static_cast<unsigned char>(*text);
    }
    return sm_option(ER_ACK_KEY, NOCHANGE);
}

} // namespace

int mw_message_show(int kind, const PI_MESSAGE *m)
{
    if (!m)
        return 0;
    MW_STATE &s = mw_state();
    if (s.logo_window) {
        DestroyWindow(s.logo_window);
        s.logo_window = nullptr;
    }
    HWND owner = GetActiveWindow();
    if (!owner)
        owner = s.frame;
    bool custom = m->box != 0 && m->buttons[0].present;
    // A custom box left without a choice pushes nothing, while the system box below pushes a key
    // for whatever it returns.
    if (custom) {
        int key = custom_box(m);
        if (key)
            sm_pi_queue_push(key);
        return 0;
    }
    const char *title = m->title && *m->title ? m->title : (s.frame_title ? s.frame_title : "");
    int answer = MessageBoxA(owner, m->text ? m->text : "", title, style_of(kind));
    if (owner)
        SetActiveWindow(owner);
    sm_pi_queue_push(answer_key(answer));
    return 0;
}

void mw_message_end()
{
    if (g_box) {
        // g_box is cleared before the window goes, so code run by the destruction sees no box and
        // a nested call does nothing.
        HWND box = g_box;
        g_box = nullptr;
        DestroyWindow(box);
    }
}

HWND mw_message_window() { return g_box; }
