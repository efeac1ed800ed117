/*
 * msgboxreq.h - the record of window-system request 1536: a message the
 * platform layer shows, from the message routine's window (kind 0) or
 * from sm_message_box (kind 1). 32-bit words and pointers in this order,
 * 116 bytes on the 32-bit system the layout comes from; every field a
 * sender does not use is zero.
 */
#ifndef KORV_MSGBOXREQ_H
#define KORV_MSGBOXREQ_H

#include <cstdint>

enum { MSGBOX_KIND_MESSAGE = 0, MSGBOX_KIND_BOX = 1, MSGBOX_BUTTONS = 5 };

struct MSGBOX_BUTTON {
    int32_t present;       /* 1; 0 for an empty slot, after which none is used */
    int32_t key;           /* the button's id plus 48 */
    int32_t mnemonic;      /* one past the first "&" of the label, 0 without */
    const char *label;     /* the sender's copy for the time of the request */
};
struct MSGBOX_REQUEST {
    int32_t kind;           /* MSGBOX_KIND_MESSAGE or MSGBOX_KIND_BOX */
    int32_t kind_char;      /* a message's window-kind character; 0 for a box */
    const char *title;      /* null when there is none */
    const char *text;       /* the wrapped text, the sender's for the time of the request */
    const char *extra;      /* sm_message_box's fourth argument */
    int32_t options;        /* the options word of a box */
    int32_t default_position; /* 0-4 */
    int32_t modal;          /* 0 or 1 */
    int32_t icon;           /* the options' icon bits */
    MSGBOX_BUTTON buttons[MSGBOX_BUTTONS];
};

#endif
