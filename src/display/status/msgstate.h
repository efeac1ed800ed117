/*
 * msgstate.h - the message line's state: the persistent message, the
 * background status text, the wait and busy states, what the message
 * section shows now, and the layout source of status texts.
 */
#ifndef KORV_MSGSTATE_H
#define KORV_MSGSTATE_H

#include <string>
#include <vector>

#include "korv/display/dispcells.h"

#include "korv/display/layout.h"

struct StatusSource {
    LAYOUT_CTX ctx;   /* first: the source callback finds its text through it */
    std::string text; /* the text being laid out */
    size_t at;        /* next byte of it */
};

struct MsgState {
    bool has_message = false;  /* a persistent message is set */
    std::string message;       /* its text */
    int message_attr = 0;      /* its attribute */
    int message_counter = 0;   /* counts sm_d_msg_line */
    int message_screen = 0;    /* id of the screen current when it was set */
    int bk_attr = 0;           /* attribute of the background status text */
    int bk_counter = 0;        /* counts sm_setbkstat */
    int wait_state = 0;        /* -1 wait indicator, 0 off, 1 ready */
    int busy = 0;              /* set by sm_delay_cursor(1) and (2) */
    int wait_kept = 0;         /* set by sm_delay_cursor(4) */
    int wait_kept_saved = 0;   /* the wait state before it */
    int platform_wait = 0;     /* kept wait under a window system */
    int last_delay_state = 0;  /* answer of the next sm_delay_cursor */
    int last_kind = 0, last_serial = 0, last_id = 0; /* what the section shows */
    int force = 0;             /* re-send to a window system even if unchanged */
    int enabled = 1;           /* composition on */
    int borrow = 0;            /* a question or error owns the line (0x04: compose on) */
    int current_attr = 0;      /* attribute of section texts */
    StatusSource source{};     /* the status text being laid out */
    std::vector<STATUS_KEY_AREA> key_areas; /* key labels shown, descending columns */
};

MsgState &msg_state();
/* Test support: every layout dropped. */
void status_bar_reset();

#endif
