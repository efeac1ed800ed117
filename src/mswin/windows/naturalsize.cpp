/*
 * naturalsize.cpp - the pixels an element window needs for its text, by
 * kind: the frame of a text box, the glyph of a check box, the scroll
 * bars of a list; and the way back from pixels to characters.
 */
#include "naturalsize.h"

#include <cmath>
#include <string>

#include "korv/foundation/coreflags.h"
#include "korv/pi/access.h"
#include "buttonwin.h"
#include "mwpictures.h"
#include "screens.h"
#include "subclass.h"
#include "widgetrec.h"

namespace {

// TEXT_MAX bounds the window text read by sm_mw_text_fit, so at most 255 characters and the
// terminator count.
enum { ATTR_LINES = 15, TEXT_MAX = 256 };
// Masks over the core option word for list boxes. A bit of the mask set there suppresses the
// default 2 pixel adjustment of that dimension, but only when neither of its LESS options is set.
enum : uint32_t {
    LB_BITS_WIDTH_KEEP = 0x960000,
    LB_BITS_HEIGHT_KEEP = 0x9000c0,
};

// Read from the option word at each call, so sizes follow a change of the option at once.
bool big_controls() { return (core_option_word() & COREOPT_BIG_CONTROLS) != 0; }

/* The element's window font: its record's, else the screen's or the
   application's. */
HFONT font_of(PI_ELEMENT *e)
{
    MW_WIDGET *mw = mw_widget_rec(e);
    // The record's font wins because the window draws with it; the later choices serve elements
    // that have no record yet. The handle stays with its owner, so callers must not delete it.
    if (mw)
        return mw_widget_font(mw);
    MW_SCREEN *ms = e && e->widget ? mw_screen_rec(e->widget->screen) : nullptr;
    if (ms && ms->font_handle)
        return ms->font_handle;
    return mw_state().app_font ? mw_state().app_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Whether the size needs the extra pixels of the 3D look; big controls switch the allowance off
// even on a 3D screen.
bool three_d(PI_ELEMENT *e)
{
    MW_SCREEN *ms = e && e->widget ? mw_screen_rec(e->widget->screen) : nullptr;
    return ms && (ms->flags & MSF_3D) && !big_controls();
}

// Only trailing blanks go; leading ones still count in the width. Null or all-blank text gives an
// empty string.
std::string trimmed_text(PI_ELEMENT *e)
{
    const char *t = sm_pi_element_text(PIT_ELEMENT, e);
    std::string s = t ? t : "";
    size_t to = s.find_last_not_of(' ');
    return to == std::string::npos ? std::string() : s.substr(0, to + 1);
}

// Measures on the screen's device context, putting the old font back before the context is
// released.
SIZE extent_in(HFONT font, const std::string &text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // An empty string has no extent, so the height is taken from the font; the width stays 0 and
    // the control still gets a full line.
    if (text.empty()) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        size.cy = tm.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

bool has_picture(PI_ELEMENT *e)
{
    MW_WIDGET *mw = mw_widget_rec(e);
    return mw && mw->picture;
}

// Drops the fraction: 93 * 1.1 = 102.3 becomes 102.
int truncated(double v) { return static_cast<int>(v); }

/* Characters from a pixel width: 1 below the widest character. */
int characters_of(int pixels, const MW_FONT_METRICS &m)
{
    // With a widest character of 14 and a width of 8, 13 pixels give 1 and 40 give 5. A negative
    // width, left when frame and scroll bar exceed the window, also ends as 1.
    return pixels < m.widest ? 1 : pixels / (m.width > 0 ? m.width : 1);
}

} // namespace

// Each measure is forced to at least 1, because callers divide by width and line without testing
// them.
void mw_font_metrics(HFONT font, MW_FONT_METRICS *m)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE zero{};
    GetTextExtentPoint32A(dc, "0", 1, &zero);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The extent of a synthesised font includes the overhang once per string, so it is taken off:
    // "0" measuring 9 with an overhang of 1 gives 8, which stands if the average width is below
    // that.
    int width = zero.cx - tm.tmOverhang;
    m->width = width > tm.tmAveCharWidth ? width : (tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1);
    m->height = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 1;
    m->widest = tm.tmMaxCharWidth > 0 ? tm.tmMaxCharWidth : m->width;
    m->line = tm.tmHeight > 0 ? tm.tmHeight : 1;
}

// Each pointer may be null when that measure is not wanted. With 2 pixel edges the frame comes to
// 2 * 2 + 4 = 8.
void mw_control_metrics(int *frame_width, int *frame_height, int *glyph_width)
{
    /* a client edge each side and a pixel of margin inside it */
    if (frame_width)
        *frame_width = 2 * GetSystemMetrics(SM_CXEDGE) + 4;
    if (frame_height)
        *frame_height = 2 * GetSystemMetrics(SM_CYEDGE) + 4;
    if (glyph_width) {
        // The size held in the state is used when positive, else the system's check mark width.
        int size = mw_state().checkbox.size;
        *glyph_width = size > 0 ? size : GetSystemMetrics(SM_CXMENUCHECK);
    }
}

extern "C" {

// Measures the given text whole or, when it is null, what the element shows. Both result pointers
// must be valid.
void sm_mw_element_text_extent(PI_ELEMENT *e, const char *text, int *width, int *height)
{
    std::string t;
    if (text) {
        t = text;
    } else {
        const char *shown = sm_pi_element_text(PIT_ELEMENT, e);
        t = shown ? shown : "";
        // Shown text longer than the field's raw length is cut, so the excess does not widen the
        // control.
        size_t length = static_cast<size_t>(sm_pi_field_raw_length(sm_pi_element_field(e)));
        if (t.size() > length)
            t.resize(length);
    }
    SIZE s = extent_in(font_of(e), t);
    *width = s.cx;
    *height = s.cy;
}

// The request serves both ways: characters and lines are read first and overwritten with pixel
// width and height at the end. Passing the same request again would take those pixels for
// characters.
int sm_mw_widget_natural_size(int kind, PI_EXTENT_REQ *r)
{
    if (!r)
        return PI_NO_RECORD;
    PI_ELEMENT *e = r->element;
    MW_FONT_METRICS m{};
    mw_font_metrics(font_of(e), &m);
    int frame_w = 0, frame_h = 0, glyph = 0;
    mw_control_metrics(&frame_w, &frame_h, &glyph);
    bool e3d = three_d(e);
    int n = r->characters, lines = r->lines;
    // Makes room for at least one widest character. With width 8 and widest 14, one character
    // gives 14 + 0 = 14, while two give the plain 16.
    int base = n * m.width < m.widest ? m.widest + (n - 1) * m.width : n * m.width;
    int width = base, height = lines * m.height;
    switch (kind) {
    case PK_CHECK_BOX:
    case PK_STATIC_TEXT:
    case PK_RADIO_BUTTON:
        // With a picture these kinds are sized like buttons, through the fall through below.
        if (!has_picture(e)) {
            int tw = 0, th = 0;
            sm_mw_element_text_extent(e, nullptr, &tw, &th);
            // The element's text can widen the control beyond the requested characters but never
            // narrows it.
            width = tw > width ? tw : width;
            if (kind == PK_STATIC_TEXT)
                break;
            // Room for the glyph beside the text. For a text of 80, a glyph of 13 and a character
            // width of 8, the normal layout gives 80 + 13 + 5 + 4 = 102.
            if (big_controls()) {
                width = truncated((width + glyph) * 1.1);
                height = truncated(height * 1.1);
            } else {
                width += glyph + 5 + m.width / 2;
                height += 4;
            }
            break;
        }
        [[fallthrough]];
    case PK_PUSH_BUTTON:
    case PK_TOGGLE_BUTTON:
    case PK_PICTURE_BUTTON:
        // The button routine receives the character count in width but pixels in height, and what
        // it leaves in both is the result.
        width = n;
        sm_mw_button_size(e, m.width, m.height, &width, &height);
        break;
    case PK_LIST_BOX: {
        uint32_t options = core_option_word();
        // Border and inner margin: a base of 80 with 1 pixel borders gives 84, or 88 in 3D. The
        // scroll bar and the option adjustments come on top.
        width = base + 2 + 2 * GetSystemMetrics(SM_CXBORDER) + (e3d ? 4 : 0);
        if (sm_pi_element_attr_flag(e, 2))
            width += GetSystemMetrics(SM_CXVSCROLL);
        // The first match decides: LESS2 hides LESS4, and the mask is consulted only when neither
        // is set. Without options the width grows by 2, whereas the height below shrinks by 2.
        if (options & COREOPT_LB_WIDTH_LESS2)
            width -= 2;
        else if (options & COREOPT_LB_WIDTH_LESS4)
            width -= 4;
        else if (!(options & LB_BITS_WIDTH_KEEP))
            width += 2;
        // Rows are counted in text height without external leading, unlike the height computed
        // before the switch.
        height = lines * m.line + 2 + 2 * GetSystemMetrics(SM_CYBORDER) + (e3d ? 4 : 0);
        if (sm_pi_element_attr_flag(e, 1))
            height += GetSystemMetrics(SM_CYHSCROLL);
        if (options & COREOPT_LB_HEIGHT_LESS4)
            height -= 4;
        else if (options & COREOPT_LB_HEIGHT_LESS6)
            height -= 6;
        else if (!(options & LB_BITS_HEIGHT_KEEP))
            height -= 2;
        break;
    }
    case PK_OPTION_MENU:
    case PK_COMBO_BOX:
        // Both kinds need the drop-down button, taken as wide as a scroll bar; a combo box gets
        // one more character.
        width = base + GetSystemMetrics(SM_CXVSCROLL) + frame_w + (kind == PK_COMBO_BOX ? m.width : 0);
        /* the closed box; the list it drops down is sized when it is filled */
        height = m.line + frame_h;
        break;
    case PK_SLIDER:
    case PK_MULTI_LINE:
    case PK_SINGLE_LINE: {
        bool slider = kind == PK_SLIDER;
        bool across = slider && sm_pi_element_type_is_10(e);
        // A slider has at least one line, and one without a character count takes its width from
        // the field: length 10 at 8 pixels gives 80.
        if (slider) {
            lines = lines > 0 ? lines : 1;
            if (n == 0)
                base = sm_pi_field_length(sm_pi_element_field(e)) * m.width;
        }
        width = base + frame_w + (e3d ? 2 : 0);
        // An upright slider adds one and a half scroll bar widths, an edit box with a vertical bar
        // that width less 2: for 17 pixels, 25 and 15.
        if ((!slider && sm_pi_element_attr_flag(e, 2)) || (slider && !across)) {
            width += GetSystemMetrics(SM_CXVSCROLL);
            width += slider ? GetSystemMetrics(SM_CXVSCROLL) / 2 : -2;
        }
        height = lines * m.line + frame_h + (e3d ? 2 : 0);
        if ((!slider && kind == PK_MULTI_LINE && sm_pi_element_attr_flag(e, 1)) || across) {
            height += GetSystemMetrics(SM_CYHSCROLL);
            if (slider)
                height += GetSystemMetrics(SM_CYHSCROLL) / 2;
            else if (big_controls())
                width -= 2;
            else
                height -= 2;
        }
        break;
    }
    // The height is three text lines plus 2, whatever number of lines was requested.
    case PK_ACTIVEX:
        width = base + 2;
        height = 3 * m.height + 2;
        break;
    default: {
        MW_WIDGET *mw = mw_widget_rec(e);
        int pw = 0, ph = 0;
        // A picture with both dimensions positive sets the size; otherwise the size from
        // characters and lines stands.
        if (mw && mw->picture)
            sm_mw_pixmap_size(mw->picture, &pw, &ph);
        if (pw > 0 && ph > 0) {
            width = pw;
            height = ph;
        }
        break;
    }
    }
    r->characters = width;
    r->lines = height;
    return PI_OK;
}

// Turns the length into a factor of pixels per unit, then multiplies and rounds. On failure
// r->pixels is left as it was.
int sm_mw_length_to_pixels(int vertical, PI_LENGTH_REQ *r)
{
    if (!r)
        return PI_NO_RECORD;
    double factor;
    // The font comes from the widget's first element if that has a record, else from the screen.
    if (r->length.unit == LU_CHARACTERS) {
        HFONT font = nullptr;
        if (r->widget && r->widget->elements && mw_widget_rec(&r->widget->elements[0]))
            font = mw_widget_font(mw_widget_rec(&r->widget->elements[0]));
        else if (MW_SCREEN *ms = r->screen ? mw_screen_rec(r->screen) : nullptr)
            font = ms->font_handle;
        // The application's font is a fallback only for a screen that has a record; with no font
        // at all, characters cannot be converted.
        if (!font && r->screen && mw_screen_rec(r->screen))
            font = mw_state().app_font ? mw_state().app_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        if (!font)
            return PI_NO_RECORD;
        MW_FONT_METRICS m{};
        mw_font_metrics(font, &m);
        factor = vertical ? m.height : m.width;
    } else if (r->length.unit == LU_INCHES || r->length.unit == LU_MM) {
        HDC dc = GetDC(nullptr);
        int per_inch = GetDeviceCaps(dc, vertical ? LOGPIXELSY : LOGPIXELSX);
        ReleaseDC(nullptr, dc);
        // At 96 pixels an inch a millimetre is 3.78 pixels, so 10 mm gives 37.8, rounded to 38.
        factor = per_inch / (r->length.unit == LU_MM ? 25.4 : 1.0);
    } else {
        return PI_NO_RECORD;
    }
    double pixels = static_cast<double>(r->length.value) * factor;
    // The cast cuts towards zero, so the half takes the sign of the value: 2.5 becomes 3 and -2.5
    // becomes -3.
    r->pixels = static_cast<int>(pixels >= 0 ? pixels + 0.5 : pixels - 0.5);
    return PI_OK;
}

// Estimates from the average cell, then measures the real text if the estimate would cut it off.
// The result may exceed the text's length, as it is then the capacity of the width.
int sm_mw_text_fit(HWND w, int width, HFONT font)
{
    char text[TEXT_MAX] = "";
    if (w)
        GetWindowTextA(w, text, sizeof text);
    std::string t = text;
    size_t from = t.find_first_not_of(' '), to = t.find_last_not_of(' ');
    t = from == std::string::npos ? std::string() : t.substr(from, to - from + 1);
    MW_FONT_METRICS m{};
    mw_font_metrics(font, &m);
    int n = width / m.width;
    int length = static_cast<int>(t.size());
    // Narrow letters may fit where the estimate says no: 50 pixels at 8 each give 6, but if nine
    // of ten characters measure 48, the result is 9.
    if (n < length) {
        while (length > 1 && extent_in(font, t.substr(0, static_cast<size_t>(length))).cx > width)
            --length;
        n = length;
    }
    return n > 0 ? n : 1;
}

} // extern "C"

// Fills only the dimensions that are 0. An element without a record, or with a picture, is refused
// and the request left untouched.
int mw_natural_from_text(PI_SIZE_REQ *r)
{
    PI_ELEMENT *e = r ? r->element : nullptr;
    if (!e || !mw_widget_rec(e))
        return PI_NO_RECORD;
    if (has_picture(e))
        return PI_NO_RECORD;
    SIZE t = extent_in(font_of(e), trimmed_text(e));
    MW_FONT_METRICS m{};
    mw_font_metrics(font_of(e), &m);
    int frame_w = 0, glyph = 0;
    mw_control_metrics(&frame_w, nullptr, &glyph);
    int width = t.cx, height = t.cy;
    switch (e->kind) {
    case PK_CHECK_BOX:
    case PK_STATIC_TEXT:
    case PK_RADIO_BUTTON:
        height = m.height;
        if (e->kind == PK_STATIC_TEXT)
            break;
        // The same allowances as in sm_mw_widget_natural_size, so the two must change together.
        if (big_controls()) {
            width = truncated((t.cx + glyph) * 1.1);
            height = truncated(m.height * 1.1);
        } else {
            width = t.cx + glyph + m.width / 2 + 5;
            height = m.height + 4;
        }
        break;
    case PK_PUSH_BUTTON:
    case PK_TOGGLE_BUTTON:
    case PK_PICTURE_BUTTON:
        // One character of margin each side and about a quarter line above and below: 40 pixels of
        // text at width 8 need 56.
        width = t.cx + 2 * m.width;
        height = t.cy + m.height / 2;
        break;
    case PK_COMBO_BOX: width = t.cx + frame_w + GetSystemMetrics(SM_CXVSCROLL); break;
    default: break;
    }
    if (r->width == 0)
        r->width = static_cast<int16_t>(width);
    if (r->height == 0)
        r->height = static_cast<int16_t>(height);
    return PI_OK;
}

// Goes from pixels back to characters, taking off what the sizing adds. Kinds that return inside
// the switch leave r->lines unchanged.
int mw_fit_count(PI_FIT_REQ *r)
{
    if (!r || !r->object)
        return PI_NO_RECORD;
    int w = r->width, h = r->height;
    if (r->kind == PI_FIT_WINDOWED) {
        /* labels have a record of this layer; groups have none yet */
        auto *label = static_cast<PI_LABEL *>(r->object);
        MW_WIDGET *mw = static_cast<MW_WIDGET *>(label->platform);
        // The record must point back to this label and have a window, as both its font and its
        // text are read from there.
        if (!mw || mw->label != label || !mw->window)
            return PI_NO_RECORD;
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(mw->window, WM_GETFONT, 0, 0));
        // A window that answers WM_GETFONT with null draws in the system font.
        r->characters = sm_mw_text_fit(mw->window, w, font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        return PI_OK;
    }
    if (r->kind != PI_FIT_WIDGET)
        return PI_NO_RECORD;
    auto *pw = static_cast<PI_WIDGET *>(r->object);
    PI_ELEMENT *e = pw->elements;
    MW_WIDGET *mw = mw_widget_rec(e);
    if (!mw)
        return PI_NO_RECORD;
    HFONT font = mw_widget_font(mw);
    MW_FONT_METRICS m{};
    mw_font_metrics(font, &m);
    int frame_w = 0, frame_h = 0, glyph = 0;
    mw_control_metrics(&frame_w, &frame_h, &glyph);
    bool e3d = mw->screen && (mw->screen->flags & MSF_3D);
    // Asks the window's present style, so the bar counts only while the window has it.
    bool vbar = mw->window && (GetWindowLongA(mw->window, GWL_STYLE) & WS_VSCROLL);
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    int pixels = w;
    switch (mw->kind) {
    case PK_CHECK_BOX:
    case PK_RADIO_BUTTON:
        // No room beside the glyph still yields one character. Otherwise the glyph's allowance is
        // undone: 102 - 13 - 4 - 5 = 80.
        if (glyph >= w)
            pixels = 1;
        else
            pixels = big_controls() ? truncated(w / 1.1 - glyph) : w - glyph - m.width / 2 - 5;
        r->characters = sm_mw_text_fit(mw->window, pixels, font);
        return PI_OK;
    case PK_STATIC_TEXT: r->characters = sm_mw_text_fit(mw->window, w, font); return PI_OK;
    case PK_PUSH_BUTTON:
    case PK_TOGGLE_BUTTON: r->characters = sm_mw_text_fit(mw->window, w - 2 * m.width, font); return PI_OK;
    case PK_LIST_BOX:
        pixels = w - (vbar ? bar : 0);
        // Whole lines only: 100 pixels at 16 a line give 6.
        r->lines = h / m.line;
        break;
    case PK_MULTI_LINE:
    case PK_SINGLE_LINE:
        pixels = w - frame_w - (e3d ? 2 : 0) - (vbar ? bar : 0);
        if (mw->kind == PK_MULTI_LINE)
            r->lines = (h - frame_h - (e3d ? 2 : 0)) / m.line;
        break;
    case PK_OPTION_MENU:
    case PK_COMBO_BOX: pixels = w - frame_w - bar - (mw->kind == PK_COMBO_BOX ? m.width : 0); break;
    // Succeeds with characters and lines as the caller left them.
    case PK_SLIDER: return PI_OK;
    case PK_PICTURE_BUTTON: pixels = w - 2 * m.width; break;
    default:
        r->lines = h / m.line > 0 ? h / m.line : 1;
        break;
    }
    r->characters = characters_of(pixels, m);
    return PI_OK;
}
