/*
 * fcells.cpp - the one set of cells to the services above the lowest layer.
 */
#include "korv/foundation/fcells.h"

FoundationCells &foundation_cells()
{
    static FoundationCells cells;
    return cells;
}

const char *msg_text_or(int msgno, const char *builtin)
{
    msg_text_fn text_of = foundation_cells().msg_text;
    const char *text = text_of ? text_of(msgno) : nullptr;
    return text && *text ? text : builtin;
}
