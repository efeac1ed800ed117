/*
 * focusmarks.h - the flag words of the focus state and of the pending
 * cursor record, and the marks the selection commands leave for the next
 * focus send.
 */
#ifndef KORV_PI_FOCUSMARKS_H
#define KORV_PI_FOCUSMARKS_H

#include "korv/pi/access.h"

/* Bits of the focus state's flag word. */
enum {
    FF_CARET_SHOWN = 1,
    FF_CARET_MODE = 2,
    FF_SHAPE_SHIFT = 2,
    FF_SHAPE_MASK = 0xC,
    FF_SELECTION_PENDING = 16,
    FF_FORGOTTEN = 64,
};
/* Bits of the pending cursor record's flag word. */
enum {
    PC_VISIBILITY_WAITING = 0x1,
    PC_VISIBLE = 0x2,
    PC_MODE_WAITING = 0x4,
    PC_MODE = 0x8,
    PC_RESEND = 0x10,
    PC_MOVED = 0x20,
    PC_SCREENS = 0x40,
};

#endif
