/*
 * graphdraw.cpp - painting the drawing records of a screen: lines, boxes
 * with their titles and three-dimensional edges, and widget frames, each
 * in the container it lies in (the screen itself, or a tab card).
 */
#include "graphics.h"

#include <algorithm>

#include "korv/model/containers.h"
#include "korv/pi/access.h"
#include "mwfonts.h"
#include "threed.h"

namespace {

// Paints a screen's lines, boxes and widget frames into a device context by walking the chain of
// records once per call. A record is painted only if it is not hidden and its model object lies in
// the asked container, or directly on the screen when that is null. Each one gets its own pen and
// mix mode, selected before and taken out after it is drawn, and the platform callback hears of it
// last. Where records overlap, the later one in the chain is painted over the earlier.
enum { NOTICE_GRAPHIC_DRAWN = 49158 };
enum { BORDER_ETCHED_OUT = 13, BORDER_RAISED = 25, BORDER_SUNKEN = 26 };
enum { TITLE_LEFT = 1, TITLE_RIGHT = 2 };

// A frame stands for its widget, so the container it lies in is the widget's; a frame without a
// widget gives null.
void *model_object(const MW_GRAPHIC *g)
{
    if (!g->is_frame)
        return sm_pi_group_object(static_cast<PI_GROUP *>(g->object));
    PI_WIDGET *pw = sm_pi_frame_widget(static_cast<PI_FRAME *>(g->object));
    return pw ? sm_pi_widget_object(pw) : nullptr;
}

/* The object lies directly on the screen (no container), or on the
   current card of the container's deck. */
bool lies_in(const MW_GRAPHIC *g, const MW_GRAPHIC *container)
{
    void *object = model_object(g);
    CARD_LIST *card = object ? container_of_object(object) : nullptr;
    if (!container)
        return card == nullptr;
    if (!card || !card->deck || card->deck->owner != sm_pi_group_object(static_cast<PI_GROUP *>(container->object)))
        return false;
    DECK_LIST *deck = card->deck;
    // Only records on the current card are painted; a deck whose current index is out of range
    // shows none.
    return deck->current >= 0 && deck->current < static_cast<int>(deck->cards.size()) &&
           deck->cards[static_cast<size_t>(deck->current)] == card;
}

bool hidden(const MW_GRAPHIC *g)
{
    if (!g->is_frame)
        return sm_pi_group_is_hidden(static_cast<PI_GROUP *>(g->object)) != 0;
    PI_WIDGET *pw = sm_pi_frame_widget(static_cast<PI_FRAME *>(g->object));
    return !pw || !pw->elements || sm_pi_element_is_hidden(&pw->elements[0]);
}

void draw_line(const MW_GRAPHIC *g, HDC dc, const RECT &r)
{
    if (mw_graphic_is_3d(g)) {
        sm_mw_3d_etched(dc, &r, g->kind == GK_HLINE ? MW3D_TOP_BOTTOM : MW3D_LEFT_RIGHT);
        return;
    }
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.bottom);
}

void draw_box(const MW_GRAPHIC *g, HDC dc, RECT r)
{
    HBRUSH brush = sm_mw_brush_get(&g->fill);
    HFONT font = g->font ? g->font : sm_mw_widget_font(MW_FONT_OF_SCREEN, g->screen);
    HGDIOBJ old_font = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int char_width = tm.tmAveCharWidth, char_height = tm.tmHeight;
    SetTextColor(dc, g->pen.lopnColor);
    // The title is drawn opaque over the top edge, so it needs the colour around it: a solid fill,
    // else the screen's own background, else the system window colour.
    COLORREF back = g->fill.lbStyle == BS_SOLID ? g->fill.lbColor
                    : g->screen->brush          ? g->screen->background
                                                : GetSysColor(COLOR_WINDOW);
    SetBkColor(dc, back);
    BOX_REC *box = g->is_frame ? nullptr : sm_pi_group_object(static_cast<PI_GROUP *>(g->object));
    const char *title = box ? sm_pi_widget_icon_text(box) : nullptr;
    RECT whole = r;
    // The top edge moves down half a character so the title straddles it: 8 pixels for a height of
    // 16.
    if (title)
        whole.top += char_height / 2;
    HGDIOBJ old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(HOLLOW_BRUSH));
    bool three_d = mw_graphic_is_3d(g);
    RECT drawn = whole;
    // The rectangle shrinks by a pixel on each side; raised and sunken edges follow the shrunken
    // one, etched edges the full one.
    if (three_d)
        InflateRect(&drawn, -1, -1);
    Rectangle(dc, drawn.left, drawn.top, drawn.right, drawn.bottom);
    if (three_d) {
        if (g->border == BORDER_ETCHED_OUT || g->border == BORDER_RAISED)
            sm_mw_3d_raised(dc, &drawn);
        else if (g->border == BORDER_SUNKEN)
            sm_mw_3d_sunken(dc, &drawn);
        else
            sm_mw_3d_etched(dc, &whole, MW3D_ALL);
    }
    if (title) {
        RECT at{r.left + char_width, r.top, r.right - char_width, r.top + std::min<int>(char_height, r.bottom - r.top)};
        int state = sm_pi_object_state(box);
        UINT align = state == TITLE_LEFT ? DT_LEFT : state == TITLE_RIGHT ? DT_RIGHT : DT_CENTER;
        SetBkMode(dc, OPAQUE);
        DrawTextA(dc, title, -1, &at, align | DT_NOPREFIX | DT_SINGLELINE | DT_TOP);
    }
    // The old brush goes back before the release, as a GDI object must not be deleted while it is
    // selected.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_font);
    if (brush)
        sm_mw_brush_release(&g->fill);
}

void draw_one(MW_GRAPHIC *g, HDC dc)
{
    // Grids, tab cards and charts have records in the same chain but are not painted here.
    if (hidden(g) || g->kind == GK_GRID || g->kind == GK_TAB_CARD || g->kind == GK_CHART)
        return;
    HPEN pen = CreatePenIndirect(&g->pen);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    int old_mix = SetROP2(dc, g->mix);
    /* the gaps of dotted and dashed pens show what lies under them */
    int old_mode = SetBkMode(dc, TRANSPARENT);
    // Positions are kept in content pixels: x 300 with a horizontal offset of 120 is drawn at 180.
    int left = g->x - g->screen->horizontal_offset, top = g->y - g->screen->vertical_offset;
    RECT r{left, top, left + g->width, top + g->height};
    if (g->kind == GK_HLINE || g->kind == GK_VLINE)
        draw_line(g, dc, r);
    else
        draw_box(g, dc, r);
    SetBkMode(dc, old_mode);
    SetROP2(dc, old_mix);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(NOTICE_GRAPHIC_DRAWN, static_cast<int>(reinterpret_cast<intptr_t>(dc)), g);
}

} // namespace

extern "C" void sm_mw_graphics_draw(MW_SCREEN *ms, MW_GRAPHIC *container, HDC dc)
{
    if (!ms || !dc)
        return;
    for (auto *g = static_cast<MW_GRAPHIC *>(ms->graphics); g; g = g->next)
        if (lies_in(g, container))
            draw_one(g, dc);
}
