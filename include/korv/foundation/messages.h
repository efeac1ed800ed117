/*
 * messages.h - message classes, the override texts, the cache of texts read
 * from kept-open classes, and the characters derived from particular
 * messages.
 */
#ifndef KORV_MESSAGES_INTERNAL_H
#define KORV_MESSAGES_INTERNAL_H

#include "korv/messages.h"

struct QFILE;

/* Reader results. */
enum { MSG_NOT_IN_FILE = -3, MSG_NOT_MSGFILE = -4, MSG_DAMAGED = -5, MSG_NOMEM = -6, MSG_VERSION = -7, MSG_BAD_MODE = -8 };
/* sm_msgread flags and modes. */
enum { MSG_SKIP_LOADED = 16, MSG_KEEP_OPEN = 32 };
enum { MSG_MODE_DELETE, MSG_MODE_DEFAULT, MSG_MODE_ENVIRON, MSG_MODE_FILENAME, MSG_MODE_MEMORY, MSG_MODE_STDIO };
enum { MSG_MEMORY_SIZE = 65520, MSG_CACHE_SLOTS = 5 };
enum { XA_MESSAGE_TEXT = 36 };
enum {
    SM_ERROR_MSG = 32787,
    SM_YES_MSG = 32838,
    SM_NO_MSG = 32839,
    SM_NULLEDIT_MSG = 32910,
    SM_RP_NULL_MSG = 32911,
    SM_DECIMAL_MSG = 32981,
};

/* Request record of XA_MESSAGE_TEXT: the hook may put a text in place. */
struct XA_MSG_REQ {
    int number;
    const char *text;
};

int message_class_read(QFILE *stream, const char *code, int msg_class, int keep_open);
int message_class_read_stream(const char *code, int msg_class, int skip, QFILE *stream);

/* Derived values. */
int msg_yes_char();
int msg_yes_upper();
int msg_no_char();
int msg_no_upper();
int msg_decimal_char();
const char *msg_error_label();
const char *msg_null_edit(); /* flag character, then the SM_NULLEDIT text */

/* Puts a label on quiet messages for a while: answers the label in force
 * before (null for the default), which message_label_restore takes back. */
char *message_label_replace(const char *label);
void message_label_restore(char *previous);

/* Test support: unloads every class and forgets overrides and the cache. */
void messages_reset();

#endif
