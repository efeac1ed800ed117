/*
 * fncall.h - the cell of the installed-function caller, through which the
 * lowest layer calls single hooks by call type. Empty: C rows are called
 * directly with the arguments of their call type.
 */
#ifndef KORV_FNCALL_H
#define KORV_FNCALL_H

#include <cstdint>

#include "korv/install.h"

using installed_call_fn = intptr_t (*)(int call_type, const FNC_ENTRY *row, intptr_t value, void *data);

installed_call_fn &installed_call_cell();

/* The row of single-hook slot n when it has a function to call. */
const FNC_ENTRY *callable_slot(int slot);

#endif
