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

/* A field's link to another program's item, kept in its Windows record. */
struct DDE_LINK_SPEC {
    char *service;
    char *topic;
    char *item;
    int mode; /* DDE_COLD, DDE_WARM, DDE_HOT */
};
enum { DDE_COLD = 0, DDE_WARM = 1, DDE_HOT = 2 };

/* One linked field in a conversation list. */
struct DDE_LINK {
    HSZ item;
    const char *field;      /* the widget's name, not copied */
    SCREEN_REC *screen;
    DDE_LINK_SPEC *spec;
    DDE_LINK *next;
};

/* One client conversation list per service and topic. */
struct DDE_CONV {
    HCONVLIST list;         /* null after a failed connect */
    HSZ service;
    HSZ topic;
    DDE_LINK *links;        /* newest first */
    DDE_CONV *next;
};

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
    int cold_pending;          /* a cold link waits for its data */
    int last_mode;             /* the link mode last chosen: decides how advise notices go */
};

/* The record kept in the Windows layer's state; null before start-up. */
DDE_STATE *dde_state();
/* A string handle's text (empty when there is none). */
char *dde_string(HSZ handle, char *buffer, int size);
/* Compared without regard to case. */
bool dde_same(const char *a, const char *b);

/* Conversation lists of our own: Wine's DDEML answers its connect-list
   operation with a constant and lists no server. A list holds the one
   conversation its connect opened. */
HCONVLIST dde_list_connect(HSZ service, HSZ topic, HCONVLIST reuse);
HCONV dde_list_next(HCONVLIST list, HCONV previous);
void dde_list_disconnect(HCONVLIST list);

struct PI_ELEMENT;
struct TEXT_SELECTION;
extern "C" {
DDE_CONV *sm_dde_conv_find(HSZ service, HSZ topic, CONVINFO *info);
void sm_dde_conv_close(DDE_CONV *conv);
/* Opens or reopens a field's link: the conversation list, or null. */
HCONVLIST sm_dde_link_connect(DDE_LINK_SPEC *spec, const char *field, SCREEN_REC *screen);
HCONVLIST sm_dde_link_from_settings(DDE_LINK_SPEC *spec, const char *field, SCREEN_REC *screen);
void sm_dde_link_remove(PI_ELEMENT *element, int field_number, SCREEN_REC *screen);
HDDEDATA sm_dde_advise_data(UINT type, HSZ topic, HSZ item, HCONV conversation, HDDEDATA data, ULONG_PTR data1);
/* 0, or -15 when the clipboard holds no usable link or it cannot connect. */
int sm_dde_paste_link(SCREEN_REC *screen, const char *field, TEXT_SELECTION *transfer, int mode);
void sm_dde_warm_notice(const char *screen, const char *field);
}

extern "C" HDDEDATA CALLBACK sm_dde_callback(UINT type, UINT format, HCONV conversation, HSZ string1, HSZ string2,
                                             HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

#endif
