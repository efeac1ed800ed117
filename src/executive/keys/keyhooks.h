/*
 * keyhooks.h - calls of the installed hooks and timer functions that key
 * input uses, through the installed-function caller when one is installed.
 */
#ifndef KORV_KEYHOOKS_H
#define KORV_KEYHOOKS_H

#include "korv/foundation/installed.h"

/* Single-hook slots (and call types) used by key input. */
enum {
    HOOK_KEY_CHANGE = 5,
    HOOK_INSERT_TOGGLE = 6,
    HOOK_PLAYBACK = 7,
    HOOK_RECORD = 8,
    HOOK_PLAYBACK_CHECK = 9,
    HOOK_TIMEOUT = 13,
    CALL_TIMER = 21,
};

/* The callable row of a slot, or null. */
const FNC_ENTRY *key_hook(int slot);
/* Calls a row with the one integer of its call type (ignored by types 7 and
   13) and answers its integer result. */
int key_hook_call(int call_type, const FNC_ENTRY *row, int value);

#endif
