/*
 * borders.cpp - border characters of the video file and the scroll
 * indicators of a scrolled viewport, which replace border cells only where
 * the border itself still shows.
 */
#include "borders.h"

#include "dispstate.h"
#include "korv/display/display.h"
#include "korv/foundation/options.h"
#include "korv/foundation/video.h"

namespace {
enum { VC_INDICATORS = 22, BORDER_STYLES = 10, SB_NONE = 0, SB_BARS = 1, SB_CORNERS = 2 };
enum { IND_LEFT = 1, IND_RIGHT = 2, IND_BOTH = 3, IND_UP = 5, IND_DOWN = 6, IND_BOTH_V = 7 };

unsigned char indicator(int i)
{
    // A missing entry, one too short or a zero byte gives a blank.
    const unsigned char *p = video_entry(VC_INDICATORS);
    return p && static_cast<size_t>(i) < video_entry_size(VC_INDICATORS) && p[i] ? p[i] : ' ';
}

/* Puts an indicator over a border cell that still holds what is expected. */
void over(int col, int expected, uint32_t attr, int ind)
{
    DISPLAY_LINES &l = dlines();
    if (col < 0 || col >= DISPLAY_CELLS)
        return;
    // Character and attribute must both match, so a cell that something else has overwritten is
    // kept.
    if (l.compose_chars[col] == expected && l.compose_attrs[col] == attr)
        l.compose_chars[col] = indicator(ind);
}

/* Bar positions along n inner cells of an extent of total cells, first
 * shown at `first`: the start offset and the end offset. */
void bar_offsets(int n, int first, int total, int &s, int &e)
{
    // Adding total before dividing by 2 * total rounds to the nearest cell, and the 1 steps past
    // the corner. With n 8, first 10 and total 40, 200 / 80 gives 2, so the start is 3.
    s = (2 * n * first + total) / (2 * total) + 1;
    // The n + 2 is the shown extent with its two border cells. In the same example the length is
    // 200 / 80 - 1 = 1, so the end is 4; it is held to n, the last inner cell.
    int t = (2 * n * (n + 2) + total) / (2 * total) - 1;
    if (t < 1)
        t = 1;
    e = s + t < n ? s + t : n;
}
} // namespace

BorderChars border_chars(int style)
{
    BorderChars b{'+', '-', '+', '|', '|', '+', '-', '+'};
    const unsigned char *p = video_entry(VC_BORDERS);
    // Each style takes 8 bytes, so style 2 needs an entry of at least 24 and reads bytes 16 to 23.
    // Otherwise the plain characters above are used.
    if (style < 0 || style >= BORDER_STYLES || !p || video_entry_size(VC_BORDERS) < 8u * (style + 1))
        return b;
    p += 8 * style;
    return {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
}

uint32_t border_attr(const SCREEN_REC *s)
{
    return static_cast<uint32_t>(video_attr_map(s->border_style & BORDER_STYLE, static_cast<int>(s->border_attribute)));
}

// Marks the bottom border when part of the screen's width is hidden. Only columns from first to
// last are touched, and modes other than corners and bars draw nothing.
void horizontal_indicators(SCREEN_REC *s, ViewRect v, int line, int first, int last, const Edges &e)
{
    (void)line;
    int W = s->columns;
    if (v.left == 0 && v.right == W - 1)
        return;
    int mode = option_value(SB_OPTIONS_OPT);
    int base = v.left + s->origin_column;
    // Offset 0 is the left corner, 1 to n are the inner cells and n + 1 is the right corner.
    int n = v.right - v.left - 1;
    auto at = [&](int offset, int expected, int ind) {
        int c = base + offset;
        if (c >= first && c <= last)
            over(c, expected, e.attr, ind);
    };
    bool hidden_left = v.left > 0, hidden_right = v.right < W - 1;
    if (mode == SB_CORNERS) {
        if (W <= 2 && hidden_left && hidden_right) {
            at(0, e.chars.bottom_left, IND_BOTH);
            return;
        }
        if (hidden_left)
            at(0, e.chars.bottom_left, IND_LEFT);
        if (hidden_right)
            at(n, e.chars.bottom, IND_RIGHT);
    } else if (mode == SB_BARS) {
        // With at most one inner cell there is no room for two marks, so a single one stands for
        // both directions.
        if (n <= 1) {
            at(1, e.chars.bottom, IND_BOTH);
            return;
        }
        int start, end;
        bar_offsets(n, v.left, W, start, end);
        // If both offsets name one cell the left mark stays, because the cell no longer holds the
        // border character the second call expects.
        at(start, e.chars.bottom, IND_LEFT);
        at(end, e.chars.bottom, IND_RIGHT);
    }
}

// Handles one row of the right border for each call: offset is the row's distance from the top of
// the view, and a mark is drawn only when it belongs to that row.
void vertical_indicators(SCREEN_REC *s, ViewRect v, int offset, int line, const Edges &e)
{
    (void)line;
    int H = s->lines;
    if (v.top == 0 && v.bottom == H - 1)
        return;
    int mode = option_value(SB_OPTIONS_OPT);
    int col = v.right + s->origin_column;
    int n = v.bottom - v.top - 1;
    bool hidden_above = v.top > 0, hidden_below = v.bottom < H - 1;
    auto at = [&](int want, int expected, int ind) {
        if (offset == want)
            over(col, expected, e.attr, ind);
    };
    if (mode == SB_CORNERS) {
        // The up mark replaces the top right corner, while the down mark takes the last inner cell
        // and leaves the bottom corner alone.
        if (hidden_above)
            at(0, e.chars.top_right, H <= 2 && hidden_below ? IND_BOTH_V : IND_UP);
        if (hidden_below && !(H <= 2 && hidden_above))
            at(n, e.chars.right, IND_DOWN);
    } else if (mode == SB_BARS) {
        if (n <= 1) {
            at(1, e.chars.right, IND_BOTH_V);
            return;
        }
        int start, end;
        // The same arithmetic as for the bottom border, with lines in place of columns.
        bar_offsets(n, v.top, H, start, end);
        at(start, e.chars.right, IND_UP);
        at(end, e.chars.right, IND_DOWN);
    }
}
