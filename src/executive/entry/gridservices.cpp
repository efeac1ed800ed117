/*
 * gridservices.cpp - the grid layer's cells as data entry and validation
 * reach them.
 */
#include "korv/executive/gridservices.h"

#include "korv/model/screen.h"

GridServices &grid_services()
{
    static GridServices cells;
    return cells;
}

void grid_services_reset() { grid_services() = GridServices{}; }

BOX_REC *grid_holding(WIDGET_REC *widget)
{
    auto of = grid_services().grid_of;
    return widget && of ? of(widget) : nullptr;
}
