/*
 * slider.cpp - the slider class: an edit with the value as text and a
 * trackbar beside or under it. Bar positions are the value times ten to
 * the decimals, divided by a step so the bar never has more than 32767
 * positions; a vertical bar runs negated so that its top is the maximum.
 */
#include "slider.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <commctrl.h>

#include "korv/foundation/messages.h"
#include "korv/model/numbers.h"
#include "korv/pi/access.h"
#include "subclass.h"

namespace {

// Keeps an edit control and a trackbar showing one number. WM_CREATE allocates a state block whose
// handle sits in the window's extra bytes, and later messages lock it while they run. A scroll
// message goes through moved and text_update to the edit; typing goes through typed to the bar.
// SLF_MOVING breaks the loop, since writing the text raises EN_CHANGE just as typing does. The
// create hook supplies the starting limits, and the update hook sends new ones and subclasses the
// edit.
enum : uint32_t { SLF_MOVING = 1, SLF_LAYOUT_POSTED = 2, SLF_HORIZONTAL = 4 };
enum { SET_DECIMALS = 1, SET_MINIMUM = 2, SET_MAXIMUM = 3, TEXT_MAX = 32, POSITIONS = 32767 };

// The value in scaled units is (position + offset) * step. With limits 0 to 100 and no decimals, a
// vertical bar runs from -100 to 0 with step -1, so position -25 means 25.
struct SLIDER_STATE {
    HGLOBAL memory;      /* the handle of this block */
    HWND edit;
    HWND bar;
    int32_t text_width;  /* characters */
    float minimum;
    float maximum;
    int32_t decimals;
    int32_t offset;      /* 0 in practice */
    int32_t step;        /* values per position; negative for a vertical bar */
    uint32_t flags;      /* SLF_ bits */
};

/* The slider's data of a window, locked for the call. */
class Locked {
  public:
    // A window without a block, or a failed lock, gives a null state, so test the object before
    // using the arrow. Locks are counted, so a nested message may lock the same block again.
    explicit Locked(HWND w) : memory_(reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(w, 0)))
    {
        state_ = memory_ ? static_cast<SLIDER_STATE *>(GlobalLock(memory_)) : nullptr;
    }
    ~Locked()
    {
        if (state_)
            GlobalUnlock(memory_);
    }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
    SLIDER_STATE *operator->() const { return state_; }
    explicit operator bool() const { return state_ != nullptr; }
    SLIDER_STATE *get() const { return state_; }

  private:
    HGLOBAL memory_;
    SLIDER_STATE *state_;
};

double scale_of(int decimals) { return std::pow(10.0, decimals > 0 ? decimals : 0); }

long rounded(double v) { return static_cast<long>(v < 0 ? v - 0.5 : v + 0.5); }

void format_of(int decimals, char *out, size_t size)
{
    if (decimals <= 0)
        std::snprintf(out, size, "%%.0f");
    else
        std::snprintf(out, size, "%%#.%df", decimals > 32 ? 32 : decimals);
}

// The longer of the two limits as text decides how wide the edit must be: -5 and 100 with one
// decimal give 4 and 5 characters, so 5.
int width_of(float minimum, float maximum, int decimals)
{
    char format[16], a[64], b[64];
    format_of(decimals, format, sizeof format);
    std::snprintf(a, sizeof a, format, static_cast<double>(minimum));
    std::snprintf(b, sizeof b, format, static_cast<double>(maximum));
    size_t n = std::strlen(a) > std::strlen(b) ? std::strlen(a) : std::strlen(b);
    return static_cast<int>(n);
}

char decimal_char()
{
    int c = msg_decimal_char();
    return c > 0 ? static_cast<char>(c) : '.';
}

bool horizontal(const SLIDER_STATE *s) { return (s->flags & SLF_HORIZONTAL) != 0; }

void range_get(HWND bar, long *low, long *high)
{
    *low = static_cast<long>(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0));
    *high = static_cast<long>(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0));
}

/* The range from minimum, maximum and decimals; false when the values do
   not fit 32 bits. */
bool range_set(SLIDER_STATE *s)
{
    double scale = scale_of(s->decimals);
    double low = static_cast<double>(s->minimum) * scale, high = static_cast<double>(s->maximum) * scale;
    if (low < -2147483648.0 || high > 2147483647.0)
        return false;
    long lo = static_cast<long>(low), hi = static_cast<long>(high);
    if (hi - lo < 0)
        return false;
    // Rounds the division up, so the number of steps stays within the limit. For 0 to 100000,
    // 99999 / 32767 + 1 gives step 4 and 25000 as the last position; equal limits give step 1.
    long step = (hi - lo - 1) / POSITIONS + 1;
    long first = lo / step, last = hi / step;
    // Negating and swapping the ends puts the maximum at the top: 0 to 25000 becomes -25000 to 0
    // with step -4.
    if (!horizontal(s)) {
        long f = -last;
        last = -first;
        first = f;
        step = -step;
    }
    s->step = static_cast<int32_t>(step);
    SendMessageA(s->bar, TBM_SETRANGEMIN, FALSE, first);
    SendMessageA(s->bar, TBM_SETRANGEMAX, FALSE, last);
    SendMessageA(s->bar, TBM_SETTICFREQ, static_cast<WPARAM>((last - first) / 10 > 0 ? (last - first) / 10 : 1), 0);
    // The bar goes back to the minimum each time the range is set, so a caller that wants to keep
    // a value must set the text again afterwards.
    SendMessageA(s->bar, TBM_SETPOS, TRUE, horizontal(s) ? lo / (step) : -(lo / -step));
    return true;
}

void text_update(SLIDER_STATE *s)
{
    long position = static_cast<long>(SendMessageA(s->bar, TBM_GETPOS, 0, 0));
    long low = 0, high = 0;
    range_get(s->bar, &low, &high);
    double scale = scale_of(s->decimals);
    long value = (position + s->offset) * s->step;
    // A negated bar has its minimum at the high end. The ends take the exact limits, because
    // dividing by the step loses a remainder: for 0 to 100001 the last position is 25000, which
    // would read 100000.
    bool at_minimum = horizontal(s) ? position <= low : position >= high;
    bool at_maximum = horizontal(s) ? position >= high : position <= low;
    if (at_minimum)
        value = rounded(static_cast<double>(s->minimum) * scale);
    else if (at_maximum)
        value = rounded(static_cast<double>(s->maximum) * scale);
    char text[64];
    mw_slider_value_text(value, s->decimals, decimal_char(), text, sizeof text);
    // Outside a bar movement this raises EN_CHANGE, and typed then sets the bar from the new text.
    SetWindowTextA(s->edit, text);
}

int layout(HWND w, SLIDER_STATE *s, int h)
{
    RECT client;
    GetClientRect(w, &client);
    h = h < 0 ? 0 : h > client.bottom ? static_cast<int>(client.bottom) : h;
    HDC dc = GetDC(s->edit);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(s->edit, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    std::string zeros(static_cast<size_t>(s->text_width > 0 ? s->text_width : 1), '0');
    SIZE extent{};
    GetTextExtentPoint32A(dc, zeros.c_str(), static_cast<int>(zeros.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(s->edit, dc);
    RECT format{};
    SendMessageA(s->edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    int edit_width = extent.cx + 2 * GetSystemMetrics(SM_CXBORDER) + 2 * format.left;
    if (edit_width >= client.right)
        edit_width = client.right;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
    // Edit and bar overlap by one pixel. In a horizontal client of 200 by 40 with an edit of 36 by
    // 16, the edit sits at x 82 and the bar starts at y 15 with height 25.
    if (horizontal(s)) {
        SetWindowPos(s->edit, nullptr, (client.right - edit_width) / 2, 0, edit_width, h, flags);
        int top = h - 1;
        SetWindowPos(s->bar, nullptr, 0, top, client.right, client.bottom - top, flags);
    } else {
        SetWindowPos(s->edit, nullptr, 0, (client.bottom - h) / 2, edit_width, h, flags);
        int left = edit_width - 1;
        SetWindowPos(s->bar, nullptr, left, 0, client.right - left, client.bottom, flags);
    }
    // The moves above do not redraw, so the slider's rectangle is turned into the parent's
    // coordinates and invalidated there in one go.
    RECT mine;
    GetWindowRect(w, &mine);
    HWND parent = GetParent(w);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&mine), 2);
    InvalidateRect(parent, &mine, TRUE);
    return h;
}

// Posting lets the message in hand finish first, so a new font has reached the edit before it is
// measured; the flag merges repeated requests. If posting fails, the layout runs at once with the
// present height.
void relayout_request(HWND w, SLIDER_STATE *s)
{
    if (s->flags & SLF_LAYOUT_POSTED)
        return;
    s->flags |= SLF_LAYOUT_POSTED;
    if (!PostMessageA(w, MSL_RELAYOUT, 0, 0)) {
        s->flags &= ~SLF_LAYOUT_POSTED;
        RECT r;
        GetWindowRect(s->edit, &r);
        layout(w, s, r.bottom - r.top);
    }
}

void notify(HWND w, int code)
{
    SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
}

// A blank edit counts as the minimum and gets that value written in. A number outside the limits
// moves the bar to the nearer end while the text stays as typed. TBM_SETPOS sends no scroll
// message, so this does not come back through moved.
void typed(SLIDER_STATE *s)
{
    char text[TEXT_MAX] = "";
    GetWindowTextA(s->edit, text, sizeof text);
    std::string t = text;
    bool blank = t.find_first_not_of(' ') == std::string::npos;
    for (char &c : t)
        if (c == decimal_char())
            c = '.';
    const char *cursor = t.c_str();
    double value = blank ? static_cast<double>(s->minimum) : text_parse_double(&cursor);
    if (value < static_cast<double>(s->minimum))
        value = static_cast<double>(s->minimum);
    if (value > static_cast<double>(s->maximum))
        value = static_cast<double>(s->maximum);
    long position = rounded(value * scale_of(s->decimals)) / s->step - s->offset;
    SendMessageA(s->bar, TBM_SETPOS, TRUE, position);
    if (blank)
        text_update(s);
}

void moved(HWND w, SLIDER_STATE *s, int code, int thumb)
{
    // Stays set until SB_ENDSCROLL, so the EN_CHANGE raised by text_update is not parsed back into
    // a bar position.
    s->flags |= SLF_MOVING;
    long position = static_cast<long>(SendMessageA(s->bar, TBM_GETPOS, 0, 0));
    long low = 0, high = 0;
    range_get(s->bar, &low, &high);
    long move = 0;
    switch (code) {
    case SB_LINEUP: move = -1; break;
    case SB_LINEDOWN: move = 1; break;
    // A tenth of the range, or a single position when the range spans fewer than ten: 0 to 100
    // gives 10, 0 to 5 gives 1.
    case SB_PAGEUP: move = (low - high) / 10 ? (low - high) / 10 : -1; break;
    case SB_PAGEDOWN: move = (high - low) / 10 ? (high - low) / 10 : 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: move = thumb - position; break;
    case SB_ENDSCROLL: s->flags &= ~SLF_MOVING; break;
    default: break;
    }
    if (s->flags & SLF_MOVING) {
        long next = position + move;
        next = next < low ? low : next > high ? high : next;
        SendMessageA(s->bar, TBM_SETPOS, TRUE, next);
        text_update(s);
        if (GetFocus() != s->bar) {
            SetFocus(w);
            notify(w, MSL_MOVED_UNFOCUSED);
        }
    }
    if (code == SB_ENDSCROLL)
        notify(w, MSL_MOVED);
}

int create(HWND w, const CREATESTRUCTA *cs)
{
    const auto *c = static_cast<const MW_SLIDER_CREATE *>(cs->lpCreateParams);
    MW_SLIDER_CREATE values = c ? *c : MW_SLIDER_CREATE{0.0f, 100.0f, 0, 0, MSL_HORIZONTAL};
    if (values.minimum > values.maximum)
        return -1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(SLIDER_STATE));
    if (!memory)
        return -1;
    // The handle goes into the window before Locked reads it back, and before child creation,
    // which already sends messages to this window.
    SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(memory));
    Locked s(w);
    s->memory = memory;
    s->text_width = width_of(values.minimum, values.maximum, values.decimals);
    s->minimum = values.minimum;
    s->maximum = values.maximum;
    s->decimals = values.decimals;
    s->flags = (values.flags & MSL_HORIZONTAL) ? uint32_t{SLF_HORIZONTAL} : 0u;
    s->edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10, w,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(MSL_EDIT_ID)), cs->hInstance, nullptr);
    DWORD bar_style = WS_CHILD | TBS_AUTOTICKS | (horizontal(s.get()) ? 0 : TBS_VERT);
    s->bar = CreateWindowExA(0, TRACKBAR_CLASSA, "", bar_style, 0, 0, 10, 10, w,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(MSL_BAR_ID)), cs->hInstance, nullptr);
    if (!s->edit || !s->bar || !range_set(s.get())) {
        if (s->edit)
            DestroyWindow(s->edit);
        if (s->bar)
            DestroyWindow(s->bar);
        return -1;
    }
    text_update(s.get());
    // The children start hidden at 10 by 10; they are sized first and shown afterwards, so the
    // provisional size is not seen.
    SendMessageA(w, MSL_LAYOUT, static_cast<WPARAM>(values.edit_height), 0);
    ShowWindow(s->edit, SW_SHOWNA);
    ShowWindow(s->bar, SW_SHOWNA);
    return 0;
}

void destroy(HWND w)
{
    auto memory = reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(w, 0));
    if (!memory)
        return;
    if (auto *s = static_cast<SLIDER_STATE *>(GlobalLock(memory))) {
        if (s->edit)
            DestroyWindow(s->edit);
        if (s->bar)
            DestroyWindow(s->bar);
        GlobalUnlock(memory);
    }
    // Cleared before the block is freed, so messages that still arrive find no state and take the
    // default path.
    SetWindowLongPtrA(w, 0, 0);
    GlobalFree(memory);
}

} // namespace

// Works on the digits of the magnitude and inserts the decimal character by position. With 2
// decimals, 1234 gives 12.34, 25 gives .25 and -5 gives -.05; no zero is written before the point.
void mw_slider_value_text(long value, int decimals, char decimal, char *out, size_t size)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%ld", value < 0 ? -value : value);
    std::string d = digits, text = value < 0 ? "-" : "";
    if (decimals > 0) {
        size_t n = static_cast<size_t>(decimals);
        if (d.size() <= n)
            text += std::string(1, decimal) + std::string(n - d.size(), '0') + d;
        else
            text += d.substr(0, d.size() - n) + decimal + d.substr(d.size() - n);
    } else {
        text += d;
    }
    std::snprintf(out, size, "%s", text.c_str());
}

extern "C" {

ATOM sm_mw_slider_register(const char *name, HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = sm_mw_slider_wndproc;
    wc.cbWndExtra = sizeof(HGLOBAL);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = name ? name : "VOSKAslider";
    return RegisterClassA(&wc);
}

LRESULT CALLBACK sm_mw_slider_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Creation and destruction are handled ahead of Locked: the block does not exist yet in the
    // first case, and in the second this call must not hold a lock on it while it is freed.
    if (m == WM_CREATE)
        return create(w, reinterpret_cast<CREATESTRUCTA *>(lp));
    if (m == WM_DESTROY) {
        destroy(w);
        return 0;
    }
    Locked s(w);
    if (!s)
        return DefWindowProcA(w, m, wp, lp);
    switch (m) {
    case WM_SIZE:
    case WM_ENABLE:
        if (m == WM_ENABLE) {
            EnableWindow(s->edit, static_cast<BOOL>(wp));
            EnableWindow(s->bar, static_cast<BOOL>(wp));
        }
        relayout_request(w, s.get());
        return DefWindowProcA(w, m, wp, lp);
    case WM_SETFOCUS: SetFocus(s->edit); return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = reinterpret_cast<HBRUSH>(
            SendMessageA(GetParent(w), WM_CTLCOLOREDIT, wp, reinterpret_cast<LPARAM>(w)));
        RECT r;
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    // A disabled edit and the trackbar ask through WM_CTLCOLORSTATIC. Both requests reach the
    // parent as WM_CTLCOLOREDIT under the slider's own handle, so the parent colours one control
    // and not its parts.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: return SendMessageA(GetParent(w), WM_CTLCOLOREDIT, wp, reinterpret_cast<LPARAM>(w));
    case WM_SETFONT:
        relayout_request(w, s.get());
        return SendMessageA(s->edit, m, wp, lp);
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT: return s->edit ? SendMessageA(s->edit, m, wp, lp) : -1;
    case WM_COMMAND:
        if (LOWORD(wp) == MSL_EDIT_ID && HIWORD(wp) == EN_CHANGE) {
            if (!(s->flags & SLF_MOVING))
                typed(s.get());
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lp) == s->bar) {
            // The cast to short keeps the sign of a negated bar's position: -25 arrives as 65511.
            moved(w, s.get(), LOWORD(wp), static_cast<short>(HIWORD(wp)));
            SendMessageA(GetParent(w), WM_HSCROLL, wp, lp);
        }
        return 0;
    case MSL_LAYOUT: return layout(w, s.get(), static_cast<int>(wp));
    case MSL_EDIT_HEIGHT: {
        RECT r;
        GetWindowRect(s->edit, &r);
        return r.bottom - r.top;
    }
    case MSL_RELAYOUT: {
        s->flags &= ~SLF_LAYOUT_POSTED;
        RECT r;
        GetWindowRect(s->edit, &r);
        HDC dc = GetDC(s->edit);
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(s->edit, WM_GETFONT, 0, 0));
        HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(s->edit, dc);
        int h = r.bottom - r.top;
        layout(w, s.get(), h > tm.tmHeight ? h : tm.tmHeight);
        return 0;
    }
    case MSL_EDIT: return reinterpret_cast<LRESULT>(s->edit);
    // Limits arrive one at a time and may be out of order in between. Going from 0 to 10 over to
    // 20 to 30, the minimum of 20 leaves the old range on the bar, and the maximum of 30 then sets
    // both. The float is read during the call, so a pointer to a local will do.
    case MSL_SET:
        if (wp == SET_DECIMALS)
            s->decimals = static_cast<int32_t>(lp);
        else if (wp == SET_MINIMUM && lp)
            s->minimum = *reinterpret_cast<const float *>(lp);
        else if (wp == SET_MAXIMUM && lp)
            s->maximum = *reinterpret_cast<const float *>(lp);
        s->text_width = width_of(s->minimum, s->maximum, s->decimals);
        if (s->minimum <= s->maximum && range_set(s.get()))
            text_update(s.get());
        return 0;
    default: return DefWindowProcA(w, m, wp, lp);
    }
}

int sm_mw_slider_create_hook(MW_CREATE *c, void **param, DWORD *style, SIZE *)
{
    // The block passes to the caller through param; create copies its values, so the window needs
    // it only until WM_CREATE has run.
    auto *p = static_cast<MW_SLIDER_CREATE *>(std::calloc(1, sizeof(MW_SLIDER_CREATE)));
    if (!p)
        return 0;
    double minimum = sm_pi_element_value_min(c->element), maximum = sm_pi_element_value_max(c->element);
    // Equal limits give 0 to 100; reversed ones are swapped, since create refuses a minimum above
    // the maximum.
    if (minimum == maximum) {
        minimum = 0;
        maximum = 100;
    } else if (maximum < minimum) {
        double t = minimum;
        minimum = maximum;
        maximum = t;
    }
    p->minimum = static_cast<float>(minimum);
    p->maximum = static_cast<float>(maximum);
    p->decimals = sm_pi_element_value_step(c->element);
    HDC dc = mw_state().display_dc ? mw_state().display_dc : GetDC(nullptr);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (!mw_state().display_dc)
        ReleaseDC(nullptr, dc);
    p->edit_height = tm.tmHeight;
    p->flags = sm_pi_element_type_is_10(c->element) ? uint32_t{MSL_HORIZONTAL} : 0u;
    if (!sm_pi_field_is_enabled(sm_pi_element_field(c->element)))
        *style |= WS_DISABLED;
    *param = p;
    return 0;
}

void sm_mw_slider_update_hook(MW_WIDGET *mw, int first)
{
    if (!mw || !mw->window)
        return;
    auto *data = static_cast<void **>(mw->kind_data);
    if (first && data) {
        HWND edit = reinterpret_cast<HWND>(SendMessageA(mw->window, MSL_EDIT, 0, 0));
        // data[1] keeps the edit and data[0] the procedure it had before. The record is attached
        // as a property before the swap, so it is in place for the first message the new procedure
        // gets.
        data[1] = edit;
        WNDPROC inner = mw_state().subclass[MW_SLOT_EDIT];
        if (edit && inner) {
            SetPropA(edit, MW_PROP_RECORD, mw);
            data[0] = reinterpret_cast<void *>(
                SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(inner)));
        }
    }
    float minimum = static_cast<float>(sm_pi_element_value_min(mw->element));
    float maximum = static_cast<float>(sm_pi_element_value_max(mw->element));
    if (minimum == maximum) {
        minimum = 0;
        maximum = 100;
    } else if (maximum < minimum) {
        float t = minimum;
        minimum = maximum;
        maximum = t;
    }
    // Decimals go first because the limits are scaled by them. Each accepted setting puts the bar
    // at the minimum and rewrites the text, so sm_mw_widget_text_set has to come last.
    SendMessageA(mw->window, MSL_SET, SET_DECIMALS, sm_pi_element_value_step(mw->element));
    SendMessageA(mw->window, MSL_SET, SET_MINIMUM, reinterpret_cast<LPARAM>(&minimum));
    SendMessageA(mw->window, MSL_SET, SET_MAXIMUM, reinterpret_cast<LPARAM>(&maximum));
    sm_mw_widget_text_set(mw, first);
}

} // extern "C"
