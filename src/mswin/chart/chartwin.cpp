/*
 * chartwin.cpp - chart windows: the picture rendered off screen by the
 * chart library's current chart and copied to the window on request.
 */
#include "chartwin.h"

#include <cstdio>
#include <string>

#include "chartgdi.h"
#include "korv/report/chartlib.h"
#include "korv/emsg.h"
#include "korv/model/containers.h"
#include "korv/pi/groups.h"
#include "korv/pi/pi.h"
#include "korv/pi/platform.h"
#include "korv/platformops.h"
#include "screens.h"
#include "tabctl.h"
#include "tooltips.h"

namespace {

/* The engine's answers to a metafile export. */
enum { EXPORT_FAILED = -3, EXPORT_WRITTEN = -18 };
/* The metafile's box: four inches by three, in twentieths of a point. */
enum { METAFILE_WIDTH = 4 * 1440, METAFILE_HEIGHT = 3 * 1440 };
// Answered when a group has no usable record or window, and used as the status in warnings when
// the library has no current chart.
enum { NO_CHART = -2 };
/* A group's change that has the sync refresh a chart marked as changed. */
enum { CHART_REDRAW = 4096 };

/* Marked as changed, and drawn again at the next sync: a mark alone waits
   for a redraw nobody asks for. */
void redraw_changed(PI_GROUP *group)
{
    sm_pi_chart_mark_changed(group);
    sm_pi_group_mark_changed(sm_pi_group_object(group), CHART_REDRAW);
}

void warn(const char *label, int status)
{
    std::string t = "Warning: chart <" + std::string(label) + "> failed: " + std::to_string(status);
    sm_err_print(t.c_str(), 1);
}

BOX_REC *box_of(MW_GRAPHIC *g) { return sm_pi_group_object(static_cast<PI_GROUP *>(g->object)); }

/* On the current card of every deck around it (a chart on a card behind
   another is rendered but not shown). */
bool on_current_cards(void *object)
{
    // Climbs from the object to its card, the card's deck and the deck's owner, until no card
    // encloses it. The limit of 32 levels ends the walk even if the containers form a loop; the
    // object then counts as shown.
    for (int depth = 0; object && depth < 32; ++depth) {
        CARD_LIST *card = container_of_object(object);
        if (!card || !card->deck)
            return true;
        const DECK_LIST *deck = card->deck;
        // An index outside the deck means no card is current, so nothing on the deck counts as
        // shown.
        if (deck->current < 0 || static_cast<size_t>(deck->current) >= deck->cards.size() ||
            deck->cards[static_cast<size_t>(deck->current)] != card)
            return false;
        object = deck->owner;
    }
    return true;
}

bool shown(MW_GRAPHIC *g)
{
    return !sm_pi_group_is_hidden(static_cast<PI_GROUP *>(g->object)) && on_current_cards(box_of(g));
}

/* The library's current chart drawn into a new picture of the window's size. */
void render(MW_GRAPHIC *g)
{
    RECT r{};
    GetClientRect(g->window, &r);
    // The old picture goes first and the field is cleared, so a failure further down leaves null,
    // which copy_to_window takes as nothing to copy.
    if (g->chart_picture)
        DeleteObject(g->chart_picture);
    g->chart_picture = nullptr;
    HDC window_dc = GetDC(g->window);
    // At least one pixel each way: for a zero side GDI would hand back a monochrome bitmap.
    int width = r.right > 0 ? r.right : 1, height = r.bottom > 0 ? r.bottom : 1;
    // Made from the window's context, not the memory one, which starts out monochrome and would
    // give a picture without colours.
    HBITMAP picture = CreateCompatibleBitmap(window_dc, width, height);
    HDC memory = CreateCompatibleDC(window_dc);
    ReleaseDC(g->window, window_dc);
    if (!picture || !memory) {
        if (picture)
            DeleteObject(picture);
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ old = SelectObject(memory, picture);
    const RW_CHART_PLOT *chart = chart_lib_chart();
    int device = chart ? 0 : NO_CHART;
    if (device < 0)
        warn("WinDevice", device);
    if (device == 0) {
        RECT all{0, 0, width, height};
        int drawn = mw_chart_plot_draw(memory, all, *chart);
        if (drawn < 0)
            warn("Draw", drawn);
    }
    // The picture must be out of this context before copy_to_window selects it, as a bitmap can be
    // in only one context at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
    g->chart_picture = picture;
}

void copy_to_window(MW_GRAPHIC *g)
{
    if (!g->chart_picture || !g->window)
        return;
    HDC dc = GetDC(g->window);
    HDC memory = CreateCompatibleDC(dc);
    BITMAP bm{};
    GetObjectA(g->chart_picture, sizeof bm, &bm);
    SetMapMode(memory, GetMapMode(dc));
    HGDIOBJ old = SelectObject(memory, g->chart_picture);
    // The bitmap's size is in pixels but BitBlt takes logical units, so both corners are converted
    // under the window's mapping mode. In MM_TEXT they stay as they are.
    POINT p[2] = {{0, 0}, {bm.bmWidth, bm.bmHeight}};
    DPtoLP(memory, p, 2);
    BitBlt(dc, 0, 0, p[1].x - p[0].x, p[1].y - p[0].y, memory, p[0].x, p[0].y, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(g->window, dc);
}

// Flag 1 renders the chart anew; any other value only copies the picture already there. The
// platform callback hears of both, but not of a call that did neither.
int refresh(int flag, PI_GROUP *group)
{
    MW_GRAPHIC *g = group ? mw_graphic_of_group(group) : nullptr;
    if (!g || !g->window)
        return NO_CHART;
    if (flag == 1) {
        render(g);
        if (shown(g))
            copy_to_window(g);
        // The window is created invisible and first appears here, once its rendering has been
        // attempted; SW_SHOWNA leaves the activation where it was.
        if (!IsWindowVisible(g->window) && !sm_pi_group_is_hidden(group))
            ShowWindow(g->window, SW_SHOWNA);
        // Set even for a chart behind another card, so that a later refresh or paint can copy the
        // picture without rendering again.
        g->chart_rendered = 1;
    } else if (g->chart_rendered && shown(g)) {
        copy_to_window(g);
    } else {
        return 0;
    }
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(PN_DRAWN_PAINTED, 0, g);
    return 0;
}

/* The current chart as a placeable metafile named by the request. */
int export_metafile(const char *file)
{
    const RW_CHART_PLOT *chart = chart_lib_chart();
    int rc = chart && file ? mw_chart_plot_wmf(*chart, file, METAFILE_WIDTH, METAFILE_HEIGHT) : NO_CHART;
    if (rc < 0)
        warn("ExportToMetafile", rc);
    // Both failures, -2 for no chart or file name and -1 from the writer, become the one answer
    // the engine gets.
    return rc != 0 ? EXPORT_FAILED : EXPORT_WRITTEN;
}

} // namespace

// The class is checked before the extra bytes are read, since in another class's window they could
// hold anything. The result is also null for messages that arrive during creation, before the
// record is stored.
MW_GRAPHIC *mw_chart_record(HWND window)
{
    char name[32] = {0};
    if (!window || !GetClassNameA(window, name, sizeof name) || lstrcmpiA(name, MW_CHART_CLASS) != 0)
        return nullptr;
    return reinterpret_cast<MW_GRAPHIC *>(GetWindowLongPtrA(window, 0));
}

int mw_chart_operation(int code, int value, void *data)
{
    switch (code) {
    case PO_CHART_REFRESH: return refresh(value, static_cast<PI_GROUP *>(data));
    case PO_CHART_PASS_END: return 1;
    case PO_CHART_EXPORT: return export_metafile(static_cast<const char *>(data));
    case PO_CHARTS_REDRAW: {
        // The data may be a screen or an object on one; the latter leads to its screen through its
        // owner.
        auto *h = static_cast<OBJ_HEADER *>(data);
        if (h)
            sm_mw_chart_mark_all(h->obj_kind == OBJ_SCREEN ? reinterpret_cast<SCREEN_REC *>(h) : h->owner);
        return 0;
    }
    default: return 0;
    }
}

extern "C" {

int sm_mw_chart_register(HINSTANCE instance)
{
    WNDCLASSA c{};
    c.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = sm_mw_chart_wndproc;
    // Room for one pointer in each window: the record that mw_chart_record reads back.
    c.cbWndExtra = sizeof(LONG_PTR);
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = MW_CHART_CLASS;
    // Non-zero means success here, and a class registered earlier counts as such.
    return RegisterClassA(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

int sm_mw_chart_create(PI_GROUP *group)
{
    MW_GRAPHIC *g = mw_graphic_of_group(group);
    if (!g || !g->screen || !g->screen->window)
        return NO_CHART;
    HWND w = CreateWindowExA(0, MW_CHART_CLASS, "", WS_CHILD, 0, 0, 100, 100, g->screen->window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(MW_CHART_CONTROL_ID)),
                             mw_state().instance, nullptr);
    if (!w)
        return NO_CHART;
    g->window = w;
    // Stored before the callback runs, so that a message sent to the window from there already
    // finds its record.
    SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(g));
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(PN_CHART_WINDOW, 0, group);
    // Charts on a screen in design get no tool tip.
    BOX_REC *box = box_of(g);
    if (!box || !sm_pi_screen_in_design(box->h.owner))
        sm_mw_tooltip_add(w);
    // Replaces the provisional 100 by 100 size. The record holds screen positions, so the scroll
    // offsets come off: x = 300 with an offset of 120 puts the window at 180.
    MoveWindow(w, g->x - g->screen->horizontal_offset, g->y - g->screen->vertical_offset, g->width > 0 ? g->width : 1,
               g->height > 0 ? g->height : 1, FALSE);
    return 0;
}

// Releases what belongs to the window but leaves the window itself alone. Clearing the picture and
// the mark keeps a later paint from using the deleted bitmap, and makes a repeated call harmless
// to it.
void sm_mw_chart_destroy(MW_GRAPHIC *g)
{
    if (!g)
        return;
    if (g->window)
        sm_mw_tooltip_remove(g->window);
    if (g->chart_picture)
        DeleteObject(g->chart_picture);
    g->chart_picture = nullptr;
    g->chart_rendered = 0;
}

LRESULT CALLBACK sm_mw_chart_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_NOTIFY:
        if (sm_mw_tooltip_text(w, reinterpret_cast<NMHDR *>(lp)))
            return 1;
        break;
    case WM_PAINT: {
        /* an uncovered chart shows its picture again rather than what lay over it */
        PAINTSTRUCT ps;
        // The empty pair validates the update region, without which WM_PAINT would keep coming.
        // The copy then uses a context of its own, not clipped to that region.
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        MW_GRAPHIC *g = mw_chart_record(w);
        if (g && g->chart_rendered && shown(g))
            copy_to_window(g);
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

int sm_mw_chart_move(MW_CHART_MOVE_REQ *r)
{
    MW_GRAPHIC *g = r && r->group ? mw_graphic_of_group(r->group) : nullptr;
    if (!g)
        return NO_CHART;
    // An unchanged place returns early, sparing a new rendering and the repaint of the screen
    // below.
    if (g->x == r->x && g->y == r->y && g->width == r->width && g->height == r->height)
        return 0;
    HWND parent = g->screen ? g->screen->window : nullptr;
    // Taken before the record changes, so that the area the chart leaves is erased and repainted;
    // the new area is worked out after the move.
    RECT old = mw_graphic_dirty_rect(g);
    if (parent)
        InvalidateRect(parent, &old, TRUE);
    g->x = r->x;
    g->y = r->y;
    g->width = r->width;
    g->height = r->height;
    // The picture has the window's size, so it must be rendered again and not merely copied.
    redraw_changed(r->group);
    if (g->window)
        MoveWindow(g->window, g->x - g->screen->horizontal_offset, g->y - g->screen->vertical_offset, g->width,
                   g->height, FALSE);
    RECT now = mw_graphic_dirty_rect(g);
    if (parent)
        InvalidateRect(parent, &now, FALSE);
    return 0;
}

void sm_mw_chart_mark_all(SCREEN_REC *screen)
{
    for (BOX_REC *b = screen ? screen->boxes : nullptr; b; b = b->next)
        if (PI_GROUP *group = sm_pi_group_of(b); group && sm_pi_group_kind(group) == GK_CHART)
            redraw_changed(group);
}

} // extern "C"
