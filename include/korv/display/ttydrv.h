/*
 * ttydrv.h - the device driver of a Linux terminal: operations 0-11 of the
 * device-driver protocol. Input side: 4 and 8 read one byte (UTF-8 input is
 * turned back into single bytes; -1 at end of input), 5 waits at most the
 * tenths of a second in the integer (or in the int the pointer points to;
 * -1 without limit, 0 polls) and answers 1 when a byte is ready, 9 drops
 * type-ahead. A window-size change met while waiting resizes and repaints
 * the display.
 */
#ifndef KORV_DISPLAY_TTYDRV_H
#define KORV_DISPLAY_TTYDRV_H

#include <cstdint>

int tty_device_driver(int operation, int value, void *data);
/* Makes it the device driver of the engine. */
void tty_driver_install();
/* The tick count when the byte read last came from the terminal: a mouse
   report is timed by its arrival, not by when the engine got to it. */
uint32_t tty_key_arrival();
/* Test support: the driver's state forgotten (the terminal is not touched). */
void tty_driver_reset();

#endif
