/*
 * focus.h - the caret, the focused control and the mouse cursor shape:
 * change notifications gathered between two flushes, and the focus sent
 * again only when what the user sees would differ.
 */
#ifndef KORV_PI_FOCUS_H
#define KORV_PI_FOCUS_H

#include <cstdint>

#include "korv/pi/platform.h"

#include "fieldcursor.h"
#include "focusmarks.h"

struct SCREEN_REC;
struct FIELD_REC;
struct PI_ELEMENT;

/* Mouse cursor shapes. */
enum { CURSOR_NORMAL = 0, CURSOR_BUSY = 1, CURSOR_BUSY_UNTIL_INPUT = 2 };


int sm_pi_cursor_shape(int shape);
void sm_pi_cursor_busy_end();
int sm_pi_caret_visibility_request(int on);
int sm_pi_caret_mode_request(int mode);
void sm_pi_change_notify(int code, void *data);
void sm_pi_focus_sync();
void sm_pi_focus_send(SCREEN_REC *screen);
/* The window is to bring the cursor into view at the next flush. */
void pi_follow_cursor_arm();
/* The end of a flush: the screen to activate, then caret and focus. */
void pi_flush_focus();

/* Texts of occurrences first .. first + count - 1 (from 1) that the window
   shows and that are not blank, sent again (rows the platform inserted). */
void sm_pi_element_refill_range(PI_ELEMENT *element, int first, int count);

#endif
