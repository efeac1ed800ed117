/*
 * inputsync.h - the data-entry loop's synchronisation, for the key
 * handlers that move the cursor and must catch up with it.
 */
#ifndef KORV_INPUTSYNC_H
#define KORV_INPUTSYNC_H

/* -1 no current screen or the watched screen is gone, 0 nothing to do or
   no field under the cursor, 1 processing ran and a handler was chosen. */
int input_position_sync(int watched, int form_change);
void cursor_position_read();
/* 1 the screen can stay in its mode (with search: the cursor was put on
   a field that can), else 0. */
int mode_start_field(int search);
/* Routing byte of a key, ALT keys routed as the key without ALT and SHIFT. */
int key_route_byte(int key);

#endif
