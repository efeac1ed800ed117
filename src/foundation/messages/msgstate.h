/*
 * msgstate.h - process-wide state of the message display, the error output
 * hook, and the text layout shared by the error output and the message
 * windows.
 */
#ifndef KORV_MSGSTATE_H
#define KORV_MSGSTATE_H

#include "korv/wsrequests.h"
#include <string>
#include <vector>

#include "korv/foundation/msgcells.h"

using err_print_hook_fn = int (*)(const char *text, int line_end);

struct MessageState {
    int busy = 0;            /* MSG_BUSY, MSG_WINDOW_BUILT */
    char *label = nullptr;   /* null: the text of SM_ERROR */
    int last_line = 0, last_column = 0;
    err_print_hook_fn err_hook = nullptr;
};
MessageState &message_state();

/* Test support: idle, default label, no hook; the cells are kept. */
void message_state_reset();

err_print_hook_fn err_print_hook_set(err_print_hook_fn fn);
/* Replaces the label of quiet messages (null: back to SM_ERROR's text). */
void message_label_set(const char *label);
const char *message_label();

void message_show(const char *text, int quiet, int msgno);
int message_window_show(const char *label, const char *text, int line, int column, int kind,
                        const char *window_kind);
int message_needs_window(const char **text, int start, int width, int attribute, int *line, int *column,
                         int timed_or_keyuse);
/* The text of a button label (at most 27 characters, '&' dropped) and the
 * position of its mnemonic (-1: none); false when the message has no text. */
bool message_button_label_text(int msgno, char *out, int *mnemonic);

/* One laid-out line: its text and whether a line break ended it. */
struct MSG_LINE {
    std::string text;
    bool broken = false;
};
/* Lays a message text out in lines of at most width columns: "%N" breaks
 * a line, "%A" attribute escapes are dropped, "%K" key names are shown as
 * written; lines break after the last blank that fits, else at the width.
 * The first line has first_width columns. */
std::vector<MSG_LINE> message_layout(const char *text, int width, int first_width);

/* Keys, options, messages and requests of the message display. */
enum { KEY_ABORT = 4097, KEY_EXIT = 259, KEY_XMIT = 260, KEY_CLWIN = 256, KEY_MOUSE = 294, KEY_NONE = 32766 };
enum { KEYOPT_ROUTING = 0 }; /* sm_keyoption's routing option */
enum { ER_ACK_KEY = 14, ER_KEYUSE = 15, ER_SP_WIND = 16, EMSGATT = 17, QUIETATT = 18, MESSAGE_WINDOW = 77 };
enum {
    SM_SP1_MSG = 32788,
    SM_SP2_MSG = 32789,
    SM_MB_OKLABEL_MSG = 33035,
    SM_MB_YESLABEL_MSG = 33037,
    SM_MB_NOLABEL_MSG = 33038,
    SM_MESSAGE_TITLE_MSG = 33148,
};
enum { SLOT_OUTPUT = 3, SLOT_MESSAGE = 12 };
enum { SCREEN_KEEP_ZOOM = 0x800 };
enum { MSG_BUSY = 1, MSG_WINDOW_BUILT = 0x10 };
enum { ERR_WRAP = 72 };

/* The pair a message function gets. */
struct MSG_PAIR {
    const char *text;
    int quiet;
};


#endif
