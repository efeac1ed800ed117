/*
 * pixelsize.cpp - the window and canvas of a screen sized in pixels.
 */
#include "pixelsize.h"

#include <cstdint>

#include "length.h"
#include "piattrs.h"
#include "piscreen.h"
#include "sizeunit.h"

namespace {

/* The cell the stored geometry was computed with; the current cell when
   it was never set (below 2). */
int16_t design_cell(int16_t design, int16_t current) { return design < 2 ? current : design; }

/* A length in pixels; 0 when unset or the platform cannot convert it. */
int pixels(PI_SCREEN *ps, PI_LENGTH length, int axis)
{
    int px = 0;
    return sm_pi_length_to_pixels(ps, nullptr, nullptr, length, axis, &px) == 0 ? px : 0;
}

} // namespace

PI_ATTRS *pi_pixel_design_attrs(PI_SCREEN *ps)
{
    if (!ps || !ps->screen || !sm_pi_screen_sized_in_pixels(ps->screen))
        return nullptr;
    PI_ATTRS *a = sm_pi_attrs_new();
    if (a)
        sm_pi_attrs_fill(a, &ps->screen->h.extensions, ps->screen);
    return a;
}

void pi_pixel_canvas_set(PI_SCREEN *ps, const PI_ATTRS *a)
{
    if (!ps || !ps->screen || !a)
        return;
    /* the lengths were measured in the design cell, not the font's */
    int16_t cell_width = ps->cell_width, cell_height = ps->cell_height;
    ps->cell_width = design_cell(a->design_cell_width, cell_width);
    ps->cell_height = design_cell(a->design_cell_height, cell_height);
    int width = pixels(ps, a->width, AXIS_HORIZONTAL);
    int height = pixels(ps, a->height, AXIS_VERTICAL);
    ps->cell_width = cell_width;
    ps->cell_height = cell_height;
    if (width > 0)
        ps->canvas_width = static_cast<int16_t>(width);
    if (height > 0)
        ps->canvas_height = static_cast<int16_t>(height);
}

void pi_pixel_requested_size_set(PI_SCREEN *ps, const PI_ATTRS *a, int property)
{
    if (!ps || !ps->screen || !a || !sm_pi_screen_sized_in_pixels(ps->screen))
        return;
    bool laid_out = (ps->flags & PS_LAID_OUT) != 0;
    if (property == PIXEL_PROP_HEIGHT || property == PIXEL_PROP_ALL || (ps->requested_height == 0 && laid_out)) {
        int height = pixels(ps, a->height, AXIS_VERTICAL);
        if (height > 0)
            ps->requested_height = static_cast<int16_t>(height);
    }
    if (property == PIXEL_PROP_WIDTH || property == PIXEL_PROP_ALL || (ps->requested_width == 0 && laid_out)) {
        int width = pixels(ps, a->width, AXIS_HORIZONTAL);
        if (width > 0)
            ps->requested_width = static_cast<int16_t>(width);
    }
}
