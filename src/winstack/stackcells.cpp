/*
 * stackcells.cpp - the window stack's cells, and the tests' reset of the
 * model together with them.
 */
#include "korv/winstack/stackcells.h"

#include "korv/model/modelstate.h"
#include "korv/winstack/reset.h"

StackCells &stack_cells()
{
    static StackCells cells;
    return cells;
}

void model_reset()
{
    model_layers_reset();
    stack_cells() = StackCells{};
}
