/*
 * textsel.h - the text selected in a field's window read and set for the
 * core, and the clipboard's text for its cut, copy and paste.
 */
#ifndef KORV_MSWIN_TEXTSEL_H
#define KORV_MSWIN_TEXTSEL_H

#include "korv/pi/platform.h"

#include <string>

/* Operations 512-518, 521 and 522 by code. */
int mw_selection_operation(int code, TEXT_SELECTION *selection);
/* The characters the record's window has selected, lines joined by
   CR-LF (read the selection into the record first). */
std::string mw_selection_text(TEXT_SELECTION *selection);

#endif
