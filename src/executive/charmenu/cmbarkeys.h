/*
 * cmbarkeys.h - what a key read while the menu bar runs does: end the
 * run with a result, or leave the bar up.
 */
#ifndef KORV_CMBARKEYS_H
#define KORV_CMBARKEYS_H

/* The bar stays up and the next key is read. */
enum { BAR_KEY_STAY = -1 };
/* The run's result for a key, or BAR_KEY_STAY: with stay_open (the
   application's menu_close_on_select) a character key, the bar key and a
   double click leave the bar up. A double click on the system item (the
   bar's first two columns) closes the application either way. */
int bar_key_outcome(int key, bool stay_open, bool on_system_item);

#endif
