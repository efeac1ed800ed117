/*
 * statustext.h - the status line's text (operation 2304).
 */
#ifndef KORV_MSWIN_STATUSTEXT_H
#define KORV_MSWIN_STATUSTEXT_H

#include "korv/pi/platform.h"

extern "C" {
/* The line cache's text becomes the status line's text; 0, -1 when
   memory runs out, -2 without a status line. */
int sm_mw_status_text(PI_STATUS_REQ *request);
}

#endif
