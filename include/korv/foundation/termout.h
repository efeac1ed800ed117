/*
 * termout.h - the character display's output operations: one character
 * through the application's output function or the device driver, a text,
 * and the flush of what was written.
 */
#ifndef KORV_TERMOUT_H
#define KORV_TERMOUT_H

#include "korv/devops.h"

/* The display's device driver (operation, integer, pointer). */
using device_driver_fn = int (*)(int operation, int value, void *data);
/* The values of DEV_PASTE: ask whether the last byte read was pasted, or
   drop the rest of the paste. */
enum { DEV_PASTE_ASK = 0, DEV_PASTE_DROP = 1 };


struct TermOutState {
    int suppressed = 0;
    device_driver_fn driver = nullptr; /* installed by the platform layer or the display */
};
TermOutState &term_out_state();

int term_putc(int ch);
int term_rawputc(int ch);
const char *term_puts(const char *text);
int display_output_flush();
/* Sets the output suppression switch; answers the old setting. */
int term_output_suppress(int on);

#endif
