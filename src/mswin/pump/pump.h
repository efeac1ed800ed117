/*
 * pump.h - the message pump of the Windows layer and the translation of
 * keys into words of the input queue.
 */
#ifndef KORV_MSWIN_PUMP_H
#define KORV_MSWIN_PUMP_H

#include "korv/mswin/win.h"

/* Modifier bits of an extended key's third word, less the 1 added. */
enum { MW_MOD_SHIFT = 2, MW_MOD_CTRL = 4, MW_MOD_ALT = 8 };

extern "C" {
int sm_mw_input_wait(int block);
int sm_mw_pump_step(int block);
int sm_mw_key_translate(MSG *message);
int sm_mw_keydown_push(LPARAM key_data, WPARAM virtual_key);
void sm_mw_char_push(LPARAM key_data, WPARAM character);
int sm_mw_mnemonic_key(int key);
int sm_mw_mdi_accel_veto(MSG *message);
int sm_mw_class_pretranslate(MSG *message);
/* Operation 257: a wake-up after tenths of a second; 0, -2 for a
   negative time, -7 while one runs; 0 tenths stops it. 258: -1 while
   one runs, else 0. */
int sm_mw_wakeup_timer(int tenths);
int sm_mw_timer_running(void);
}

/* Test support: forget the message callback. */
void mw_pump_reset();

#endif
