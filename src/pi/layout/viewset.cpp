/*
 * viewset.cpp - viewport setters and the scroll conversion. The screen
 * model counts a border cell before a positive first cell; the viewport
 * store converts.
 */
#include "viewset.h"

#include <algorithm>

#include "geometry.h"
#include "korv/model/screen.h"
#include "piscreen.h"

namespace {

enum { AXIS_COLUMNS = 0, AXIS_LINES = 1, NO_VIEWPORT = 255 };

int16_t offset16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

/* The viewport's first cell on one axis as the screen model counts it. */
int model_first(const SCREEN_REC *s, int axis)
{
    if (s->vp_top == NO_VIEWPORT)
        return 0;
    return axis == AXIS_COLUMNS ? s->vp_left : s->vp_top;
}

void scroll(PI_SCREEN *ps, int axis, int offset, int extent)
{
    if (!ps || !ps->screen || (ps->flags & PS_CLOSED))
        return;
    SCREEN_REC *s = ps->screen;
    int cell = std::max<int>(axis == AXIS_COLUMNS ? ps->cell_width : ps->cell_height, 1);
    int first = std::max(offset, 0) / cell;
    /* the cell that holds the last pixel shown */
    int last = std::max(first, (std::max(offset, 0) + std::max(extent, 1) - 1) / cell);
    int before = model_first(s, axis);
    pi_screen_view_store(s, axis, first, last);
    int moved = before - model_first(s, axis);
    if (axis == AXIS_COLUMNS)
        sm_pi_screen_add_scroll_offsets(s, 0, moved);
    else
        sm_pi_screen_add_scroll_offsets(s, moved, 0);
}

} // namespace

void sm_pi_screen_set_visible_columns(SCREEN_REC *s, int first, int last)
{
    if (s)
        pi_screen_view_store(s, AXIS_COLUMNS, first, last);
}

void sm_pi_screen_set_visible_lines(SCREEN_REC *s, int first, int last)
{
    if (s)
        pi_screen_view_store(s, AXIS_LINES, first, last);
}

void sm_pi_screen_set_scroll_offsets(SCREEN_REC *s, int lines, int columns)
{
    if (!s)
        return;
    s->origin_line = offset16(lines);
    s->origin_column = offset16(columns);
}

void sm_pi_screen_add_scroll_offsets(SCREEN_REC *s, int lines, int columns)
{
    if (s)
        sm_pi_screen_set_scroll_offsets(s, s->origin_line + lines, s->origin_column + columns);
}

void sm_pi_screen_scroll_cols(PI_SCREEN *ps, int offset, int extent) { scroll(ps, AXIS_COLUMNS, offset, extent); }

void sm_pi_screen_scroll_rows(PI_SCREEN *ps, int offset, int extent) { scroll(ps, AXIS_LINES, offset, extent); }
