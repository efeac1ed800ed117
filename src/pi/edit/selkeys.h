/*
 * selkeys.h - the keys that move or extend the selection of the current
 * field, asked by the executive through the window-system hook.
 */
#ifndef KORV_PI_SELKEYS_H
#define KORV_PI_SELKEYS_H

struct FIELD_REC;

/* 1 when the key was used up, 0 when it goes on to the executive. */
int sm_pi_text_select_key(int key, FIELD_REC *field);

#endif
