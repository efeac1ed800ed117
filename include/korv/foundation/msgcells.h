/*
 * msgcells.h - the message display above the executive, as the foundation
 * sees it: one cell its eight message calls forward to, filled at start-up,
 * and the pieces of the foundation that display shares (the state of the
 * message being shown, the display options at the head of a text, the
 * message function, the layout and the error output). Before the cell is
 * filled a message goes to the message function or the error output.
 */
#ifndef KORV_MSGCELLS_H
#define KORV_MSGCELLS_H

#include <string>
#include <vector>

/* How a message is shown: quietly (labelled), and whether the current
   screen's keep-zoom flag is lifted around it (the reset forms). */
enum { MESSAGE_QUIET = 1, MESSAGE_RESET = 2 };

struct MessageCells {
    /* Shows text (null: the text of msgno); msgno -1 for a given text. */
    void (*message_show)(const char *text, int msgno, int how) = nullptr;
};
MessageCells &message_cells();

struct MessageState {
    int busy = 0;          /* MSG_BUSY, MSG_WINDOW_BUILT */
    char *label = nullptr; /* null: the text of SM_ERROR */
    int last_line = 0, last_column = 0;
    int (*err_hook)(const char *text, int line_end) = nullptr;
};
MessageState &message_state();
enum { MSG_BUSY = 1, MSG_WINDOW_BUILT = 0x10 };

/* The display options at the head of a text: %B bell, %Md/%Mu key use,
   %Mt timed (tenths of seconds), %T window kind. */
struct MSG_OPTIONS {
    bool bell = false;
    int key_use = -1; /* -1: the option ER_KEYUSE */
    bool timed = false;
    int wait = 10;
    std::string window_kind;
    const char *text = nullptr; /* the text after them */
};
MSG_OPTIONS message_options_read(const char *text);

/* The text a message call shows (the given one, else the text of msgno),
   copied because callers pass scratch buffers, and its options read; the
   options point into the copy, so the record stays where it was filled. */
struct MessageText {
    std::string own;
    MSG_OPTIONS options;
    bool given = false;
    MessageText() = default;
    MessageText(const MessageText &) = delete;
    MessageText &operator=(const MessageText &) = delete;
};
/* False when there is nothing to show or a message is being shown. */
bool message_text_take(const char *text, int msgno, MessageText &m);

/* The label of quiet messages. */
const char *message_label();
/* Calls the installed message function; non-zero: it showed the message.
   number is -1 for a given text. */
int message_function_call(const char *text, int quiet, int number);
/* The error output, 72 columns a line: the way without a display. */
void message_print(const char *label, const char *text);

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

#endif
