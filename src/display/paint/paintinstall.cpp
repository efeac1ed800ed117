/*
 * paintinstall.cpp - the painters handed to the window composition.
 */
#include "korv/display/compose.h"
#include "korv/display/paint.h"

void paint_install()
{
    paint_cells().fields = window_fields_paint;
    paint_cells().boxes = boxes_paint;
}
