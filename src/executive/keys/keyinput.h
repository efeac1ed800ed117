/*
 * keyinput.h - the key sources and the fetch that turns what a source gives
 * into a delivered logical key.
 */
#ifndef KORV_KEYINPUT_H
#define KORV_KEYINPUT_H

#include "korv/devops.h"

/* Marks a key on the push-back stack that a fetch already delivered, so it
   is not fetched a second time. */
enum { KEY_DELIVERED = 0x40000000 };
/* Marks a delivered key that came in a paste. */
enum { KEY_PASTED = 0x20000000 };

/* Screen flags that steer the menu keys. */
enum : unsigned { SCREEN_CENTRED = 0x20000, SCREEN_DESIGN = 0x8000 };


struct KeyInputState {
    int abort_flag = -1;       /* ABT_OFF, ABT_ON or ABT_DISABLE */
    int filter_switch = 1;     /* sm_keyfilter's switch */
    bool filter_on = false;    /* switch on and a playback, record or check hook installed */
    int playback_key = 0;      /* a playback key already fetched; 0 none */
    int modal_state = 0;       /* non-zero while a dialog holds the keyboard */
    bool pasted = false;       /* the key last read came in a paste */
};

KeyInputState &key_input_state();
void key_input_state_reset();

/* Fetches from a ready source: 1 a key was delivered (it waits on the
   push-back stack), 0 it was dropped. */
int key_fetch(int source, int for_input);
/* A delivered key waits on top of the push-back stack. */
bool key_delivered_waiting();
/* The state flag I_INXFORM through the inquiry cell. */
int key_inxform();

#endif
