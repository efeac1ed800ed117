/*
 * convert.cpp - report-format screens drawn with a border: the border goes
 * and the contents move up and left into the place it took, unless some
 * object already uses the first line or column.
 */
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "korv/model/addin.h"
#include "rwdef.h"
#include "rwscreen.h"

namespace {

enum {
    ADDIN_START_COLUMN = 15, ADDIN_START_ROW = 16, ADDIN_END_ROW = 37, ADDIN_END_COLUMN = 38,
    ADDIN_X = 41, ADDIN_Y = 42, ADDIN_CELL_WIDTH = 44, ADDIN_CELL_HEIGHT = 45, ADDIN_Y2 = 46, ADDIN_X2 = 47,
};

// Sets present to false for a missing or empty property. Text that is not a number counts as
// present but gives 0, because from_chars leaves v untouched.
double addin_number(EXT_BLOCK **chain, int code, bool *present)
{
    const char *text = addin_prop_get(chain, code, nullptr);
    double v = 0;
    *present = text && *text;
    if (*present)
        std::from_chars(text, text + std::strlen(text), v);
    return v;
}

void addin_move(EXT_BLOCK **chain, int code, double by)
{
    bool present = false;
    double v = addin_number(chain, code, &present);
    if (!present)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(v + by));
    addin_prop_set(chain, code, 0, text);
}

struct Shift {
    bool up, left, addin;
    double pixels_down, pixels_across; /* one cell, in the add-in positions' units */
};

// Only boxes pass ends as true, as they have a second corner that must move along with the first.
void move_addin(EXT_BLOCK **chain, const Shift &s, bool ends)
{
    if (!s.addin)
        return;
    if (s.up) {
        addin_move(chain, ADDIN_START_ROW, -1);
        addin_move(chain, ADDIN_Y, -s.pixels_down);
        if (ends) {
            addin_move(chain, ADDIN_END_ROW, -1);
            addin_move(chain, ADDIN_Y2, -s.pixels_down);
        }
    }
    if (s.left) {
        addin_move(chain, ADDIN_START_COLUMN, -1);
        addin_move(chain, ADDIN_X, -s.pixels_across);
        if (ends) {
            addin_move(chain, ADDIN_END_COLUMN, -1);
            addin_move(chain, ADDIN_X2, -s.pixels_across);
        }
    }
}

// Stops at 0, where a plain subtraction would wrap round to 255.
uint8_t less_one(uint8_t v) { return v > 0 ? static_cast<uint8_t>(v - 1) : v; }

} // namespace

// Works in two passes: the first only decides whether each direction is free, the second moves
// everything. The border goes even when nothing can move, and a second call does nothing because
// the style is then 0.
void sm_rw_layout_convert(SCREEN_REC *screen)
{
    if (!screen || screen->border_style == 0)
        return;
    screen->border_style = 0;
    // Both directions start as free and are judged separately: one object in row 0 stops the move
    // up but not the move left.
    Shift s{true, true, sm_rw_screen_compat(screen) != 0, 1, 1};
    /* area markers sit in the first column by design: they do not count */
    for (int32_t i = 0; i < screen->field_count; ++i)
        if (const FIELD_REC *e = screen->fields[i]) {
            s.up = s.up && e->row > 0;
            s.left = s.left && e->column > 0;
        }
    for (const REGION_REC *r = screen->regions; r; r = r->next) {
        s.up = s.up && r->row > 0;
        s.left = s.left && r->column > 0;
    }
    for (const BOX_REC *b = screen->boxes; b; b = b->next)
        if (!(b->box_flags & BX_LAYOUT)) {
            s.up = s.up && b->top > 0;
            s.left = s.left && b->left > 0;
        }
    if (!s.up && !s.left)
        return;
    bool present = false;
    double h = addin_number(&screen->h.extensions, ADDIN_CELL_HEIGHT, &present);
    // Without a stored cell size a cell counts as 1 unit.
    s.pixels_down = present ? h : 1;
    double w = addin_number(&screen->h.extensions, ADDIN_CELL_WIDTH, &present);
    s.pixels_across = present ? w : 1;
    std::vector<WIDGET_REC *> moved;
    for (int32_t i = 0; i < screen->field_count; ++i) {
        FIELD_REC *e = screen->fields[i];
        if (!e)
            continue;
        if (s.up)
            e->row = less_one(e->row);
        if (s.left)
            e->column = less_one(e->column);
        // Several fields can share one widget, whose add-in position must move only once. Only the
        // last widget is compared, which relies on a widget's fields following one another.
        if (e->widget && (moved.empty() || moved.back() != e->widget)) {
            moved.push_back(e->widget);
            move_addin(&e->widget->h.extensions, s, false);
        }
    }
    for (REGION_REC *r = screen->regions; r; r = r->next) {
        if (s.up)
            r->row = less_one(r->row);
        if (s.left)
            r->column = less_one(r->column);
        move_addin(&r->h.extensions, s, false);
    }
    for (BOX_REC *b = screen->boxes; b; b = b->next) {
        // Area markers move up with the contents, though they had no say in the decision; one
        // already at row 0 stays there.
        if (s.up) {
            b->top = less_one(b->top);
            b->bottom = less_one(b->bottom);
        }
        // Markers keep their column, since the first column is where they belong.
        if (s.left && !(b->box_flags & BX_LAYOUT)) {
            b->left = less_one(b->left);
            b->right = less_one(b->right);
        }
        move_addin(&b->h.extensions, s, true);
    }
}
