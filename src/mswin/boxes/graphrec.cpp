/*
 * graphrec.cpp - the drawing records of boxes, lines and widget frames:
 * made with their pen and fill, moved, changed and destroyed as the core
 * asks, with the area they cover invalidated each time.
 */
#include "graphics.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>

#include "chartwin.h"
#include "gridwidget.h"
#include "korv/pi/access.h"
#include "korv/platformops.h"
#include "mwcolours.h"
#include "mwfonts.h"
#include "screens.h"
#include "tabctl.h"
#include "widgetrec.h"

namespace {

enum { NOTICE_GRAPHIC_GOING = 49159, NOT_SUPPORTED = -14 };
enum { ATTR_FONT = 0 };
/* Border styles. */
enum {
    BORDER_DEFAULT = 11,
    BORDER_ETCHED_IN = 12,
    BORDER_ETCHED_OUT = 13,
    BORDER_DASH = 15,
    BORDER_DOT = 16,
    BORDER_DASHDOT = 17,
    BORDER_DASHDOTDOT = 18,
    BORDER_DOUBLE_DASH = 22,
    BORDER_24 = 24,
    BORDER_RAISED = 25,
    BORDER_SUNKEN = 26,
};
/* Change bits of a group (1542). */
enum {
    GC_COLOURS = 1,
    GC_BORDER = 2,
    // The area bits include the visibility bit 16, so hiding or showing a group meets two tests in
    // changes(): its area is invalidated and a tab window is shown or hidden.
    GC_AREA = 4 | 8 | 16 | 32,
    GC_VISIBILITY = 16,
    GC_MEMBER = 0x4000,
    GRID_ROWS_CHANGED = 64,
    GRID_FROZEN_CHANGED = 128,
    GRID_ROWS_CHANGED_2 = 256,
    GRID_FROZEN_CHANGED_2 = 512,
    GRID_MOVED = 8192,
};
enum { FLAG_FRAME_PEN = 1 };

bool raised_sunken_etched(int border)
{
    return (border >= BORDER_DEFAULT && border <= BORDER_ETCHED_OUT) || border == BORDER_RAISED ||
           border == BORDER_SUNKEN;
}

// A null text gives null, and so does a failed allocation, which colours_eval() then treats as no
// colour given. The result comes from malloc because colours_read() and destroy() hand it to
// std::free.
char *copy(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    auto *c = static_cast<char *>(std::malloc(n));
    if (c)
        std::memcpy(c, text, n);
    return c;
}

MW_GRAPHIC *&head(MW_SCREEN *ms) { return reinterpret_cast<MW_GRAPHIC *&>(ms->graphics); }

void append(MW_SCREEN *ms, MW_GRAPHIC *g)
{
    MW_GRAPHIC **at = &head(ms);
    while (*at)
        at = &(*at)->next;
    *at = g;
}

void unlink(MW_GRAPHIC *g)
{
    for (MW_GRAPHIC **at = &head(g->screen); *at; at = &(*at)->next)
        if (*at == g) {
            *at = g->next;
            return;
        }
}

// The range test depends on the numeric order of the kinds: one that falls between GK_FULL_WIDTH
// and GK_TAB_CARD gets a fill too.
bool has_fill_kind(int kind)
{
    return kind == GK_BOX || (kind >= GK_FULL_WIDTH && kind <= GK_TAB_CARD);
}

/* The screen font's character height. */
int screen_char_height(MW_SCREEN *ms)
{
    HFONT font = sm_mw_widget_font(MW_FONT_OF_SCREEN, ms);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

bool titled(const MW_GRAPHIC *g)
{
    // The frame test has to come first: a frame's object is a PI_FRAME, so the cast to PI_GROUP
    // holds for the other records alone.
    return !g->is_frame && sm_pi_widget_icon_text(sm_pi_group_object(static_cast<PI_GROUP *>(g->object))) != nullptr;
}

// Works on the record's current place, so a caller that changes the geometry has to call it before
// and after, as move() does. Nothing happens without a screen window or with an empty rectangle.
void invalidate(MW_GRAPHIC *g)
{
    if (!g->screen || !g->screen->window)
        return;
    RECT r = mw_graphic_dirty_rect(g);
    if (r.right > r.left && r.bottom > r.top)
        InvalidateRect(g->screen->window, &r, TRUE);
}

/* The background of the group whose colour a box takes (flag 0x20). */
MW_BOX_BACK enclosing_back(MW_GRAPHIC *g, void *inherited)
{
    // These defaults stay when there is no inherited group, when it has no record, or when its
    // record isn't filled solid.
    MW_BOX_BACK back{nullptr, 1, 0, g->screen};
    if (MW_GRAPHIC *outer = inherited ? mw_graphic_of_group(static_cast<PI_GROUP *>(inherited)) : nullptr)
        if (outer != g && outer->fill.lbStyle == BS_SOLID) {
            back.from_outside = 0;
            back.background = outer->fill.lbColor;
        }
    return back;
}

// Gives back the palette references and zeroes the colours. BS_SOLID and R2_COPYPEN are the marks
// it goes by, so it has to run before colours_eval() overwrites the fill and the mix.
void colours_release(MW_GRAPHIC *g)
{
    if (g->fill.lbStyle == BS_SOLID) {
        sm_mw_palette_color_release_later(g->fill.lbColor, 1);
        g->fill.lbColor = 0;
    }
    if (g->mix == R2_COPYPEN) {
        sm_mw_palette_color_release_later(g->pen.lopnColor, 1);
        g->pen.lopnColor = 0;
    }
}

void colours_read(MW_GRAPHIC *g, void **inherited)
{
    const char *fg = nullptr, *bg = nullptr;
    // For a frame the flags stay 0 and inherited stays null, so the flag cases in colours_eval()
    // apply to groups alone.
    int flags = 0;
    if (g->is_frame) {
        sm_pi_frame_colors(static_cast<PI_FRAME *>(g->object), &fg, &bg);
    } else {
        sm_pi_group_colors(static_cast<PI_GROUP *>(g->object), &fg, &bg, &flags, inherited);
    }
    std::free(g->foreground);
    std::free(g->background);
    g->foreground = copy(fg);
    g->background = copy(bg);
    g->colour_flags = static_cast<uint8_t>(flags);
}

// Sets pen, mix and fill from the object's colour texts and flags. It takes new palette references
// without giving back the old, so a record that already has colours must go through
// colours_release() first, as in changes().
void colours_eval(MW_GRAPHIC *g)
{
    void *inherited = nullptr;
    colours_read(g, &inherited);
    COLORREF pen = 0;
    bool found = g->foreground && sm_mw_color_spec_eval(g->foreground, g->colour_flags, nullptr, 1, 1, &pen);
    if (!found && (g->colour_flags & FLAG_FRAME_PEN)) {
        pen = GetSysColor(COLOR_WINDOWFRAME);
        found = true;
    }
    if (found) {
        g->mix = R2_COPYPEN;
        if (sm_mw_palette_in_use()) {
            pen = sm_mw_color_rgb(pen);
            sm_mw_palette_color_addref(pen, 1);
        }
        g->pen.lopnColor = pen;
    } else {
        // No pen colour was found. R2_NOTMERGEPEN yields NOT (pen OR screen); with a pen of 0 that
        // is NOT screen, so a line drawn this way inverts what lies under it.
        g->mix = R2_NOTMERGEPEN;
        g->pen.lopnColor = 0;
    }
    // Hollow is the answer for frames and for kinds without a fill, and also the fallback when no
    // background can be worked out below.
    g->fill = LOGBRUSH{BS_HOLLOW, 0, 0};
    if (g->is_frame || !has_fill_kind(g->kind))
        return;
    COLORREF fill = 0;
    MW_BOX_BACK back = enclosing_back(g, inherited);
    void *record = (g->colour_flags & MWC_BG_ENCLOSING) ? static_cast<void *>(&back)
                                                         : static_cast<void *>(g->screen);
    bool wanted = g->background || (g->colour_flags & (MWC_BG_SCREEN | MWC_BG_ENCLOSING));
    if (wanted && sm_mw_color_spec_eval(g->background, g->colour_flags, record, 1, 0, &fill)) {
        sm_mw_palette_color_addref(fill, 1);
        g->fill = LOGBRUSH{BS_SOLID, fill, 0};
        // The mix mode works on filled interiors as well as on lines, so a solid fill needs
        // R2_COPYPEN even when no pen colour was found; R2_NOTMERGEPEN would blend it with the
        // screen.
        g->mix = R2_COPYPEN;
    }
}

// Reads the border and, through mw_graphic_is_3d(), the screen, so both must be set before. A
// width of 0 gives a pen one pixel wide, which the dashed and dotted styles need.
void pen_set(MW_GRAPHIC *g)
{
    g->pen.lopnStyle = static_cast<UINT>(mw_pen_style(g->border, mw_graphic_is_3d(g)));
    g->pen.lopnWidth = POINT{0, 0};
}

MW_GRAPHIC *record_new(void *object, MW_SCREEN *ms, int kind, int border, bool frame)
{
    // calloc leaves the unset fields null or 0, and destroy() relies on that to tell which windows
    // and fonts there are to free.
    auto *g = static_cast<MW_GRAPHIC *>(std::calloc(1, sizeof(MW_GRAPHIC)));
    if (!g)
        return nullptr;
    g->object = object;
    g->screen = ms;
    g->kind = kind;
    g->border = border;
    g->is_frame = frame ? 1 : 0;
    pen_set(g);
    append(ms, g);
    return g;
}

int group_record(PI_GROUP *group)
{
    MW_SCREEN *ms = mw_screen_rec(sm_pi_screen_of(PSO_GROUP, group));
    if (!group || !ms)
        return PI_NOMEM;
    BOX_REC *box = sm_pi_group_object(group);
    MW_GRAPHIC *g = record_new(group, ms, sm_pi_group_kind(group), sm_pi_group_border_style(box), false);
    if (!g)
        return PI_NOMEM;
    if (const char *spec = sm_pi_group_attr(group, ATTR_FONT); spec && *spec) {
        auto *font = static_cast<LOGFONTA *>(std::calloc(1, sizeof(LOGFONTA)));
        // A font text that can't be parsed leaves g->font null, and sm_mw_tab_create() then uses
        // the screen's font. The parsed LOGFONTA is kept because destroy() releases the font by
        // it.
        if (font && sm_mw_font_spec_parse(font, spec) == 0) {
            g->own_font = font;
            g->font = sm_mw_font_get(font);
        } else {
            std::free(font);
        }
    }
    colours_eval(g);
    sm_pi_group_set_platform_rec(group, g);
    return PI_OK;
}

int frame_record(PI_FRAME *frame)
{
    MW_SCREEN *ms = frame ? mw_screen_rec(sm_pi_screen_of(PSO_FRAME, frame)) : nullptr;
    PI_WIDGET *pw = frame ? sm_pi_frame_widget(frame) : nullptr;
    if (!ms || !pw)
        return PI_NO_RECORD;
    MW_GRAPHIC *g = record_new(frame, ms, MW_FRAME_KIND, sm_pi_frame_style(frame), true);
    if (!g)
        return PI_NOMEM;
    g->widget = pw->elements ? mw_widget_rec(&pw->elements[0]) : nullptr;
    colours_eval(g);
    sm_pi_frame_set_platform_rec(frame, g);
    return PI_OK;
}

void detach(MW_GRAPHIC *g)
{
    if (g->is_frame)
        sm_pi_frame_set_platform_rec(static_cast<PI_FRAME *>(g->object), nullptr);
    else
        sm_pi_group_set_platform_rec(static_cast<PI_GROUP *>(g->object), nullptr);
}

// The order matters: the callback sees the record still whole, the windows go next, and the area
// is invalidated while the record and its object can still be read. detach() clears the object's
// pointer before the memory is freed, so a later lookup doesn't find a freed record.
void destroy(MW_GRAPHIC *g, bool invalidating)
{
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(NOTICE_GRAPHIC_GOING, 0, g);
    if (g->kind == GK_TAB_CARD)
        mw_tab_release(g);
    if (g->kind == GK_CHART)
        sm_mw_chart_destroy(g);
    if (g->window) {
        HWND w = g->window;
        // Cleared before the call, because DestroyWindow sends its messages synchronously and code
        // reached from them then finds no window in the record.
        g->window = nullptr;
        DestroyWindow(w);
    }
    mw_grid_destroy(g);
    colours_release(g);
    if (g->own_font) {
        sm_mw_font_release(g->own_font);
        std::free(g->own_font);
    }
    unlink(g);
    if (invalidating)
        invalidate(g);
    detach(g);
    std::free(g->foreground);
    std::free(g->background);
    std::free(g);
}

int group_window(int kind, PI_GROUP *group)
{
    MW_GRAPHIC *g = mw_graphic_of_group(group);
    if (!g)
        return PI_NO_RECORD;
    if (kind == GK_TAB_CARD) {
        // Marks the member bit, which changes() answers with mw_tab_order(), so that the members'
        // windows get stacked around the new control at an update.
        sm_pi_group_mark_changed(sm_pi_group_object(group), GC_MEMBER);
        return sm_mw_tab_create(group);
    }
    if (kind == GK_GRID)
        return sm_mw_grid_create(group);
    if (kind == GK_CHART)
        return sm_mw_chart_create(group);
    invalidate(g);
    return PI_OK;
}

int move(MW_GRAPHIC *g, int kind, int x, int y, int width, int height)
{
    if (!g)
        return PI_NO_RECORD;
    // A line has no extent across its direction, whatever was asked; mw_graphic_dirty_rect() adds
    // a pixel on both sides so that it still gets repainted.
    if (kind == GK_HLINE)
        height = 0;
    if (kind == GK_VLINE)
        width = 0;
    if (kind == GK_CHART) {
        MW_CHART_MOVE_REQ r{static_cast<PI_GROUP *>(g->object), static_cast<int16_t>(x), static_cast<int16_t>(y),
                            static_cast<int16_t>(width), static_cast<int16_t>(height)};
        return sm_mw_chart_move(&r);
    }
    if (g->x == x && g->y == y && g->width == width && g->height == height)
        return PI_OK;
    invalidate(g);
    g->x = x;
    g->y = y;
    g->width = width;
    g->height = height;
    invalidate(g);
    HWND w = kind == GK_GRID ? g->grid : kind == GK_TAB_CARD ? g->window : nullptr;
    // The record keeps unscrolled coordinates, the window needs scrolled ones: x 300 with a
    // horizontal offset of 120 puts the window at 180.
    if (w)
        MoveWindow(w, x - g->screen->horizontal_offset, y - g->screen->vertical_offset, width, height, TRUE);
    return PI_OK;
}

/* A grid's settings changed: its rows, frozen columns or layout. */
void grid_changes(MW_GRAPHIC *g, PI_GROUP *group)
{
    // A relayout takes the place of the row update, so row bits that come together with a move or
    // member bit don't cause a second pass.
    if (sm_pi_group_has_change(group, GRID_MOVED | GC_MEMBER)) {
        sm_mw_grid_relayout(g);
    } else if (sm_pi_group_has_change(group, GRID_ROWS_CHANGED | GRID_ROWS_CHANGED_2)) {
        sm_mw_grid_rows_sync(g);
        mw_grid_height_sync(g);
        mw_grid_size(g);
        InvalidateRect(g->grid, nullptr, TRUE);
    }
    if (sm_pi_group_has_change(group, GRID_FROZEN_CHANGED | GRID_FROZEN_CHANGED_2))
        sm_mw_grid_frozen_columns(g);
    if (sm_pi_group_has_change(group, GC_VISIBILITY))
        ShowWindow(g->grid, sm_pi_group_is_hidden(group) ? SW_HIDE : SW_SHOWNA);
}

int changes(PI_GROUP *group)
{
    MW_GRAPHIC *g = mw_graphic_of_group(group);
    if (!g)
        return PI_NO_RECORD;
    if (sm_pi_group_has_change(group, GC_COLOURS)) {
        colours_release(g);
        colours_eval(g);
        invalidate(g);
    }
    if (sm_pi_group_has_change(group, GC_BORDER)) {
        g->border = sm_pi_group_border_style(sm_pi_group_object(group));
        pen_set(g);
        invalidate(g);
    }
    if (sm_pi_group_has_change(group, GC_AREA))
        invalidate(g);
    if (sm_pi_group_has_change(group, GC_VISIBILITY) && g->kind == GK_TAB_CARD && g->window) {
        bool hidden = sm_pi_group_is_hidden(group) != 0;
        // The right tab is selected and its members stacked before the window appears, so the
        // control doesn't come up with a stale tab.
        if (!hidden)
            mw_tab_sync(g);
        ShowWindow(g->window, hidden ? SW_HIDE : SW_SHOWNA);
    }
    if (sm_pi_group_has_change(group, GC_MEMBER))
        mw_tab_order(g->screen);
    if (g->kind == GK_GRID && g->grid)
        grid_changes(g, group);
    return PI_OK;
}

int insets(PI_GROUP_RECT_REQ *r)
{
    MW_GRAPHIC *g = r ? mw_graphic_of_group(r->group) : nullptr;
    if (!g)
        return PI_NO_RECORD;
    r->x = static_cast<int16_t>(g->x);
    r->y = static_cast<int16_t>(g->y);
    r->width = static_cast<int16_t>(g->width);
    r->height = static_cast<int16_t>(g->height);
    r->top = r->bottom = r->left = r->right = 0;
    if (g->kind != GK_BOX && g->kind != GK_FULL_WIDTH && g->kind != GK_GRID && g->kind != GK_TAB_CARD)
        return PI_OK;
    if (g->kind == GK_TAB_CARD && g->window) {
        RECT outer, display;
        GetClientRect(g->window, &outer);
        display = outer;
        // With FALSE the control turns its window rectangle into the area left for the card. A
        // client area of 200 by 150 and a display area of 4, 24, 196, 146 give top 24, and 4 for
        // left, bottom and right.
        SendMessageA(g->window, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
        r->top = static_cast<int16_t>(display.top - outer.top);
        r->left = static_cast<int16_t>(display.left - outer.left);
        r->bottom = static_cast<int16_t>(outer.bottom - display.bottom);
        r->right = static_cast<int16_t>(outer.right - display.right);
        return PI_OK;
    }
    int inset = 1;
    if (mw_graphic_is_3d(g))
        ++inset;
    r->top = r->bottom = r->left = r->right = static_cast<int16_t>(inset);
    // A title takes the place of the top border: with characters 16 high the top inset is 16 for a
    // flat box and 17 for a 3D one, whose other insets are 2.
    if (g->kind != GK_FULL_WIDTH && titled(g))
        r->top = static_cast<int16_t>(screen_char_height(g->screen) + (inset - 1));
    return PI_OK;
}

int thickness(PI_THICKNESS_REQ *r)
{
    MW_GRAPHIC *g = r ? mw_graphic_of_group(r->group) : nullptr;
    if (!r)
        return PI_NO_RECORD;
    // A group without a record can still be answered as long as it isn't a line: its kind is asked
    // from the core and the width is 0. A line needs its record, because a 3D look makes it 2 wide
    // instead of 1.
    int kind = g ? g->kind : sm_pi_group_kind(r->group);
    if (kind != GK_HLINE && kind != GK_VLINE) {
        r->width = 0;
        return PI_OK;
    }
    if (!g)
        return PI_NO_RECORD;
    r->width = static_cast<int16_t>(mw_graphic_is_3d(g) ? 2 : 1);
    return PI_OK;
}

/* 1541 and 1796: {object, x, y, width, height}. */
struct AREA_REQ {
    void *object;
    int16_t x, y, width, height;
};

} // namespace

MW_GRAPHIC *mw_graphic_of_group(PI_GROUP *group) { return static_cast<MW_GRAPHIC *>(sm_pi_group_platform_rec(group)); }

bool mw_graphic_is_3d(const MW_GRAPHIC *g)
{
    return g && raised_sunken_etched(g->border) && g->screen && (g->screen->flags & MSF_3D);
}

int mw_pen_style(int border, bool three_d)
{
    switch (border) {
    case BORDER_DASH:
    case BORDER_DOUBLE_DASH:
    case 23:
    case BORDER_24: return PS_DASH;
    case BORDER_DOT: return PS_DOT;
    case BORDER_DASHDOT: return PS_DASHDOT;
    case BORDER_DASHDOTDOT: return PS_DASHDOTDOT;
    // A 3D border gets a null pen, which draws nothing; the same style on a screen without MSF_3D
    // gets a solid line.
    default: return raised_sunken_etched(border) && three_d ? PS_NULL : PS_SOLID;
    }
}

// The result is in window coordinates, with the scroll offsets taken off. It is larger than the
// object where drawing goes past the edge: a flat horizontal line at y 50 covers 49 to 51, since
// its own height of 0 would make an empty rectangle that invalidate() skips.
RECT mw_graphic_dirty_rect(const MW_GRAPHIC *g)
{
    int left = g->x - g->screen->horizontal_offset, top = g->y - g->screen->vertical_offset;
    RECT r{left, top, left + g->width, top + g->height};
    if (g->is_frame) {
        const auto *f = static_cast<const PI_FRAME *>(g->object);
        InflateRect(&r, f->first_horizontal > 1 ? f->first_horizontal : 1,
                    f->first_vertical > 1 ? f->first_vertical : 1);
    }
    if (g->kind == GK_HLINE)
        InflateRect(&r, 0, 1);
    if (g->kind == GK_VLINE)
        InflateRect(&r, 1, 0);
    if ((g->kind == GK_BOX || g->kind == GK_FULL_WIDTH) && titled(g))
        r.top -= screen_char_height(g->screen) / 2;
    if (mw_graphic_is_3d(g))
        InflateRect(&r, 1, 1);
    return r;
}

void mw_graphics_free_all(MW_SCREEN *ms)
{
    // destroy() unlinks the head it is given, so the loop moves on by itself and ends with the
    // list empty.
    while (ms && head(ms))
        destroy(head(ms), false);
}

int mw_group_operation(int code, int value, void *data)
{
    switch (code) {
    case PO_GROUP_RECORD: return group_record(static_cast<PI_GROUP *>(data));
    case PO_GROUP_WINDOW: return group_window(value, static_cast<PI_GROUP *>(data));
    // A value other than 0 destroys the records of the whole screen, frames included, and not just
    // this group's.
    case PO_GROUP_DESTROY: {
        MW_GRAPHIC *g = mw_graphic_of_group(static_cast<PI_GROUP *>(data));
        if (g && value)
            mw_graphics_free_all(g->screen);
        else if (g)
            destroy(g, true);
        return PI_OK;
    }
    case PO_GROUP_RECORD_FREE: return PI_OK;
    case PO_LINE_THICKNESS: return thickness(static_cast<PI_THICKNESS_REQ *>(data));
    case PO_GROUP_RECT_SET: {
        auto *r = static_cast<AREA_REQ *>(data);
        return r ? move(mw_graphic_of_group(static_cast<PI_GROUP *>(r->object)), value, r->x, r->y, r->width,
                        r->height)
                 : PI_NO_RECORD;
    }
    case PO_GROUP_UPDATE: return changes(static_cast<PI_GROUP *>(data));
    case PO_GROUP_RECT: return insets(static_cast<PI_GROUP_RECT_REQ *>(data));
    case PO_WIDGET_FRAME: return frame_record(static_cast<PI_FRAME *>(data));
    case PO_WIDGET_FRAME_FREE:
        if (auto *g = static_cast<MW_GRAPHIC *>(sm_pi_frame_platform_rec(static_cast<PI_FRAME *>(data))))
            destroy(g, true);
        return PI_OK;
    case PO_FRAME_RECT_SET: {
        auto *r = static_cast<AREA_REQ *>(data);
        auto *g = r ? static_cast<MW_GRAPHIC *>(sm_pi_frame_platform_rec(static_cast<PI_FRAME *>(r->object)))
                    : nullptr;
        return move(g, MW_FRAME_KIND, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0);
    }
    default: return PI_OK;
    }
}

extern "C" {

int sm_mw_group_colors_rgb16(void *request)
{
    auto *r = static_cast<MW_GROUP_RGB16_REQ *>(request);
    MW_GRAPHIC *g = r ? mw_graphic_of_group(sm_pi_group_of(r->object)) : nullptr;
    if (!g)
        return PI_NO_RECORD;
    colours_release(g);
    colours_eval(g);
    // A hollow box shows what is behind it: the screen's background when it has a brush, else the
    // system's window colour.
    COLORREF fill = g->fill.lbStyle == BS_SOLID ? g->fill.lbColor
                    : g->screen->brush          ? g->screen->background
                                                : GetSysColor(COLOR_WINDOW);
    fill = sm_mw_color_rgb(fill);
    COLORREF pen = sm_mw_color_rgb(g->pen.lopnColor);
    // Scales 8 bits to 16: 255 becomes 65280 and 128 becomes 32768. A record without a pen colour
    // reports black.
    r->pen[0] = static_cast<uint16_t>(GetRValue(pen) * 256);
    r->pen[1] = static_cast<uint16_t>(GetGValue(pen) * 256);
    r->pen[2] = static_cast<uint16_t>(GetBValue(pen) * 256);
    r->fill[0] = static_cast<uint16_t>(GetRValue(fill) * 256);
    r->fill[1] = static_cast<uint16_t>(GetGValue(fill) * 256);
    r->fill[2] = static_cast<uint16_t>(GetBValue(fill) * 256);
    return PI_OK;
}

int sm_mw_box_colors(void *request)
{
    auto *r = static_cast<MW_BOX_COLOR_REQ *>(request);
    if (!r || r->kind != MW_REQUEST_BOX)
        return NOT_SUPPORTED;
    return sm_mw_group_colors_rgb16(&r->colours);
}

} // extern "C"
