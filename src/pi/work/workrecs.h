/*
 * workrecs.h - the records of pending work: one item per screen and kind
 * of work, the lists of each kind, and the changes of cursor and caret
 * gathered until the next flush.
 */
#ifndef KORV_PI_WORKRECS_H
#define KORV_PI_WORKRECS_H

#include <cstdint>

struct PI_SCREEN;

/* Kinds of work, in flush order. */
enum {
    WK_HIDE = 0,
    WK_SYNC = 1,
    WK_BUILD = 2,
    WK_MENU = 3,
    WK_STATUS = 4,
    WK_NOTHING = 5,
    WK_GEOMETRY = 6,
    WK_SHRINK = 7,
    WK_SHOW = 8,
    WK_CLOSE = 9,
    WORK_KINDS = 10,
};

struct PI_WORK {
    PI_SCREEN *screen;  /* null: no screen */
    int32_t screen_id;  /* the screen's id at queueing time */
    void *data;         /* owned by the item */
    PI_WORK *previous;
    PI_WORK *next;
};

/* The data of a kind-7 item: what to call with its screen. */
struct PI_WORK_CALL {
    void (*run)(PI_SCREEN *screen);
};

struct PI_WORK_LIST {
    PI_WORK *head = nullptr;
    PI_WORK *tail = nullptr;
};

/* Cursor and caret changes gathered until the next flush. */
struct PI_CURSOR_PENDING {
    int32_t line = 0, column = 0; /* of the last cursor-move request */
    int32_t field_no = -1;        /* field recorded with it; -1 none */
    int32_t cursor_column = -1;   /* its cursor column with the shift; -1 none */
    int32_t flags = 0;            /* PC_ bits (focus.h) */
    bool follow_cursor = false;   /* the viewport should bring the cursor into view */
};

struct PI_WORKQ {
    PI_WORK_LIST lists[WORK_KINDS];
    PI_WORK_LIST deferred[WORK_KINDS]; /* put aside during a flush, run first by the next */
    int depth = 0;                     /* flushes under way (a flush re-enters through pumps) */
    int suspended = 0;                 /* US_ bits of the field updates */
    PI_CURSOR_PENDING cursor;
};

#endif
