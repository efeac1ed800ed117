/*
 * sizeunit.cpp - a screen's size unit. A screen never set counts as sized
 * in cells, as one set to cells does.
 */
#include "sizeunit.h"

#include "korv/model/screen.h"

int sm_pi_screen_sized_in_pixels(SCREEN_REC *s) { return s && s->size_unit == SU_PIXELS ? 1 : 0; }

int sm_pi_screen_sized_in_cells(SCREEN_REC *s) { return s && s->size_unit != SU_PIXELS ? 1 : 0; }

void sm_pi_screen_set_pixel_sizing(SCREEN_REC *s)
{
    if (s)
        s->size_unit = SU_PIXELS;
}

void sm_pi_screen_set_cell_sizing(SCREEN_REC *s)
{
    if (s)
        s->size_unit = SU_CELLS;
}
