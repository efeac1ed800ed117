/*
 * wincompose.cpp - one window's part of one display line: background,
 * border with title and system-menu box, background texts, fields, scroll
 * indicators and boxes, in that order; and the drop shadow.
 */
#include "dispstate.h"

#include <algorithm>
#include <cstring>

#include "borders.h"
#include "korv/display/compose.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/paint.h"
#include "korv/model/edits.h"
#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "winstack.h"

namespace {
// The region kinds decide the pass in regions_paint: 0 and 4 go before the fields, 3 and 5 after
// them. An extension block numbered 28 keeps the design grid off.
enum { KIND_TEXT = 0, KIND_ATTR_ONLY = 3, KIND_BKRECT = 4, KIND_TEXT_AFTER = 5, NO_GRID_EXT = 28 };
enum { TITLE_EDIT = 36, TITLE_MAX = 255 };

struct Span {
    int first, last; /* display columns */
};

// There is no range check here: callers clip col to their span first. The character is cut to one
// byte.
void put(int col, int ch, uint32_t attr)
{
    DISPLAY_LINES &l = dlines();
    l.compose_chars[col] = static_cast<unsigned char>(ch);
    l.compose_attrs[col] = attr;
}

/* Paints the regions of one pass over a span of display columns. */
void regions_paint(SCREEN_REC *s, int row, Span span, bool before_fields, int active)
{
    int off = s->origin_column;
    for (REGION_REC *r = s->regions; r; r = r->next) {
        if (r->row < row)
            continue;
        // Stopping here relies on the region list being ordered by row and then column; a region
        // out of order would hide those behind it.
        if (r->row > row || r->column + off > span.last)
            break;
        bool first_pass = r->generated == KIND_TEXT || r->generated == KIND_BKRECT;
        bool second_pass = r->generated == KIND_ATTR_ONLY || r->generated == KIND_TEXT_AFTER;
        if ((before_fields && !first_pass) || (!before_fields && !second_pass))
            continue;
        if (container_first_hidden(r))
            continue;
        uint32_t attr = attr_active_map(r->attribute, active, 1);
        // Window columns become display columns by adding the origin. With origin 10, a region at
        // column 2 of length 5 covers 12 to 16; if the span starts at 14, painting begins with
        // text[2].
        int from = std::max(r->column + off, span.first);
        int to = std::min(r->column + off + r->length - 1, span.last);
        DISPLAY_LINES &l = dlines();
        for (int c = from; c <= to; ++c) {
            // Kind 3 recolours the cells and keeps their characters; for the other kinds a region
            // without text paints blanks.
            if (r->generated != KIND_ATTR_ONLY)
                l.compose_chars[c] = r->text ? static_cast<unsigned char>(r->text[c - r->column - off]) : ' ';
            l.compose_attrs[c] = attr;
        }
    }
}

/* A kind-0 region of the row starting at column 0 or ending at the last
 * column gives its character to the border cell. */
REGION_REC *edge_region(SCREEN_REC *s, int row, bool left)
{
    for (REGION_REC *r = s->regions; r; r = r->next) {
        if (r->row != row || r->generated != KIND_TEXT || r->length == 0)
            continue;
        if (left && r->column == 0)
            return r;
        if (!left && r->column + r->length - 1 == s->columns - 1)
            return r;
    }
    return nullptr;
}

// The title edit item wins over the window's name; its text begins two edit_item sizes past the
// start of the item.
void title_paint(SCREEN_REC *s, ViewRect v, Span span)
{
    const char *title = nullptr;
    if (edit_item *it = edit_find(&s->h.extensions, TITLE_EDIT))
        title = reinterpret_cast<const char *>(it + 2);
    else
        title = s->name;
    if (!title)
        return;
    int len = static_cast<int>(strnlen(title, TITLE_MAX));
    // The margin leaves room for the corner, or for the three cells of the system-menu box that
    // window_line_compose draws later.
    int m = (s->border_style & BORDER_SYSMENU) ? 3 : 1;
    // Centres the title. For a view of columns 0 to 39 and margin 1, a title of 10 starts at (0 +
    // 39 + 1 - 10) / 2 = 15. One of 50 would start at -5, so it is moved to 1 and cut to 38, which
    // leaves the right corner free.
    int start = (v.left + v.right + m - len) / 2;
    if (start < v.left + m) {
        start = v.left + m;
        len = std::min(len, v.right - v.left - m);
    }
    for (int i = 0; i < len; ++i) {
        int c = start + i + s->origin_column;
        if (c >= span.first && c <= span.last)
            put(c, static_cast<unsigned char>(title[i]), s->border_attribute);
    }
}

/* The border cells of one row; row is the screen row painted (the
 * viewport's edge rows stand for row 0 and the last row). */
void border_paint(SCREEN_REC *s, ViewRect v, int row, int real_row, Span span, int active, Edges &edges)
{
    BorderChars b = border_chars(s->border_style & BORDER_STYLE);
    uint32_t attr = attr_active_map(border_attr(s), active, 5);
    edges.attr = attr;
    edges.chars = b;
    int off = s->origin_column;
    bool top = row == 0, bottom = row == s->lines - 1;
    if (top || bottom)
        for (int c = span.first; c <= span.last; ++c)
            put(c, top ? b.top : b.bottom, attr);
    int cursor_col = s->cursor_column;
    bool cursor_row = s->cursor_line == real_row;
    int lc = v.left + off;
    // In a view scrolled away from column 0 the edge cell covers window content, so the border
    // gives way when the cursor stands there. The right edge below follows the same rule against
    // the last column.
    if ((v.left == 0 || !(cursor_row && cursor_col == v.left)) && lc >= span.first && lc <= span.last) {
        if (REGION_REC *r = edge_region(s, real_row, true))
            put(lc, static_cast<unsigned char>(r->text[0]), attr_active_map(r->attribute, active, 1));
        else
            put(lc, top ? b.top_left : bottom ? b.bottom_left : b.left, attr);
    }
    int rc = v.right + off;
    if ((v.right == s->columns - 1 || !(cursor_row && cursor_col == v.right)) && rc <= span.last &&
        rc >= span.first) {
        if (REGION_REC *r = edge_region(s, real_row, false))
            put(rc, static_cast<unsigned char>(r->text[r->length - 1]), attr_active_map(r->attribute, active, 1));
        else
            put(rc, top ? b.top_right : bottom ? b.bottom_right : b.right, attr);
    }
}
} // namespace

// Clips the run to first..last and writes nothing when they do not meet. An attr of 0 changes
// characters only and keeps the attributes already in the line.
void line_fill_span(int first, int last, int column, int ch, int count, uint32_t attr)
{
    DISPLAY_LINES &l = dlines();
    int from = std::max(column, first), to = std::min(column + count - 1, last);
    for (int c = from; c <= to; ++c) {
        l.compose_chars[c] = static_cast<unsigned char>(ch);
        if (attr)
            l.compose_attrs[c] = attr;
    }
}

// line, first and last are display coordinates, while row counts from the window's origin. Each
// step overwrites cells of the one before, so the order of the calls decides what stays visible. A
// row outside the view or an empty clipped span leaves the line untouched.
void window_line_compose(SCREEN_REC *s, int line, int first, int last)
{
    int active = window_is_active(s);
    ViewRect v = screen_view(s);
    int off = s->origin_column;
    Span span{std::max(first, v.left + off), std::min(last, v.right + off)};
    int row = line - s->origin_line;
    if (row < v.top || row > v.bottom || span.first > span.last)
        return;
    // A window with A_BLANK gets no background, so whatever the compose line already holds shows
    // through.
    if (!(s->attribute & A_BLANK)) {
        line_fill_span(span.first, span.last, span.first, ' ', span.last - span.first + 1,
                       attr_active_map(s->attribute, active, 1));
        auto grid = display_cells().design_grid;
        if ((s->flags & SF_DESIGN) && grid && grid() && !ext_block_find(s->h.extensions, NO_GRID_EXT))
            for (int c = span.first; c <= span.last; ++c)
                if ((c - off) % 2 == 0)
                    dlines().compose_chars[c] = '.';
    }
    bool bordered = (s->border_style & BORDER_ON) != 0;
    Span regions = span;
    Edges edges{};
    int painted_row = row;
    if (bordered) {
        // The tests below compare against cursor_line and cursor_column, so a pending cursor move
        // has to be worked out first.
        sm_cursor_recompute(s);
        // Keeps a frame around a scrolled view. In a window of 30 rows viewed from 5 to 14, row 5
        // is painted as row 0 and row 14 as row 29; if the cursor is on row 14, that row keeps its
        // own content.
        if (row != s->cursor_line) {
            if (row == v.top)
                painted_row = 0;
            else if (row == v.bottom)
                painted_row = s->lines - 1;
        }
        border_paint(s, v, painted_row, row, span, active, edges);
        // Takes the border columns out of the first region pass so that background texts do not
        // overwrite them, except on a side where the cursor's column is the view's edge.
        if (span.first == v.left + off && s->cursor_column != v.left)
            regions.first += 1;
        if (span.last == v.right + off && s->cursor_column != v.right)
            regions.last -= 1;
        // In design mode the title appears even with SF_NO_TITLE set; a submenu gets none in
        // either case.
        if (painted_row == 0 && !(s->flags & SF_SUBMENU) && ((s->flags & SF_DESIGN) || !(s->flags & SF_NO_TITLE)))
            title_paint(s, v, span);
    }
    if (s->boxes)
        boxes_paint(s, 0, line, span.first, span.last, active);
    if (s->regions || (bordered && painted_row == 0)) {
        if (bordered && painted_row == 0 && (s->border_style & BORDER_SYSMENU)) {
            uint32_t attr = attr_active_map(s->border_attribute, active, 5);
            const char *box = "[=]";
            for (int i = 0; i < 3; ++i) {
                int c = v.left + off + i;
                if (c >= span.first && c <= span.last)
                    put(c, box[i], attr);
            }
            regions.first -= 1;
        }
        regions_paint(s, row, regions, true, active);
    }
    if (s->field_count)
        window_fields_paint(s, line, span.first, span.last, active);
    if (bordered) {
        // The indicators replace border characters, so they need the painted border and its edges,
        // and come after the fields.
        if (painted_row == s->lines - 1)
            horizontal_indicators(s, v, line, span.first, span.last, edges);
        if (span.last == v.right + off)
            vertical_indicators(s, v, row - v.top, line, edges);
    }
    // The second pass gets the whole span instead of the trimmed one, so kinds 3 and 5 can reach
    // the border cells as well.
    regions_paint(s, row, span, false, active);
    if (s->boxes)
        boxes_paint(s, 1, line, span.first, span.last, active);
}

// Changes attributes only, so the text under the shadow stays readable. For a window on rows 5 to
// 9 and columns 10 to 29, rows 6 to 9 are shaded at columns 30 and 31, and row 10 from 12 to 31.
// It must run after the cells beneath have been composed.
void window_shadow_paint(SCREEN_REC *s, int line, int first, int last)
{
    ViewRect r = screen_display_rect(s);
    DISPLAY_LINES &l = dlines();
    auto shade = [&](int from, int to) {
        from = std::max(from, first);
        to = std::min({to, last, dgeo().columns - 1});
        for (int c = from; c <= to; ++c)
            l.compose_attrs[c] = attr_active_map(l.compose_attrs[c], 0, 2);
    };
    if (line > r.top && line <= r.bottom)
        shade(r.right + 1, r.right + 2);
    else if (line == r.bottom + 1)
        shade(r.left + 2, r.right + 2);
}
