/*
 * msgstate.h - the foundation's side of the message display: the error
 * output hook, the label of quiet messages, and the numbers its tests and
 * the message function share.
 */
#ifndef KORV_MSGSTATE_H
#define KORV_MSGSTATE_H

#include "korv/foundation/msgcells.h"

using err_print_hook_fn = int (*)(const char *text, int line_end);

/* Test support: idle, default label, no hook; the cell is kept. */
void message_state_reset();

err_print_hook_fn err_print_hook_set(err_print_hook_fn fn);
/* Replaces the label of quiet messages (null: back to SM_ERROR's text). */
void message_label_set(const char *label);

/* The text of a button label (at most 27 characters, '&' dropped) and the
 * position of its mnemonic (-1: none); false when the message has no text. */
bool message_button_label_text(int msgno, char *out, int *mnemonic);

enum { SM_MB_OKLABEL_MSG = 33035, SM_MB_YESLABEL_MSG = 33037, SM_MB_NOLABEL_MSG = 33038 };
enum { SLOT_OUTPUT = 3, SLOT_MESSAGE = 12 };
enum { ERR_WRAP = 72 };

/* The pair a message function gets. */
struct MSG_PAIR {
    const char *text;
    int quiet;
};

#endif
