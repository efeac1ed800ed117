/*
 * workq.h - pending work: screens queued per kind of work, carried out by
 * sm_pi_flush kind by kind before each key read.
 */
#ifndef KORV_PI_WORKQ_H
#define KORV_PI_WORKQ_H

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

struct PI_WORK_LIST {
    PI_WORK *head = nullptr;
    PI_WORK *tail = nullptr;
};

struct PI_WORKQ {
    PI_WORK_LIST lists[WORK_KINDS];
    PI_WORK_LIST deferred[WORK_KINDS]; /* put aside during a flush, run first by the next */
    int depth = 0;                     /* flushes under way (a flush re-enters through pumps) */
    int suspended = 0;                 /* US_ bits of the field updates */
};

/* 0, or -1 out of memory. At most one item per screen and kind. */
int sm_pi_screen_queue_work(PI_SCREEN *screen, int kind);
/* The item of a screen and kind, queued or deferred; null when none. */
PI_WORK *pi_work_find(PI_SCREEN *screen, int kind);
/* Drops the item of a screen and kind (a queued hide or show). */
void pi_work_drop(PI_SCREEN *screen, int kind);
/* Every item of a screen removed and freed. */
void sm_pi_screen_drop_work(PI_SCREEN *screen);
/* Every item freed (state reset). */
void pi_work_free_all();
void sm_pi_flush();

#endif
