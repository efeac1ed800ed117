/*
 * hookcells.cpp - the one set of hook cells of the file layer.
 */
#include "korv/foundation/hookcells.h"

#include "setupint.h"

HookCells &hook_cells()
{
    static HookCells cells;
    return cells;
}

const char *setup_value(const char *variable)
{
    /* The cell lets a test stand in for the settings; the product reads them. */
    setup_value_fn fn = hook_cells().setup_value;
    return fn ? fn(variable) : setup_value_of(variable);
}
