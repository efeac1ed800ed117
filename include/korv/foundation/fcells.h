/*
 * fcells.h - the cell through which the lowest layer reaches the platform
 * layer above it, and the message text the lowest layer reads.
 */
#ifndef KORV_FCELLS_H
#define KORV_FCELLS_H

#include "korv/wsrequests.h"

/* Window-system hook: request, integer, pointer. Empty in character mode. */
using ws_hook_fn = int (*)(int request, int value, void *data);

struct FoundationCells {
    ws_hook_fn ws_hook = nullptr;
};

FoundationCells &foundation_cells();

/* Message text by number; builtin when the message table has no text for
   it (an empty text counts as none). */
const char *msg_text_or(int msgno, const char *builtin);

/* Message numbers the lowest layer uses. */
enum { SM_MALLOC = 32769 };

#endif
