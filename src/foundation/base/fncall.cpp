/*
 * fncall.cpp - the cell of the installed-function caller.
 */
#include "korv/foundation/fncall.h"

#include <cstring>

#include "installint.h"

installed_call_fn &installed_call_cell()
{
    static installed_call_fn cell = nullptr;
    return cell;
}

const FNC_ENTRY *callable_slot(int slot)
{
    const FNC_ENTRY *row = install_slot(slot);
    /* A row named "nop" is never called. */
    if (!row || !row->func || (row->name && std::strcmp(row->name, "nop") == 0))
        return nullptr;
    return row;
}
