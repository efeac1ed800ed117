/*
 * viewport.cpp - which part of a screen its window shows and where: setting
 * a viewport within its limits, moving the cursor into it, and scrolling it
 * after a cursor that left it.
 */
#include "korv/wsrequests.h"
#include "korv/display/window.h"

#include <algorithm>

#include "dispstate.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/foundation/options.h"
#include "korv/model/cursorcells.h"
#include "korv/model/modelstate.h"
#include "winstack.h"

namespace {
// Decides which rows and columns of a screen are visible and where they stand on the display.
// viewport_set fits the requested place, size and offsets to the limits and stores them, and for
// the top screen it then brings the cursor into the visible part. sm_viewport_follow_cursor works
// the other way round and moves the viewport after the cursor. The vp_ fields are screen
// positions, and adding origin_line or origin_column turns them into display positions. A vp_top
// of NO_VIEWPORT means that no viewport is set.
enum { PLATFORM_SIZE = 254 };
constexpr int UP_SHARE = 89, DOWN_SHARE = 55, SHARE_BASE = 144;

int bordered(const SCREEN_REC *s) { return (s->border_style & BORDER_ON) && !ws_hook_on() ? 1 : 0; }
int usable_lines() { return ws_hook_on() ? PLATFORM_SIZE : dgeo().status_line; }
int usable_columns() { return ws_hook_on() ? PLATFORM_SIZE : dgeo().columns; }
int menu_lines()
{
    auto f = display_cells().menu_bar_lines;
    return f ? f() : 0;
}

struct ViewportChange {
    SCREEN_REC *screen;
    int32_t first_line, last_line, first_column, last_column;
};

/* How far a viewport edge moves so that position p shows inside
 * [top, top + r - 1] of a range of h. */
int follow_move(int p, int top, int r, int h, int b)
{
    int move = 0;
    // The position lands well inside the range, not at its edge. With top 10 and 9 rows, position
    // 8 moves by -(2 + 5) to top 3, and position 20 moves by 10 - 3 to top 17.
    if (p < top)
        move = -((top - p) + r * UP_SHARE / SHARE_BASE);
    else if (p > top + r - 1)
        move = (p - top) - r * DOWN_SHARE / SHARE_BASE;
    if (move == 0)
        return 0;
    int new_top = top + move;
    // With a border the edge rows are covered, so the range moves one further, unless p is the
    // very first or last position and nothing lies beyond it.
    if (b) {
        if (p == new_top + r - 1 && p != h - 1)
            ++move;
        else if (p == new_top && p != 0)
            --move;
    }
    // The move is given back after the limits are applied, so it can be smaller than planned or 0.
    new_top = std::clamp(top + move, 0, std::max(h - r, 0));
    return new_top - top;
}
} // namespace

void viewport_set(SCREEN_REC *s, int line, int column, int rows, int columns, int offset_line, int offset_column)
{
    if (!s)
        return;
    int L = usable_lines(), K = usable_columns(), M = menu_lines(), b = bordered(s);
    int H = s->lines, W = s->columns;
    // Zero or less asks for the full size. The minimum of 3 comes before the limits below, so a
    // screen of 2 lines still gets 2 rows.
    if (rows <= 0)
        rows = H;
    else if (rows < 3)
        rows = 3;
    rows = std::min({rows, L - M, H});
    line = std::max({std::min(line, L - rows), M, 0});
    // Offsets are passed in with the border counted, so it comes off first. The upper limit keeps
    // the last visible row on the screen.
    offset_line = std::clamp(offset_line - b, 0, std::max(H - rows, 0));
    if (columns <= 0)
        columns = W;
    else if (columns < 6)
        columns = 6;
    columns = std::min({columns, K, W});
    column = std::max(std::min(column, K - columns), 0);
    offset_column = std::clamp(offset_column - b, 0, std::max(W - columns, 0));
    int top = offset_line, bottom = offset_line + rows - 1, left = offset_column, right = offset_column + columns - 1;
    int origin_line = line - offset_line, origin_column = column - offset_column;
    bool had = s->vp_top != NO_VIEWPORT;
    if (had && s->vp_top == top && s->vp_bottom == bottom && s->vp_left == left && s->vp_right == right &&
        s->origin_line == origin_line && s->origin_column == origin_column)
        return;
    ViewportChange change{s, s->vp_top, s->vp_bottom, s->vp_left, s->vp_right};
    // The old rectangle has to be taken before the fields below are overwritten.
    if (!ws_hook_on() && had) {
        ViewRect r = screen_display_rect(s);
        sm_inval_rect(r.top, r.left, r.bottom, r.right);
    }
    s->vp_top = static_cast<uint8_t>(top);
    s->vp_bottom = static_cast<uint8_t>(bottom);
    s->vp_left = static_cast<uint8_t>(left);
    s->vp_right = static_cast<uint8_t>(right);
    s->origin_line = static_cast<int16_t>(origin_line);
    s->origin_column = static_cast<int16_t>(origin_column);
    display_stack_changed();
    if (ws_hook_on()) {
        ws_request(WSR_GEOMETRY, 0, &change);
    } else {
        ViewRect r = screen_display_rect(s);
        sm_inval_rect(r.top, r.left, r.bottom, r.right);
    }
    if (s == stack_top())
        viewport_cursor_into_view();
}

extern "C" int sm_viewport(int line, int column, int rows, int columns, int offset_line, int offset_column)
{
    viewport_set(stack_top(), line, column, rows, columns, offset_line, offset_column);
    return 0;
}

void viewport_cursor_into_view()
{
    SCREEN_REC *s = stack_top();
    if (!s || s->vp_top == NO_VIEWPORT)
        return;
    s->flags |= SF_CURSOR_MOVED;
    sm_cursor_recompute(s);
    // A cursor line of 255 stands for no position, so there is nothing to bring into view.
    if (s->cursor_line == 255)
        return;
    int b = bordered(s);
    // An edge row or column counts as inside only where the screen itself ends; elsewhere the
    // position must lie strictly between the edges.
    auto inside = [&](int p, int first, int last, int extent) {
        return (p > first && p < last) || (p == first && first == 0) || (p == last && last == extent - 1);
    };
    int y = s->cursor_line, x = s->cursor_column;
    if (inside(y, s->vp_top, s->vp_bottom, s->lines) && inside(x, s->vp_left, s->vp_right, s->columns))
        return;
    auto take = display_cells().can_take_cursor;
    if (s->cur_field && take) {
        int n = s->field_count, start = s->cur_field->field_no - 1;
        // The search starts at the current field and wraps around: with 5 fields and field 4
        // current, the indexes run 3, 4, 0, 1, 2.
        for (int k = 0; k < n; ++k) {
            FIELD_REC *e = s->fields[(start + k) % n];
            if (!e || e->row < s->vp_top || e->row > s->vp_bottom)
                continue;
            // A field that is only partly visible is good enough, since its column is brought
            // within the edges below.
            if (e->column > s->vp_right || e->column + e->widget->elem_length - 1 < s->vp_left)
                continue;
            if (take(e, 0)) {
                y = e->row;
                x = e->column;
                break;
            }
        }
    }
    // Rows under a border are left out unless they are the first or last of the screen. The inner
    // maximum in the clamps below keeps their limits in order when the viewport is too small to
    // have an inside.
    int top = s->vp_top + (s->vp_top == 0 ? 0 : b), bottom = s->vp_bottom - (s->vp_bottom == s->lines - 1 ? 0 : b);
    int left = s->vp_left + (s->vp_left == 0 ? 0 : b), right = s->vp_right - (s->vp_right == s->columns - 1 ? 0 : b);
    y = std::clamp(y, top, std::max(top, bottom));
    x = std::clamp(x, left, std::max(left, right));
    if (s == model().current_screen)
        gofield_at_position(y, x);
    // Stored after gofield_at_position, so these values stand whatever cursor position that call
    // leaves behind.
    s->cursor_line = static_cast<uint8_t>(y);
    s->cursor_column = static_cast<uint8_t>(x);
}

int sm_viewport_follow_cursor(SCREEN_REC *s)
{
    if (!s || s->vp_top == NO_VIEWPORT)
        return 0;
    sm_cursor_recompute(s);
    int y = s->cursor_line, x = s->cursor_column;
    // A cursor outside the screen gives nothing to follow.
    if (y >= s->lines || x >= s->columns)
        return 0;
    int b = bordered(s);
    int rows = s->vp_bottom - s->vp_top + 1, cols = s->vp_right - s->vp_left + 1;
    int dy = follow_move(y, s->vp_top, rows, s->lines, b);
    int dx = follow_move(x, s->vp_left, cols, s->columns, b);
    if (FIELD_REC *e = s->cur_field) {
        int len = e->widget->elem_length;
        // A field that fits is shown whole. With 20 columns from 0 on an 80-column screen and no
        // border, a field at column 15 of length 10 ends at 24, so the viewport moves by 5 and
        // shows 5 to 24. A longer field follows the cursor alone.
        if (len <= cols) {
            int left = s->vp_left + dx;
            if (e->column < left + b)
                dx = std::max(e->column - b, 0) - s->vp_left;
            else if (e->column + len - 1 > left + cols - 1 - b)
                dx = std::min(e->column + len - 1 + b - (cols - 1), s->columns - cols) - s->vp_left;
        }
    }
    if (dy == 0 && dx == 0)
        return 0;
    // With the platform hook on, the viewport is not changed here; the request carries the present
    // one and its answer is returned.
    if (ws_hook_on()) {
        ViewportChange old{s, s->vp_top, s->vp_bottom, s->vp_left, s->vp_right};
        return ws_request(WSR_FOLLOW_CURSOR, 0, &old);
    }
    // The display place stays the same and only the offsets move; b is added because viewport_set
    // takes it off again.
    viewport_set(s, s->vp_top + s->origin_line, s->vp_left + s->origin_column, rows, cols, s->vp_top + dy + b,
                 s->vp_left + dx + b);
    return 1;
}
