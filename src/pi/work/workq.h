/*
 * workq.h - pending work: screens queued per kind of work, carried out by
 * sm_pi_flush kind by kind before each key read.
 */
#ifndef KORV_PI_WORKQ_H
#define KORV_PI_WORKQ_H

#include <cstdint>

#include "workrecs.h"

struct PI_SCREEN;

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
