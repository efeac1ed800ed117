/*
 * keytimers.h - what runs while key input waits: the timeout hook, the
 * timer functions of installed list 21 and the field timers. All times are
 * tenths of a second.
 */
#ifndef KORV_KEYTIMERS_H
#define KORV_KEYTIMERS_H

#include <vector>

#include "korv/foundation/installed.h"

struct WIDGET_REC;
struct SCREEN_REC;

/* States of the timeout hook and the timer functions. */
enum { TIMER_ARMED = 0, TIMER_RUNNING = 1, TIMER_STOPPED = -1 };
/* Units of a timer function's interval, by the first letter of its name. */
enum { UNIT_SECOND = 10, UNIT_MINUTE = 600 };
/* Arguments of a timer-function call. */
enum { TIMER_FIRED_NOW = 0, TIMER_CALLED_AGAIN = 1 };
/* Answer that stops a timer function or the timeout hook. */
enum { TIMER_STOP = -1 };

struct TIMER_FUNCTION {
    const FNC_ENTRY *row; /* the installed row */
    int interval;         /* tenths of a second */
    int remaining;        /* of the current wait */
    int state;            /* TIMER_ARMED, TIMER_RUNNING or TIMER_STOPPED */
    bool fired;           /* fired in this wait */
};

struct FIELD_TIMER {
    SCREEN_REC *screen; /* owning screen */
    WIDGET_REC *widget; /* the element's widget */
    int element;        /* element index within the widget */
    int interval;       /* tenths of a second */
    int remaining;      /* of the current wait */
};

struct WaitState {
    std::vector<TIMER_FUNCTION> timers;    /* from installed list 21 */
    int timeout_remaining = 0;              /* of the timeout hook */
    int timeout_state = TIMER_STOPPED;      /* of the timeout hook */
    std::vector<FIELD_TIMER> field_timers;  /* newest first */
    int cursor_line = -1;                   /* last position placed */
    int cursor_column = -1;
};

WaitState &wait_state();
void wait_state_reset();

/* Arms what runs during a wait, each from its full interval. */
void timeouts_start();
/* The shortest time to the next due timeout, at most limit (-1 none). */
int timeouts_slice(int limit);
/* Runs what fell due in a slice; key_ready: a key source is ready. */
void timeouts_process(int slice, bool key_ready);

#endif
