/*
 * resize.cpp - the size of a screen: the extent of its contents, setting a
 * size that never cuts them, and resizing a window with the screen's resize
 * function and the application manager's consent.
 */
#include "korv/wsrequests.h"
#include "korv/display/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dispstate.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/rect.h"
#include "korv/model/edits.h"
#include "winstack.h"

namespace {
// Measures how far the contents of a screen reach and changes its size and viewport with regard to
// that. The size changes here all go through screen_size_set, which does not let a shrinking
// screen cut its contents. sm_window_resize runs the screen's resize function before the final
// size is set and then sets the viewport again, while sm_window_resize_current first asks the
// application manager and tells it afterwards. With the platform hook on, a size change is sent as
// a request; otherwise the display area is invalidated directly.
enum { SIZE_MAX_CELLS = 254, KIND_LABEL_AREA = 5, BOX_FULL_WIDTH = 0x20, RESIZE_FUNC_EDIT = 8 };
const int platform_props[] = {14, 24, 13, 25};

struct SIZE_CHANGE {
    SCREEN_REC *screen;
    int32_t old_lines, old_columns, new_lines, new_columns;
};

// A border takes up a cell of the screen only while the platform hook is off.
int bordered(const SCREEN_REC *s) { return (s->border_style & BORDER_ON) && !ws_hook_on() ? 1 : 0; }

// A rectangle that starts above or left of the display is cut to begin at 0.
void area_repaint(SCREEN_REC *s)
{
    if (s->vp_top == NO_VIEWPORT)
        return;
    ViewRect r = screen_display_rect(s);
    sm_inval_rect(std::max(r.top, 0), std::max(r.left, 0), r.bottom, r.right);
}

// An empty string means there is nothing to call, which is also the answer for a screen in design.
std::string resize_function(SCREEN_REC *s)
{
    if (s->flags & SF_DESIGN)
        return "";
    int len = 0;
    edit_item *p = edit_find_len(&s->h.extensions, RESIZE_FUNC_EDIT, &len);
    if (!p || len <= 0)
        return "";
    auto *text = reinterpret_cast<const char *>(p);
    // The text may fill its block without a terminating null, so the search for the end stops at
    // len.
    return std::string(text, strnlen(text, static_cast<size_t>(len)));
}

/* Sets the viewport again with a size, keeping its display place and offsets. */
void view_again(SCREEN_REC *s, int rows, int columns)
{
    if (s->vp_top == NO_VIEWPORT)
        return;
    int b = bordered(s);
    viewport_set(s, s->vp_top + s->origin_line, s->vp_left + s->origin_column, rows, columns, s->vp_top + b,
                 s->vp_left + b);
}
} // namespace

void viewport_reapply(SCREEN_REC *s)
{
    if (!s || s->vp_top == NO_VIEWPORT)
        return;
    int rows = s->vp_bottom - s->vp_top + 1, columns = s->vp_right - s->vp_left + 1;
    /* A viewport the display was too small for grows again with the display,
       up to the screen's own size. */
    const DisplayGeometry &g = dgeo();
    if (g.resized_from_lines && rows < s->lines && s->vp_top + s->origin_line + rows >= g.resized_from_lines)
        rows = s->lines;
    if (g.resized_from_columns && columns < s->columns &&
        s->vp_left + s->origin_column + columns >= g.resized_from_columns)
        columns = s->columns;
    view_again(s, rows, columns);
}

// Positions count from 0, so a last row of 11 means 12 lines. The result is at least 1 by 1 and at
// most 254 each way, border included.
ContentExtent screen_content_extent(SCREEN_REC *s)
{
    ContentExtent x{1, 1};
    for (int i = 0; i < s->field_count; ++i) {
        if (!s->fields[i])
            continue;
        FieldRect r = field_rect(s->fields[i]);
        x.lines = std::max(x.lines, r.last_row + 1);
        x.columns = std::max(x.columns, r.last_col + 1);
    }
    for (REGION_REC *r = s->regions; r; r = r->next) {
        if (r->generated == KIND_LABEL_AREA)
            continue;
        x.lines = std::max(x.lines, r->row + 1);
        x.columns = std::max(x.columns, r->column + r->length);
    }
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        x.lines = std::max(x.lines, b->bottom + 1);
        // A full-width box is stretched to the screen by screen_size_set. Counting its right edge
        // would keep the screen from ever getting narrower, so only its bottom counts.
        if (!(b->box_flags & BOX_FULL_WIDTH))
            x.columns = std::max(x.columns, b->right + 1);
    }
    int b = bordered(s);
    x.lines = std::min(x.lines + b, int{SIZE_MAX_CELLS});
    x.columns = std::min(x.columns + b, int{SIZE_MAX_CELLS});
    return x;
}

// The extent can be larger than the screen, so it is cut to the present size here.
ContentExtent screen_content_fit(SCREEN_REC *s)
{
    ContentExtent x = screen_content_extent(s);
    return {std::min(x.lines, int{s->lines}), std::min(x.columns, int{s->columns})};
}

int screen_size_set(SCREEN_REC *s, int lines, int columns)
{
    int answer = 0;
    ContentExtent x = screen_content_extent(s);
    // Only a shrinking is held back. Going from 20 lines to 8 with contents 12 lines deep gives 12
    // and sets the raised bit; a growing screen takes the size as asked.
    if (lines < s->lines && lines < x.lines) {
        lines = x.lines;
        answer |= RESIZE_LINES_RAISED;
    }
    if (columns < s->columns && columns < x.columns) {
        columns = x.columns;
        answer |= RESIZE_COLUMNS_RAISED;
    }
    // If raising the request leads back to the present size, nothing changes and the answer is 0
    // without the raised bits.
    if (lines == s->lines && columns == s->columns)
        return 0;
    for (BOX_REC *b = s->boxes; b; b = b->next)
        if (b->box_flags & BOX_FULL_WIDTH) {
            b->left = 0;
            b->right = static_cast<uint8_t>(columns - 1);
        }
    SIZE_CHANGE change{s, s->lines, s->columns, lines, columns};
    // The area is invalidated before and after the change, so that cells covered only at the old
    // size are redrawn too.
    if (!ws_hook_on())
        area_repaint(s);
    s->lines = static_cast<uint8_t>(lines);
    s->columns = static_cast<uint8_t>(columns);
    if (ws_hook_on()) {
        ws_request(WSR_SCREEN_REPAINT, 0, &change);
    } else {
        area_repaint(s);
        display_stack_changed();
    }
    return answer;
}

// The screen only grows here, to the largest of its contents, its present size and its viewport:
// 12, 10 and 15 lines give 15.
void screen_fit_view(SCREEN_REC *s)
{
    ContentExtent x = screen_content_extent(s);
    int lines = std::max(x.lines, int{s->lines}), columns = std::max(x.columns, int{s->columns});
    if (s->vp_top != NO_VIEWPORT) {
        lines = std::max(lines, s->vp_bottom - s->vp_top + 1);
        columns = std::max(columns, s->vp_right - s->vp_left + 1);
    }
    screen_size_set(s, std::min(lines, int{SIZE_MAX_CELLS}), std::min(columns, int{SIZE_MAX_CELLS}));
    if (s->vp_top != NO_VIEWPORT)
        view_again(s, s->vp_bottom - s->vp_top + 1, s->vp_right - s->vp_left + 1);
}

void platform_props_clear(SCREEN_REC *s)
{
    if (!ws_hook_on())
        return;
    for (int p : platform_props)
        ws_request(WSR_SCREEN_PROPERTY, p, s);
}

extern "C" int sm_window_resize(SCREEN_REC *s, int lines, int columns)
{
    if (!s || lines < 1 || lines > SIZE_MAX_CELLS || columns < 1 || columns > SIZE_MAX_CELLS)
        return -1;
    std::string func = resize_function(s);
    int old_lines = s->lines, old_columns = s->columns;
    // With the platform hook on, a screen that has a resize function goes on even at an unchanged
    // size, so the function still runs.
    if (lines == old_lines && columns == old_columns && (!ws_hook_on() || func.empty()))
        return 0;
    if (!func.empty()) {
        platform_props_clear(s);
        // While the function runs, the screen has room for both layouts: a change from 10 by 40 to
        // 8 by 60 runs it at 10 by 60.
        screen_size_set(s, std::max(lines, old_lines), std::max(columns, old_columns));
        char text[400];
        // The call carries the old size before the new one. The name is cut at 255 characters,
        // which leaves ample room for the four numbers.
        std::snprintf(text, sizeof text, "%.255s %d %d %d %d", func.c_str(), old_lines, old_columns, lines, columns);
        if (auto call = display_cells().control_call)
            call(s, text);
    }
    // The extent is measured again here, so whatever the function moved counts in the final size.
    int answer = screen_size_set(s, lines, columns);
    view_again(s, lines, columns);
    return answer;
}

extern "C" int sm_window_resize_current(int lines, int columns)
{
    SCREEN_REC *s = stack_top();
    if (!s)
        return -1;
    if (!ws_hook_on() && s->lines == lines && s->columns == columns)
        return 0;
    auto appmgr = display_cells().appmgr_resize;
    // Any answer but 0 refuses the resize before the screen is touched. Once the resize has been
    // tried, the manager is told the requested size whatever the result was.
    if (appmgr && appmgr(APPMGR_RESIZE_ASK, s, lines, columns) != 0)
        return RESIZE_REFUSED;
    int answer = sm_window_resize(s, lines, columns);
    if (appmgr)
        appmgr(APPMGR_RESIZE_DONE, s, lines, columns);
    return answer;
}
