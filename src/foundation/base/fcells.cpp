/*
 * fcells.cpp - the cell to the platform layer; message texts with a
 * built-in fallback.
 */
#include "korv/foundation/fcells.h"

#include "korv/messages.h"

FoundationCells &foundation_cells()
{
    static FoundationCells cells;
    return cells;
}

const char *msg_text_or(int msgno, const char *builtin)
{
    const char *text = sm_msgfind(msgno);
    return text && *text ? text : builtin;
}
