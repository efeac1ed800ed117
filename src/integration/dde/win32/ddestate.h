/*
 * ddestate.h - DDE_STATE, the one state record of the DDE server and
 * client, its server conversations and the DDEML callback.
 */
#ifndef KORV_INTEGRATION_DDESTATE_H
#define KORV_INTEGRATION_DDESTATE_H

#include "korv/mswin/win.h"

#include <ddeml.h>

/* One item of a conversation with an advise link. */
struct DDE_ADVISE_ITEM {
    char *item;             /* field name, own copy */
    DDE_ADVISE_ITEM *next;
};

/* One conversation another program holds with this server. */
struct DDE_TOPIC_CONV {
    HCONV conversation;
    char *topic_text;       /* own copy, marks included */
    const char *topic;      /* into topic_text, past the marks */
    DDE_ADVISE_ITEM *items; /* advised items, newest first */
    DDE_TOPIC_CONV *next;
};

struct DDE_CONV;

struct DDE_STATE {
    DWORD instance;            /* DDEML instance; 0 while not started */
    PFNCALLBACK callback;      /* stored before the library starts; null: never started */
    HSZ service;               /* the application name */
    int code_page;             /* of every string handle */
    UINT xltable_format;       /* registered "XLTABLE" */
    UINT link_format;          /* registered "Link" */
    int server_off;            /* every connect refused */
    int client_off;            /* received data not stored */
    int client_link;           /* a client link is connecting: connects may not open screens */
    DDE_TOPIC_CONV *topics;    /* server conversations, newest first */
    DDE_CONV *client_lists;    /* client conversation lists, newest first */
    void (*warm_notice)(const char *screen, const char *field); /* null until a warm link reports */
};

/* The record kept in the Windows layer's state; null before start-up. */
DDE_STATE *dde_state();
/* A string handle's text (empty when there is none). */
char *dde_string(HSZ handle, char *buffer, int size);
/* Compared without regard to case. */
bool dde_same(const char *a, const char *b);

extern "C" HDDEDATA CALLBACK sm_dde_callback(UINT type, UINT format, HCONV conversation, HSZ string1, HSZ string2,
                                             HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

#endif
