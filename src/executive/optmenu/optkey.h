/*
 * optkey.h - the key handler of option menus and combo boxes, which the
 * data-entry loop asks first for every key of such a widget.
 */
#ifndef KORV_OPTKEY_H
#define KORV_OPTKEY_H

#include "inputstate.h"

/* 0 not handled, 1 handled, -1 a character matched no item, -2 refused or
   the popup cancelled, 2 the application closes; may replace the key. */
int optmenu_key(KEY_EVENT *event, int whole_selected);

#endif
