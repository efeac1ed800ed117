/*
 * buttons.cpp - button controls. Push and toggle buttons, and buttons
 * with a picture, are drawn here (face, edges, caption, focus and the
 * default frame); plain check boxes and radio buttons are the system's.
 */
#include "buttonwin.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/bitop.h"
#include "korv/foundation/coreflags.h"
#include "korv/pi/access.h"
#include "mwcolours.h"
#include "mwpictures.h"
#include "subclass.h"

namespace {

// Draws push, toggle and picture buttons from a per-widget record, and leaves plain check boxes
// and radio buttons to the system. The split is kept in kind_data: loading frees it for a system
// button, and later calls then use button messages instead of flags and repaints. For drawn
// buttons, state changes set flags and invalidate, and the paint request reaches
// sm_mw_button_draw_item, which draws the face and then the focus rectangle. Sizes, face insets
// and the default frame depend on the same big-controls option and have to be changed together.
enum { STATE_NORMAL = 0, STATE_PRESSED = 1, STATE_DISABLED = 2 };
enum { DRAW_CODE = 43, ATTR_LINES = 15, ATTR_PRESSED_PICTURE = 7, ATTR_DISABLED_PICTURE = 16 };
enum : uint32_t { FIELD_INACTIVE = 0x2 };

bool big_controls() { return (core_option_word() & COREOPT_BIG_CONTROLS) != 0; }

bool owner_drawn(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW; }

// Null for a missing widget and for a button the system draws; callers use that to tell the two
// sorts apart.
MW_BUTTON_DATA *data_of(MW_WIDGET *mw) { return mw ? static_cast<MW_BUTTON_DATA *>(mw->kind_data) : nullptr; }

bool is_toggle_kind(int kind) { return kind == PK_CHECK_BOX || kind == PK_RADIO_BUTTON || kind == PK_TOGGLE_BUTTON; }

int field_selected(MW_WIDGET *mw)
{
    FIELD_REC *f = sm_pi_element_field(mw->element);
    SCREEN_REC *s = sm_pi_screen_object(sm_pi_screen_of(PSO_ELEMENT, mw->element));
    // Compared with exactly 1, so any other result of the bit test counts as not selected, as does
    // an element without a field.
    return f && sm_pi_field_bit_test(s, sm_pi_field_number(f), BIT_TST, N_SELECTED) == 1 ? 1 : 0;
}

struct Colours {
    COLORREF face, frame, shadow, highlight, caption;
};

Colours colours_of()
{
    return {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_BTNSHADOW),
            GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNTEXT)};
}

void line(HDC dc, int left, int top, int right, int bottom, COLORREF c)
{
    // Fills the rectangle, right and bottom excluded, by writing no text on an opaque background;
    // this needs no brush or pen.
    RECT r{left, top, right, bottom};
    COLORREF old = SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

/* Two pixels of edge: outer and inner colours for top-left and
   bottom-right. */
void edges(HDC dc, RECT r, COLORREF outer_tl, COLORREF inner_tl, COLORREF outer_br, COLORREF inner_br)
{
    // The bottom and right lines come after the top and left ones, so the top-right and
    // bottom-left corner pixels take the bottom-right colour.
    for (int ring = 0; ring < 2; ++ring) {
        COLORREF tl = ring == 0 ? outer_tl : inner_tl, br = ring == 0 ? outer_br : inner_br;
        line(dc, r.left, r.top, r.right, r.top + 1, tl);
        line(dc, r.left, r.top, r.left + 1, r.bottom, tl);
        line(dc, r.left, r.bottom - 1, r.right, r.bottom, br);
        line(dc, r.right - 1, r.top, r.right, r.bottom, br);
        InflateRect(&r, -1, -1);
    }
}

// Null when the attribute is missing or blank. A picture returned was loaded for the caller, who
// releases it with sm_mw_pixmap_release.
MW_PIXMAP *picture_of_attr(PI_ELEMENT *e, int code)
{
    const char *name = nullptr;
    if (sm_pi_widget_attr_query(code, &name, PI_OBJ_ELEMENT, e, 0) != 0 || !name || !*name)
        return nullptr;
    return sm_mw_pixmap_load(name, 0);
}

std::string caption_of(MW_WIDGET *mw)
{
    char text[256] = "";
    GetWindowTextA(mw->window, text, sizeof text);
    std::string t = text;
    // The window's own text comes first, the element's text only when the window has none. Blanks
    // are cut at both ends, so a caption of blanks alone gives an empty string.
    if (t.empty() && mw->element)
        if (const char *shown = sm_pi_element_text(PIT_ELEMENT, mw->element))
            t = shown;
    size_t from = t.find_first_not_of(' '), to = t.find_last_not_of(' ');
    return from == std::string::npos ? std::string() : t.substr(from, to - from + 1);
}

void caption_draw(HDC dc, MW_WIDGET *mw, MW_BUTTON_DATA *kd, const DRAWITEMSTRUCT *di, bool disabled,
                  const Colours &c)
{
    RECT client;
    GetClientRect(mw->window, &client);
    InflateRect(&client, -2, -2);
    RECT area = client;
    // A pressed caption moves one pixel right and down with the face, while the focus rectangle is
    // still held to the unmoved client area below.
    if (di->itemState & ODS_SELECTED)
        OffsetRect(&area, 1, 1);
    std::string text = caption_of(mw);
    HGDIOBJ old_font = SelectObject(dc, mw_widget_font(mw));
    int old_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old_colour = SetTextColor(dc, c.caption);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The text is centred by hand, since both the disabled drawing and the focus rectangle need
    // its corner: in an area 96 wide, a text 40 wide starts 28 from the left.
    int x = area.left + (area.right - area.left - extent.cx) / 2;
    int y = area.top + (area.bottom - area.top - tm.tmHeight) / 2;
    if (disabled) {
        // The measured width counts the '&', which isn't drawn as a character. Half its width is
        // added to keep the text centred: an '&' 8 wide moves it by 4.
        int shift = 0;
        if (text.find('&') != std::string::npos) {
            SIZE amp{};
            GetTextExtentPoint32A(dc, "&", 1, &amp);
            shift = amp.cx / 2;
        }
        DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text.c_str()), static_cast<WPARAM>(text.size()),
                   x + shift, y, 0, 0, DST_PREFIXTEXT | DSS_DISABLED);
    } else {
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    /* the focus rectangle hugs the caption */
    RECT f{x - 1, y - 1, x + extent.cx + 2, y + tm.tmHeight + 2};
    f.left = f.left < client.left ? client.left : f.left;
    f.top = f.top < client.top ? client.top : f.top;
    f.right = f.right > client.right ? client.right : f.right;
    f.bottom = f.bottom > client.bottom ? client.bottom : f.bottom;
    // Kept for sm_mw_button_draw_item, which draws and erases the focus rectangle at this place.
    kd->focus = f;
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
}

void face_draw(MW_WIDGET *mw, MW_BUTTON_DATA *kd, const DRAWITEMSTRUCT *di)
{
    HDC dc = di->hDC;
    Colours c = colours_of();
    RECT face = di->rcItem;
    // The edges are drawn one pixel inside the face. With an item of 80 by 24 they normally run
    // from 1,1 to 79,23, leaving a ring for the default frame; with big controls a non-default
    // button has no such ring, and the widened face puts them at 0,0 to 80,24.
    if (big_controls() && !(kd->flags & MBF_DEFAULT))
        InflateRect(&face, 1, 1);
    bool disabled = (di->itemState & ODS_DISABLED) || !sm_pi_field_is_enabled(sm_pi_element_field(mw->element));
    int state = STATE_DISABLED;
    if (!disabled) {
        // A toggle being let go isn't redrawn here, which would show it raised for a moment;
        // mw_button_check repaints it when its check flag changes.
        if (is_toggle_kind(mw->kind) && di->itemAction == ODA_SELECT && !(di->itemState & ODS_SELECTED))
            return;
        state = (di->itemState & ODS_SELECTED) || (kd->flags & MBF_CHECKED) ? STATE_PRESSED : STATE_NORMAL;
    }
    if (MW_PIXMAP *picture = mw_button_picture(mw, state == STATE_PRESSED, state == STATE_DISABLED)) {
        RECT r = face;
        // Three pixels are the ring and the two edge pixels, so the picture fills just the inside.
        // Pressed, it moves by one, and the edges drawn later cover the overlap.
        InflateRect(&r, -3, -3);
        if (state == STATE_PRESSED)
            OffsetRect(&r, 1, 1);
        HPALETTE old_palette = sm_mw_palette_select(dc);
        sm_mw_dib_draw(dc, &r, picture);
        if (old_palette)
            SelectPalette(dc, old_palette, FALSE);
    } else {
        HBRUSH brush = CreateSolidBrush(c.face);
        FillRect(dc, &face, brush);
        DeleteObject(brush);
    }
    if (mw->kind == PK_PICTURE_BUTTON && kd->drawing) {
        // The drawing routine gets a copy, so the narrowed rectangle doesn't reach the frame and
        // focus drawing below, which use the item's own.
        DRAWITEMSTRUCT inner = *di;
        if (state == STATE_PRESSED) {
            inner.rcItem.left += 3;
            inner.rcItem.top += 3;
            inner.rcItem.right -= 1;
            inner.rcItem.bottom -= 1;
        } else {
            InflateRect(&inner.rcItem, -2, -2);
        }
        kd->drawing(mw, DRAW_CODE, sm_pi_field_number(sm_pi_element_field(mw->element)), &inner);
    }
    RECT edge = face;
    InflateRect(&edge, -1, -1);
    if (state == STATE_PRESSED)
        edges(dc, edge, c.frame, c.shadow, c.highlight, c.face);
    else
        edges(dc, edge, c.highlight, c.face, c.frame, c.shadow);
    if (kd->flags & MBF_DEFAULT) {
        HBRUSH frame = CreateSolidBrush(c.frame);
        FrameRect(dc, &di->rcItem, frame);
        DeleteObject(frame);
    }
    // This is the place for buttons without a drawn caption; caption_draw replaces it with a
    // rectangle around the text.
    RECT focus = di->rcItem;
    InflateRect(&focus, -2, -2);
    kd->focus = focus;
    bool picture_caption = kd->normal || ((di->itemState & ODS_SELECTED) && kd->pressed) || (disabled && kd->disabled);
    if (!picture_caption && mw->kind != PK_PICTURE_BUTTON)
        caption_draw(dc, mw, kd, di, disabled, c);
    // The face has just painted over the focus rectangle, so it counts as not drawn. The early
    // return for toggles leaves the flag alone, as nothing was painted over.
    kd->flags &= ~MBF_FOCUS_DRAWN;
}

} // namespace

extern "C" {

int sm_mw_button_create_hook(MW_CREATE *c, void **, DWORD *style, SIZE *)
{
    MW_WIDGET *mw = c->link->widget;
    int kind = sm_pi_element_kind(c->element);
    // BS_CHECKBOX and BS_RADIOBUTTON don't change their own check on a click; it is set through
    // mw_button_check. The type bits are or'ed in, so the incoming style must have none.
    if (!mw->picture && (kind == PK_CHECK_BOX || kind == PK_RADIO_BUTTON)) {
        *style |= kind == PK_CHECK_BOX ? BS_CHECKBOX : BS_RADIOBUTTON;
        if (sm_pi_screen_in_design(c->link->screen))
            *style |= WS_BORDER;
    } else {
        *style |= BS_OWNERDRAW;
    }
    return 0;
}

void sm_mw_pushbutton_load(MW_WIDGET *mw, int first)
{
    if (!mw || !mw->window)
        return;
    // The field's default setting is read only at the first load; later loads leave the flag as
    // mw_button_default last set it.
    int on = first ? sm_pi_field_is_default(sm_pi_element_field(mw->element)) : 0;
    if (owner_drawn(mw->window)) {
        if (MW_BUTTON_DATA *kd = data_of(mw)) {
            sm_mw_button_pictures_load(mw);
            if (first)
                kd->flags = on ? kd->flags | MBF_DEFAULT : kd->flags & ~MBF_DEFAULT;
        }
    } else {
        // From here on the null kind_data marks a button the system draws. The record has to come
        // from malloc or its kin.
        std::free(mw->kind_data);
        mw->kind_data = nullptr;
        if (on)
            SendMessageA(mw->window, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
    sm_mw_widget_text_set(mw, first);
}

void sm_mw_button_update(MW_WIDGET *mw, int first)
{
    sm_mw_pushbutton_load(mw, first);
    if (!first || !mw || !mw->window)
        return;
    // Only the first load takes the check from the field; later updates don't touch it.
    mw_button_check(field_selected(mw), mw);
}

void sm_mw_button_release(MW_WIDGET *mw)
{
    MW_BUTTON_DATA *kd = data_of(mw);
    if (!kd)
        return;
    // Done while the record is still whole, so that a default button goes back to its plain size
    // and flag.
    if (mw->element && (mw->kind == PK_PUSH_BUTTON || mw->kind == PK_PICTURE_BUTTON))
        mw_button_default(0, mw->element);
    // Has to come before the pointers are cleared, as it passes over null pictures.
    sm_mw_button_palette(mw, 0);
    /* the normal picture is the record's: it goes with the record, so a
       window made again shows it too */
    for (MW_PIXMAP *p : {kd->pressed, kd->disabled})
        if (p)
            sm_mw_pixmap_release(p);
    // With normal null, sm_mw_button_pictures_load sees a difference from the widget's picture and
    // loads the set again for a new window.
    kd->normal = kd->pressed = kd->disabled = nullptr;
}

void sm_mw_button_pictures_load(MW_WIDGET *mw)
{
    MW_BUTTON_DATA *kd = data_of(mw);
    // The same picture means the set is already loaded; going on would load the other two again
    // and claim the palettes twice. A button without a normal picture loads neither of the others.
    if (!kd || kd->normal == mw->picture)
        return;
    kd->normal = mw->picture;
    for (MW_PIXMAP *p : {kd->pressed, kd->disabled})
        if (p)
            sm_mw_pixmap_release(p);
    kd->pressed = picture_of_attr(mw->element, ATTR_PRESSED_PICTURE);
    kd->disabled = picture_of_attr(mw->element, ATTR_DISABLED_PICTURE);
    /* claimed once, as the pictures come; let go at release */
    sm_mw_button_palette(mw, 1);
}

void sm_mw_button_palette(MW_WIDGET *mw, int add)
{
    MW_BUTTON_DATA *kd = data_of(mw);
    if (!kd)
        return;
    for (MW_PIXMAP *p : {kd->normal, kd->pressed, kd->disabled})
        if (p)
            sm_mw_pixmap_palette(p, add);
}

void sm_mw_button_draw_item(void *, DRAWITEMSTRUCT *di)
{
    // The widget is found through a property on the button's window; a null item, or a button
    // without a record, draws nothing.
    MW_WIDGET *mw = di ? static_cast<MW_WIDGET *>(GetPropA(di->hwndItem, MW_PROP_RECORD)) : nullptr;
    MW_BUTTON_DATA *kd = data_of(mw);
    if (!kd)
        return;
    if (di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))
        face_draw(mw, kd, di);
    bool focused = (di->itemState & ODS_FOCUS) != 0;
    // DrawFocusRect inverts, so a second call at the same place erases the first. The flag tells
    // whether it stands on screen: gaining focus draws it, losing focus draws it again to remove
    // it, and no change does nothing.
    if (focused != ((kd->flags & MBF_FOCUS_DRAWN) != 0)) {
        // Both passes use the same fixed colours, so the erasing pass matches the drawing one.
        COLORREF text = SetTextColor(di->hDC, RGB(0, 0, 0));
        COLORREF back = SetBkColor(di->hDC, RGB(255, 255, 255));
        DrawFocusRect(di->hDC, &kd->focus);
        SetTextColor(di->hDC, text);
        SetBkColor(di->hDC, back);
        kd->flags ^= MBF_FOCUS_DRAWN;
    }
}

void sm_mw_button_size(PI_ELEMENT *e, int cw, int ch, int *width, int *height)
{
    MW_WIDGET *mw = mw_widget_rec(e);
    MW_BUTTON_DATA *kd = data_of(mw);
    // Loaded before measuring, so that the pressed and disabled pictures count too.
    if (mw && mw->picture)
        sm_mw_button_pictures_load(mw);
    MW_PIXMAP *pictures[3] = {mw ? mw->picture : nullptr, kd ? kd->pressed : nullptr, kd ? kd->disabled : nullptr};
    int w = 0, h = 0;
    bool pictured = false;
    for (MW_PIXMAP *p : pictures) {
        int pw = 0, ph = 0;
        if (p)
            sm_mw_pixmap_size(p, &pw, &ph);
        if (pw > 0 && ph > 0) {
            pictured = true;
            // The size fits the largest picture plus two edge pixels on each side: 32 by 32 gives
            // 36, and 38 with the ring added below, which face_draw's inset of 3 brings back to
            // 32.
            w = pw + 4 > w ? pw + 4 : w;
            h = ph + 4 > h ? ph + 4 : h;
        }
    }
    if (!pictured) {
        int lines = 0;
        sm_pi_widget_attr_query(ATTR_LINES, &lines, PI_OBJ_ELEMENT, e, 0);
        if (lines <= 0)
            lines = 1;
        w = *width * cw;
        std::string text = sm_pi_element_text(PIT_ELEMENT, e) ? sm_pi_element_text(PIT_ELEMENT, e) : "";
        size_t to = text.find_last_not_of(' ');
        text = to == std::string::npos ? std::string() : text.substr(0, to + 1);
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, mw_widget_font(mw));
        SIZE extent{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        if (extent.cx > w)
            w = extent.cx;
        w += 2 * cw;
        h = lines * ch + ch / 2;
    }
    bool is_default = kd && (kd->flags & MBF_DEFAULT);
    // The ring of one pixel on each side is left out only for a non-default button with big
    // controls, which grows in mw_button_default instead.
    int extra = big_controls() && !is_default ? 0 : 2;
    *width = w + extra;
    *height = h + extra;
}

} // extern "C"

MW_PIXMAP *mw_button_picture(MW_WIDGET *mw, bool pressed, bool disabled)
{
    MW_BUTTON_DATA *kd = data_of(mw);
    if (!kd)
        return mw ? mw->picture : nullptr;
    // Pressed is tried before disabled, and a picture not supplied falls back to the normal one,
    // so the result is null only when there is no normal picture either.
    if (pressed && kd->pressed)
        return kd->pressed;
    if (disabled && kd->disabled)
        return kd->disabled;
    return kd->normal ? kd->normal : mw->picture;
}

int mw_button_check(int on, MW_WIDGET *mw)
{
    if (!mw || !mw->window)
        return PI_NO_RECORD;
    if (MW_BUTTON_DATA *kd = data_of(mw)) {
        uint32_t before = kd->flags;
        kd->flags = on ? kd->flags | MBF_CHECKED : kd->flags & ~MBF_CHECKED;
        // Repainted only on a real change. No erasing is asked for, since face_draw covers the
        // face itself.
        if (kd->flags != before)
            InvalidateRect(mw->window, nullptr, FALSE);
    } else {
        SendMessageA(mw->window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return PI_OK;
}

int mw_button_default(int on, PI_ELEMENT *e)
{
    MW_WIDGET *mw = mw_widget_rec(e);
    if (!mw || !mw->window)
        return PI_NO_RECORD;
    HWND w = mw->window;
    // A slider has no default look: "on" is ignored, and outside design the window is enabled or
    // disabled by the field's inactive bit.
    if (mw->kind == PK_SLIDER) {
        FIELD_REC *f = sm_pi_element_field(e);
        SCREEN_REC *s = sm_pi_screen_object(sm_pi_screen_of(PSO_ELEMENT, e));
        if (!sm_pi_screen_in_design(s) && f)
            EnableWindow(w, (f->flags[2] & FIELD_INACTIVE) ? FALSE : TRUE);
        return PI_OK;
    }
    if (mw->kind != PK_PUSH_BUTTON && mw->kind != PK_PICTURE_BUTTON)
        return PI_NO_RECORD;
    MW_BUTTON_DATA *kd = data_of(mw);
    bool now = kd && (kd->flags & MBF_DEFAULT);
    // Besides saving a repaint, this keeps a second call with the same value from growing or
    // shrinking a drawn button again.
    if (kd && now == (on != 0))
        return PI_OK;
    if (big_controls()) {
        /* a default button stands one pixel proud on every side */
        RECT r;
        GetWindowRect(w, &r);
        HWND parent = GetParent(w);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
        // The parent's area is invalidated at the old size, so that the ring a shrinking button
        // gives up is painted over; SWP_NOREDRAW leaves that to this call.
        InvalidateRect(parent, &r, TRUE);
        // Growing turns 10,10 to 90,34 into 9,9 to 91,35, that is 80 by 24 into 82 by 26; turning
        // the default off undoes it.
        int d = on ? 1 : -1;
        SetWindowPos(w, nullptr, r.left - d, r.top - d, r.right - r.left + 2 * d, r.bottom - r.top + 2 * d,
                     SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    }
    if (kd)
        kd->flags = on ? kd->flags | MBF_DEFAULT : kd->flags & ~MBF_DEFAULT;
    else
        SendMessageA(w, BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    InvalidateRect(w, nullptr, TRUE);
    return PI_OK;
}

int mw_button_enable(int on, PI_ELEMENT *e)
{
    MW_WIDGET *mw = mw_widget_rec(e);
    if (!mw || !mw->window)
        return PI_NO_RECORD;
    EnableWindow(mw->window, on ? TRUE : FALSE);
    MW_BUTTON_DATA *kd = data_of(mw);
    // A button with a picture for the disabled state changes its whole face, so all of it is asked
    // to be painted again, background included.
    if (mw->picture && kd && kd->disabled)
        InvalidateRect(mw->window, nullptr, TRUE);
    return PI_OK;
}
