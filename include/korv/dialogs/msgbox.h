/*
 * msgbox.h - the message box and yes/no questions: the options word, the
 * button sets, the key options in force while a box holds the keyboard.
 */
#ifndef KORV_DIALOGS_MSGBOX_H
#define KORV_DIALOGS_MSGBOX_H

#include <cstdint>

#include "korv/msgboxreq.h"

extern "C" {
int sm_message_box(const char *text, const char *title, int options, const char *extra);
int sm_query_msg(const char *text);
}

enum {
    SM_MB_BUTTONMASK_BITS = 15,
    SM_MB_ICONMASK_BITS = 112,
    SM_MB_DEFMASK_BITS = 1792,
    SM_MB_MODALMASK_BITS = 4096,
    MSGBOX_KEYOPT_KEYS = 11,
    QUERY_YES = 121,
    QUERY_NO = 110,
};
#define MSGBOX_SCREEN "qmmsgbox"
/* The attribute of a question on the message line and of the box's text. */
enum { DIALOG_NORMAL_ATTR = 7 };

/* The options word taken apart, with the buttons of its set. */
struct MsgBoxSpec {
    int set;              /* button set 0-14 */
    int ids[5];           /* button ids by position */
    int count;            /* buttons used */
    int default_position; /* 0-4 */
    int icon;             /* icon bits */
    int modal;            /* system modal */
};

MsgBoxSpec msgbox_spec(int options);
/* The label of a button id (its message, else the built-in label). */
const char *msgbox_label(int id);
/* A key's answer while a box waits: the button id, 0 to ignore the key,
   -1 to ring the bell and go on waiting. */
int msgbox_key_answer(const MsgBoxSpec &box, int key);
void msgbox_keyopt_set();
void msgbox_keyopt_restore();
/* A key's answer while a question waits: QUERY_YES, QUERY_NO or 0. */
int query_key_answer(int key);

#endif
