/*
 * cellsize.cpp - a screen's cell in pixels: the platform's font cell,
 * unless the screen's own grid (add-in grid width and height) is kept. In
 * the screen editor a new font may re-scale the grid, asked once the grid
 * already differs from the font. A screen sized in pixels asks for its
 * window size again.
 */
#include <cstdio>

#include "korv/foundation/libcells.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "length.h"
#include "piattrs.h"
#include "piscreen.h"
#include "pixelsize.h"
#include "pistate.h"

namespace {

enum : uint32_t { SCREEN_DESIGN = 0x8000 };
enum { AP_GRID_WIDTH = 9, AP_GRID_HEIGHT = 10, AP_CELL_WIDTH = 44, AP_CELL_HEIGHT = 45 };
enum { MB_YESNO_QUESTION = 4 | 32, ID_YES = 6 };

int grid_pixels(PI_SCREEN *ps, PI_LENGTH length, int axis)
{
    int px = 0;
    return sm_pi_length_to_pixels(ps, nullptr, nullptr, length, axis, &px) == 0 ? px : 0;
}

void write_number(EXT_BLOCK **chain, int code, const char *format, int value)
{
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    addin_prop_set(chain, code, 0, text);
}

/* The user asked whether the grid follows the new font. */
bool rescale_wanted()
{
    auto box = library_cells().message_box;
    return box && box("Re-scale grid to match new font?", nullptr, MB_YESNO_QUESTION) == ID_YES;
}

} // namespace

void sm_pi_screen_cell_size_compute(PI_SCREEN *ps, int property, int ask)
{
    SCREEN_REC *s = ps ? ps->screen : nullptr;
    PI_XY_REQ font{ps, 0, 0};
    if (!s || pi_platform(PO_SCREEN_CELL, 0, &font) != 0)
        return;
    bool design = (s->flags & SCREEN_DESIGN) != 0;
    font.x = font.x > 0 ? font.x : 1;
    font.y = font.y > 0 ? font.y : 1;
    ps->cell_width = font.x;
    ps->cell_height = font.y;
    PI_ATTRS *a = sm_pi_attrs_new();
    int grid_width = 0, grid_height = 0;
    if (a) {
        sm_pi_attrs_fill(a, &s->h.extensions, s);
        grid_width = grid_pixels(ps, a->grid_width, AXIS_HORIZONTAL);
        grid_height = grid_pixels(ps, a->grid_height, AXIS_VERTICAL);
    }
    bool differs = (grid_width && grid_width != font.x) || (grid_height && grid_height != font.y);
    bool rescale = design && ask && (!(ps->flags & PS_CELL_NOT_FONT) || (differs && rescale_wanted()));
    if (!rescale) {
        if (grid_width)
            ps->cell_width = static_cast<int16_t>(grid_width);
        if (grid_height)
            ps->cell_height = static_cast<int16_t>(grid_height);
    }
    if (ps->cell_width <= 0)
        ps->cell_width = 1;
    if (ps->cell_height <= 0)
        ps->cell_height = 1;
    if (design) {
        write_number(&s->h.extensions, AP_GRID_WIDTH, "%dp", ps->cell_width);
        write_number(&s->h.extensions, AP_GRID_HEIGHT, "%dp", ps->cell_height);
    }
    if (ps->cell_width != font.x || ps->cell_height != font.y)
        ps->flags |= PS_CELL_NOT_FONT;
    else
        ps->flags &= ~PS_CELL_NOT_FONT;
    write_number(&s->h.extensions, AP_CELL_WIDTH, "%d", ps->cell_width);
    write_number(&s->h.extensions, AP_CELL_HEIGHT, "%d", ps->cell_height);
    pi_pixel_requested_size_set(ps, a, property);
    sm_pi_attrs_free(a);
}

void pi_screen_cell_size(PI_SCREEN *ps, int property) { sm_pi_screen_cell_size_compute(ps, property, 0); }
