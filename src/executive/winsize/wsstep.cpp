/*
 * wsstep.cpp - one step of the window geometry for a key in a mode.
 */
#include "winsize.h"

#include <initializer_list>

#include "korv/executive/keycodes.h"

namespace {

// Turns one key in one mode into new axis numbers, and works out which cells the mode marks.
// winsize_step picks the axis and repeats the step; it changes only the caller's geometry, which
// the caller must still apply to the display. Moving shifts first, last and origin together, so
// the size and the part of the screen shown stay the same. Arrow keys in resize mode change only
// last, and offset steps change only origin. A step stopped at a limit changes nothing and still
// answers 0.
bool move_back(WS_AXIS &a)
{
    if (a.first <= 0)
        return false;
    --a.first;
    --a.last;
    --a.origin;
    return true;
}

bool move_on(WS_AXIS &a)
{
    if (a.last >= a.limit)
        return false;
    ++a.first;
    ++a.last;
    ++a.origin;
    return true;
}

/* Grows towards line (column) 0 while screen content lies outside. */
void grow_to_start(WS_AXIS &a)
{
    // Content hidden before the window is uncovered first, then content hidden after it. With
    // first 5, last 10, origin 3 and size 9, first drops to 3, then first and origin drop together
    // to 1, where all ten lines show.
    while (a.first > 0) {
        if (a.origin < a.first) {
            --a.first;
        } else if (a.last - a.origin < a.size) {
            --a.first;
            --a.origin;
        } else {
            break;
        }
    }
}

void grow_to_limit(WS_AXIS &a)
{
    while (a.last < a.limit) {
        if (a.last - a.origin < a.size) {
            ++a.last;
        } else if (a.origin < a.first) {
            // The screen's end is already at last, so origin moves on with it and hidden lines at
            // the start come into view while first stays.
            ++a.last;
            ++a.origin;
        } else {
            break;
        }
    }
}

/* A step along one axis: back (left, up) or on (right, down). */
void axis_step(WS_AXIS &a, bool back, int mode)
{
    switch (mode) {
    case WS_MOVE: back ? move_back(a) : move_on(a); break;
    case WS_RESIZE:
        if (back && a.last > a.first)
            --a.last;
        else if (!back && a.last < a.limit)
            ++a.last;
        break;
    default:
        // Raising origin brings an earlier line into view. The two tests keep the window filled
        // with screen content at both ends.
        if (back && a.origin < a.first)
            ++a.origin;
        else if (!back && a.last - a.origin < a.size)
            --a.origin;
        break;
    }
}

} // namespace

int winsize_step(WS_GEOMETRY *g, int key, int mode, int count)
{
    bool horizontal = key == LARR || key == RARR;
    bool vertical = key == UARR || key == DARR;
    bool ends = key == HOME || key == EMOH;
    if (!horizontal && !vertical && !ends)
        return -1;
    if (ends && (mode == WS_BOTTOM_BORDER || mode == WS_RIGHT_BORDER))
        return -1;
    /* The border scrolls move only along their border. */
    if ((horizontal && mode == WS_RIGHT_BORDER) || (vertical && mode == WS_BOTTOM_BORDER))
        return 0;
    for (int n = 0; n < count; ++n) {
        if (horizontal || vertical) {
            axis_step(horizontal ? g->columns : g->lines, key == LARR || key == UARR, mode);
            continue;
        }
        for (WS_AXIS *a : {&g->lines, &g->columns}) {
            if (mode == WS_MOVE) {
                // One shift for all three values: with first 2, last 11 and limit 22, EMOH shifts
                // by 11 to 13..22.
                int shift = key == HOME ? -a->first : a->limit - a->last;
                a->first += shift;
                a->last += shift;
                a->origin += shift;
            } else if (mode == WS_RESIZE) {
                key == HOME ? grow_to_start(*a) : grow_to_limit(*a);
            } else {
                // EMOH puts the screen's last line at last; origin may go negative, as with last
                // 20 and size 29, which give -9.
                a->origin = key == HOME ? a->first : a->last - a->size;
            }
        }
    }
    return 0;
}

WS_MARKS winsize_marks(const WS_GEOMETRY &g, int mode, int border)
{
    WS_MARKS m{};
    m.handle_line = m.handle_column = -1;
    if (mode != WS_MOVE && mode != WS_RESIZE && mode != WS_OFFSET)
        return m;
    int top = g.lines.first - border, bottom = g.lines.last + border;
    int left = g.columns.first - border, right = g.columns.last + border;
    const int lines[4] = {top, top, bottom, bottom}, columns[4] = {left, right, left, right};
    m.count = 4;
    for (int k = 0; k < 4; ++k) {
        m.lines[k] = lines[k];
        m.columns[k] = columns[k];
    }
    int middle_line = (g.lines.first + g.lines.last) / 2, middle_column = (g.columns.first + g.columns.last) / 2;
    switch (mode) {
    case WS_MOVE:
        m.handle_line = top;
        m.handle_column = middle_column;
        break;
    case WS_RESIZE:
        m.handle_line = bottom;
        m.handle_column = right;
        break;
    default:
        m.handle_line = middle_line;
        m.handle_column = middle_column;
        break;
    }
    return m;
}
