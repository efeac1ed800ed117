/*
 * cfgmgt.h - the protocol of a configuration-management hook: the function
 * an application installs in list 26 is called with an operation code and
 * the address of a CM_REQUEST.
 */
#ifndef KORV_CFGMGT_H
#define KORV_CFGMGT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Operation codes. */
enum {
    CM_OP_CHECKIN = 1,
    CM_OP_CHECKOUT = 2,
    CM_OP_RELEASE = 3,
    CM_OP_GET = 4,
    CM_OP_STATUS = 6,
    CM_OP_PRE_CHECKIN = 7,
    CM_OP_PRE_CHECKOUT = 8,
    CM_OP_POINTER = 9,
    CM_OP_TEXT = 10,
    CM_OP_VALIDATE = 11
};

/* The request; words that an operation does not use are 0. */
typedef struct CM_REQUEST {
    intptr_t context;     /* the batch's option */
    intptr_t batch_index; /* place of the member in the batch */
    const char *arguments;
    const char *library; /* empty for CM_OP_VALIDATE */
    const char *member;
    char *arg[4];     /* the operation's arguments */
    char *message;    /* 256 bytes: a message for the user */
    char *title;      /* 100 bytes: its title */
    int *box_options; /* message-box options for that message */
    short precheck;   /* 1 for operations 7 and 8 */
    int library_number;
    intptr_t unused;
} CM_REQUEST;

typedef int (*cm_hook_t)(int operation, CM_REQUEST *request);

#ifdef __cplusplus
}
#endif

#endif
