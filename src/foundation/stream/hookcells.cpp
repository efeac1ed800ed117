/*
 * hookcells.cpp - the one set of hook cells of the file layer.
 */
#include "korv/foundation/hookcells.h"

HookCells &hook_cells()
{
    static HookCells cells;
    return cells;
}
