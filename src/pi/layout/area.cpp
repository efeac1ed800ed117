/*
 * area.cpp - pixel rectangles of a screen's objects as the platform has
 * them, the area they cover, the screen editor's position text and the
 * canvas size written back into the screen. Values in cells are written
 * with two decimals and only when the stored length means another pixel
 * value, so that a screen read and laid out again is not changed by
 * rounding alone.
 */
#include "area.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fitcount.h"
#include "groupacc.h"
#include "korv/display/rect.h"
#include "korv/foundation/installed.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "length.h"
#include "pigrid.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "workq.h"
#include "screenwalk.h"

namespace {

// Answers where a screen's objects stand in pixels and stores new canvas and window sizes.
// Rectangle queries go through rect_of, which finds the object's platform record, asks the
// platform and fills a PixelBounds with exclusive ends; the single-object requests and the area
// bounds build on it. The size writers keep the new size in the screen's record, put it into the
// add-in values as cells and tell the platform, then normally mark the size as pending and queue
// geometry work. Position texts prefer the add-in values and fall back on the character positions
// in the request.
enum { AP_HEIGHT = 13, AP_WIDTH = 14, AP_X = 15, AP_Y = 16, AP_WINDOW_WIDTH = 24, AP_WINDOW_HEIGHT = 25 };
enum { AP_END_ROW = 37, AP_END_COLUMN = 38 };
enum { LAYOUT_ADJUST = 1, GEOMETRY_BEGIN = 0, GEOMETRY_END = 1 };

// A plain cast without a clamp: 40000 comes out as -25536, so pixel values passed here have to fit
// 16 bits.
int16_t s16(int v) { return static_cast<int16_t>(v); }

int widget_rect(PI_WIDGET *pw, int all, PixelBounds *out)
{
    WIDGET_REC *w = pw->widget;
    // A shared first element stands for every occurrence, so asking once is enough.
    int count = sm_pi_element_is_shared(&pw->elements[0]) ? 1 : w->elem_count;
    for (int i = 0; i < count; ++i) {
        PI_ELEMENT *e = &pw->elements[i];
        if (!e->field || e->kind == PK_NO_WINDOW)
            continue;
        PI_SIZE_REQ size{e, 0, 0};
        PI_XY_REQ at{e, 0, 0};
        // Both answers are needed. An element lacking either is passed over, so without all the
        // result is the first element that gives both.
        if (pi_platform(PO_ELEMENT_SIZE, 0, &size) != 0 || pi_platform(PO_ELEMENT_POSITION, 0, &at) != 0)
            continue;
        out->add(at.x, at.y, size.width, size.height);
        if (!all)
            break;
    }
    // An element of zero width or height adds nothing to the union, so a widget with only such
    // elements also ends as PI_NO_RECT.
    return out->empty() ? PI_NO_RECT : 0;
}

// The size request returns width and height in its x and y. Unlike a widget, a label of zero size
// still counts as answered.
int label_rect(PI_LABEL *l, PixelBounds *out)
{
    PI_XY_REQ size{l, 0, 0}, at{l, 0, 0};
    if (pi_platform(PO_LABEL_SIZE, 0, &size) != 0 || pi_platform(PO_LABEL_POSITION, 0, &at) != 0)
        return PI_NO_RECT;
    *out = PixelBounds{at.x, at.y, at.x + size.x, at.y + size.y};
    return 0;
}

int group_rect(PI_GROUP *g, PixelBounds *out)
{
    PI_GROUP_RECT_REQ r{};
    r.group = g;
    if (pi_platform(PO_GROUP_RECT, 0, &r) != 0)
        return PI_NO_RECT;
    *out = PixelBounds{r.x, r.y, r.x + r.width, r.y + r.height};
    return 0;
}

// Chooses by the kind in the object's header. A null object, another kind or an object without a
// platform record gives PI_NO_RECT and leaves the bounds as they were.
int rect_of(void *object, int all, PixelBounds *out)
{
    if (!object)
        return PI_NO_RECT;
    switch (obj_kind(object)) {
    case OBJ_WIDGET: {
        PI_WIDGET *pw = sm_pi_widget_of(static_cast<WIDGET_REC *>(object));
        return pw ? widget_rect(pw, all, out) : PI_NO_RECT;
    }
    case OBJ_REGION: {
        PI_LABEL *l = sm_pi_label_of(static_cast<REGION_REC *>(object));
        return l ? label_rect(l, out) : PI_NO_RECT;
    }
    case OBJ_BOX: {
        PI_GROUP *g = sm_pi_group_of(static_cast<BOX_REC *>(object));
        return g ? group_rect(g, out) : PI_NO_RECT;
    }
    default: return PI_NO_RECT;
    }
}

/* An add-in value read as a number; otherwise when absent. */
double addin_number(EXT_BLOCK **chain, int code, double otherwise)
{
    const char *text = addin_prop_get(chain, code, nullptr);
    if (!text || !*text)
        return otherwise;
    double v = 0;
    auto [end, ec] = std::from_chars(text, text + std::char_traits<char>::length(text), v);
    // A leading number is enough: "12.5 x" gives 12.5. Text that starts with a blank or a letter,
    // or a number out of range, gives the fallback.
    return ec == std::errc() && end != text ? v : otherwise;
}

// Two decimals with a point whatever the locale, so 100 pixels in cells of 8 give "12.50". A
// number too long for the buffer becomes "0.00".
std::string cells_text(double value)
{
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buf, end) : std::string("0.00");
}

void format_size(char *out, double x, double y, int a, int b)
{
    std::snprintf(out, 256, " (%s,%s) %2dx%2d ", cells_text(x).c_str(), cells_text(y).c_str(), a, b);
}

void format_corners(char *out, double x, double y, double x2, double y2)
{
    std::snprintf(out, 256, " (%s,%s) (%s,%s) ", cells_text(x).c_str(), cells_text(y).c_str(), cells_text(x2).c_str(),
                  cells_text(y2).c_str());
}

const BuiltinRow k_builtins[] = {
    {"sm_adjust_area()", builtin_fn(sm_adjust_area), CALL_PROTO | CALL_NONE},
    {"sm_win_shrink()", builtin_fn(sm_win_shrink), CALL_PROTO},
};

} // namespace

// Each output may be null when the caller doesn't need it, and none is written on failure. Width
// and height are plain differences because the bounds end exclusively.
int sm_pi_object_rect(void *object, int all, int16_t *x, int16_t *y, int16_t *width, int16_t *height)
{
    PixelBounds b;
    if (int r = rect_of(object, all, &b))
        return r;
    if (x)
        *x = s16(b.x0);
    if (y)
        *y = s16(b.y0);
    if (width)
        *width = s16(b.x1 - b.x0);
    if (height)
        *height = s16(b.y1 - b.y0);
    return 0;
}

int sm_pi_object_rect_request(WIDGET_RECT *rect)
{
    if (!rect)
        return PI_NO_RECT;
    int16_t x = 0, y = 0, w = 0, h = 0;
    if (int r = sm_pi_object_rect(rect->object, 1, &x, &y, &w, &h))
        return r;
    // A rectangle at 0,0 without size is reported apart from a missing one, and the display's
    // record stays untouched in both cases.
    if (x == 0 && y == 0 && w == 0 && h == 0)
        return PI_EMPTY_RECT;
    // The record's ends are inclusive: x 10 with width 80 ends at 89.
    rect->platform = RECT16{x, y, s16(x + w - 1), s16(y + h - 1)};
    return 0;
}

void sm_pi_area_bounds(PI_SCREEN *ps, int *right, int *bottom)
{
    // Starting at 1 by 1 keeps the result positive for a null record or a screen without objects.
    int r = 1, b = 1;
    SCREEN_REC *s = ps ? ps->screen : nullptr;
    // Objects without a rectangle leave the edges alone. A full-width group counts with its bottom
    // edge only, so its own width never pushes the right edge out.
    auto take = [&](void *object, bool bottom_only) {
        PixelBounds box;
        if (rect_of(object, 1, &box) != 0)
            return;
        if (!bottom_only)
            r = std::max(r, box.x1);
        b = std::max(b, box.y1);
    };
    if (s) {
        screen_objects_walk(
            s, [&](WIDGET_REC *w) { take(w, false); }, [&](REGION_REC *g) { take(g, false); },
            [&](BOX_REC *x) { take(x, sm_pi_group_kind_of(x) == GK_FULL_WIDTH); });
    }
    *right = r;
    *bottom = b;
}

int sm_pi_area_bounds_request(PI_BOUNDS_REQ *req)
{
    PI_SCREEN *ps = req ? sm_pi_screen_of_screen(req->screen) : nullptr;
    if (!ps || !(ps->flags & PS_WINDOW))
        return PI_NO_RECORD;
    int right = 1, bottom = 1;
    sm_pi_area_bounds(ps, &right, &bottom);
    /* the edges as 16-bit values, as the platform keeps them */
    int columns = (static_cast<int16_t>(right) - 1) / ps->cell_width + 1;
    // Rounds up to whole cells: with cells 16 high, a bottom edge of 32 gives 31 / 16 + 1 = 2 rows
    // and 33 gives 3.
    int rows = (static_cast<int16_t>(bottom) - 1) / ps->cell_height + 1;
    // The request comes in with sizes of its own, which are raised where the objects reach further
    // and never lowered.
    req->columns = std::max(req->columns, columns);
    req->rows = std::max(req->rows, rows);
    return 0;
}

int sm_pi_position_text(PI_POSITION_TEXT_REQ *req)
{
    if (!req || !req->ref || !req->ref->object)
        return PI_NO_RECORD;
    void *object = req->ref->object;
    EXT_BLOCK **chain = obj_ext_chain(object);
    // The add-in position can hold fractions of a cell; the request's whole start column and line
    // serve when it is absent or unreadable.
    double x = addin_number(chain, AP_X, req->start_column);
    double y = addin_number(chain, AP_Y, req->start_line);
    // Cleared before the kind is looked at, so an unknown kind returns an error with an empty
    // text.
    req->text[0] = '\0';
    switch (req->ref->kind) {
    case PI_REF_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(object);
        // Without a platform record the length comes from the inclusive columns of the request: 3
        // to 12 is 10.
        int length = sm_pi_widget_of(w) ? w->elem_length : req->end_column - req->start_column + 1;
        format_size(req->text, x, y, length, widget_max_occurrences(w));
        return 0;
    }
    case PI_REF_LABEL: format_size(req->text, x, y, static_cast<REGION_REC *>(object)->length, 1); return 0;
    case PI_REF_GROUP: {
        auto *box = static_cast<BOX_REC *>(object);
        int kind = sm_pi_group_kind_of(box);
        double end_x = addin_number(chain, AP_END_COLUMN, req->end_column);
        double end_y = addin_number(chain, AP_END_ROW, req->end_line);
        // A grid shows its size as columns by rows: what is visible when it has a platform record,
        // else the cells it spans in the request.
        if (kind == GK_GRID) {
            if (sm_pi_group_of(box))
                format_size(req->text, x, y, sm_pi_grid_visible_columns(box), sm_pi_grid_onscreen_rows(box));
            else
                format_size(req->text, x, y, req->end_column - req->start_column + 1,
                            req->end_line - req->start_line + 1);
        } else if (kind == GK_HLINE || kind == GK_FULL_WIDTH) {
            // A horizontal line or full-width group has one line position, so y is given for both
            // corners; the vertical line below repeats x in the same way.
            format_corners(req->text, x, y, end_x, y);
        } else if (kind == GK_VLINE) {
            format_corners(req->text, x, y, x, end_y);
        } else {
            format_corners(req->text, x, y, end_x, end_y);
        }
        return 0;
    }
    default: return PI_NO_RECORD;
    }
}

// Compares in pixels and not as text, so a stored length in another unit survives as long as it
// means the same pixels. With cells of 8, a stored "10.00" stays for 80 pixels and becomes "10.50"
// for 84.
int sm_pi_addin_cells_write(PI_SCREEN *ps, EXT_BLOCK **chain, int code, int pixels, int axis)
{
    const char *stored = addin_prop_get(chain, code, nullptr);
    if (stored && *stored) {
        PI_LENGTH length{};
        sm_pi_parse_length(&length, stored);
        int now = 0;
        // A stored text without a usable unit, or one that can't be converted, counts as different
        // and is replaced.
        if (length.unit != LU_NONE && sm_pi_length_to_pixels(ps, nullptr, nullptr, length, axis, &now) == 0 &&
            now == pixels)
            return 0;
    }
    int cell = axis == AXIS_HORIZONTAL ? ps->cell_width : ps->cell_height;
    std::string text = cells_text(static_cast<double>(pixels) / (cell > 0 ? cell : 1));
    return addin_prop_set(chain, code, 0, text.data()) != 0 ? PI_NOMEM : 0;
}

// The record takes the new size first. If an add-in value can't be stored, the function returns
// before the platform is told and before any work is queued.
int sm_pi_canvas_size_write(PI_SCREEN *ps, int width, int height)
{
    if (!ps || !ps->screen)
        return PI_NO_RECORD;
    ps->canvas_width = s16(width);
    ps->canvas_height = s16(height);
    EXT_BLOCK **chain = &ps->screen->h.extensions;
    if (sm_pi_addin_cells_write(ps, chain, AP_WIDTH, width, AXIS_HORIZONTAL) != 0 ||
        sm_pi_addin_cells_write(ps, chain, AP_HEIGHT, height, AXIS_VERTICAL) != 0)
        return PI_NOMEM;
    PI_XY_REQ size{ps, s16(width), s16(height)};
    // The canvas change has to sit between the begin and end calls, and the end call follows
    // whatever the platform answers to it.
    pi_platform(PO_GEOMETRY_BRACKET, GEOMETRY_BEGIN, ps);
    pi_platform(PO_CANVAS_SET, 0, &size);
    pi_platform(PO_GEOMETRY_BRACKET, GEOMETRY_END, ps);
    // Set before the work is queued, so the mark is already there when that work runs.
    ps->marks |= PSM_SIZE_PENDING;
    return sm_pi_screen_queue_work(ps, WK_GEOMETRY);
}

int sm_pi_window_size_write(PI_SCREEN *ps, int width, int height)
{
    if (!ps || !ps->screen)
        return PI_NO_RECORD;
    /* a dialog window the platform does not size itself is as large as
       its canvas */
    bool from_platform = false;
    // Here the canvas size replaces the caller's width and height. If the platform can't give the
    // canvas size, the caller's values stay and the normal path is taken.
    if (sm_pi_screen_is_dialog_window(ps) && pi_platform(PO_DIALOG_KEEPS_SIZE, 0, ps) == 0) {
        PI_XY_REQ canvas{ps, 0, 0};
        if (pi_platform(PO_CANVAS_SIZE, 0, &canvas) == 0) {
            width = canvas.x;
            height = canvas.y;
            from_platform = true;
        }
    }
    PI_XY_REQ size{ps, s16(width), s16(height)};
    // The platform and the record get the size before the add-in values are written, so PI_NOMEM
    // below means that only the stored texts may lag behind.
    pi_platform(PO_WINDOW_SIZE_SET, 0, &size);
    ps->window_width = s16(width);
    ps->window_height = s16(height);
    EXT_BLOCK **chain = &ps->screen->h.extensions;
    // Written each time, without the comparison the canvas values go through. The lower limit of 1
    // keeps an unset cell size from dividing by zero.
    std::string w = cells_text(static_cast<double>(width) / std::max<int>(ps->cell_width, 1));
    std::string h = cells_text(static_cast<double>(height) / std::max<int>(ps->cell_height, 1));
    if (addin_prop_set(chain, AP_WINDOW_WIDTH, 0, w.data()) != 0 ||
        addin_prop_set(chain, AP_WINDOW_HEIGHT, 0, h.data()) != 0)
        return PI_NOMEM;
    // A size taken from the platform's own canvas is not marked pending and queues no geometry
    // work.
    if (from_platform)
        return 0;
    ps->marks |= PSM_SIZE_PENDING;
    return sm_pi_screen_queue_work(ps, WK_GEOMETRY);
}

extern "C" int sm_adjust_area(void)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return 0;
    // Any mode but the laid-out one makes sm_pi_screen_layout treat the next run as a first
    // layout, which starts again from the character positions and drops a requested window size.
    // Nothing moves here; the screen is only marked dirty.
    s->layout_mode = LAYOUT_ADJUST;
    sm_pi_screen_mark_dirty(s);
    return 0;
}

void pi_area_builtins_install() { builtins_install(k_builtins); }

bool pi_fit_count(int kind, void *object, int width, int height, int *characters, int *lines)
{
    // Hides the file's s16 on purpose of range: sizes are clamped, so 70000 is asked as 32767 and
    // does not wrap to a small number.
    auto s16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    PI_FIT_REQ req{static_cast<int16_t>(kind), object, s16(width), s16(height), 0, 0};
    // On false both outputs keep the caller's values.
    if (pi_platform(PO_FIT_COUNT, 0, &req) != 0)
        return false;
    *characters = req.characters;
    *lines = req.lines;
    return true;
}

void pi_natural_count_write(int kind, void *object, EXT_BLOCK **chain, int width, int height)
{
    enum { AP_NATURAL_CHARACTERS = 75 };
    int characters = 0, lines = 0;
    // The order matters: an empty size is refused before the platform is asked, and the character
    // count is tested only after the call has filled it.
    if (width <= 0 || height <= 0 || !pi_fit_count(kind, object, width, height, &characters, &lines) || characters == 0)
        return;
    std::string text = std::to_string(characters);
    addin_prop_set(chain, AP_NATURAL_CHARACTERS, 0, text.data());
}
