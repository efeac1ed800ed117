/*
 * textsel.h - the text selected in a field's window read and set for the
 * core, and the clipboard's text for its cut, copy and paste.
 */
#ifndef KORV_MSWIN_TEXTSEL_H
#define KORV_MSWIN_TEXTSEL_H

#include "korv/pi/platform.h"

/* Operations 512-517 by code. */
int mw_selection_operation(int code, TEXT_SELECTION *selection);

#endif
