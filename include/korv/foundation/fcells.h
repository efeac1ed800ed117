/*
 * fcells.h - cells through which the lowest layer reaches the message and
 * error-reporting layers above it. Each cell is filled by the layer that owns
 * the service; an empty cell behaves as the engine does before that layer runs.
 */
#ifndef KORV_FCELLS_H
#define KORV_FCELLS_H

#include "korv/wsrequests.h"

/* Message text by number; empty: no message file is loaded. */
using msg_text_fn = const char *(*)(int msgno);
/* Error output of the engine (without a display: the error stream). */
using err_print_fn = void (*)(const char *text);
/* Quiet message by number, shown to the user. */
using quiet_msg_fn = void (*)(int msgno);
/* Window-system hook: request, integer, pointer. Empty in character mode. */
using ws_hook_fn = int (*)(int request, int value, void *data);

struct FoundationCells {
    msg_text_fn msg_text = nullptr;
    err_print_fn err_print = nullptr;
    quiet_msg_fn quiet_msg = nullptr;
    ws_hook_fn ws_hook = nullptr;
};

FoundationCells &foundation_cells();

/* Message text through the cell; builtin when the cell is empty or has no
   text for the number (an empty text counts as none). */
const char *msg_text_or(int msgno, const char *builtin);

/* Message numbers the lowest layer uses. */
enum { SM_MALLOC = 32769 };

#endif
