/*
 * workq.h - pending work: screens queued per kind of work, carried out by
 * the flush kind by kind before each key read.
 */
#ifndef KORV_PI_WORKQ_H
#define KORV_PI_WORKQ_H

#include <cstdint>

#include "korv/pi/access.h"
#include "workrecs.h"

struct PI_SCREEN;

static_assert(static_cast<int>(PI_WORK_GEOMETRY) == static_cast<int>(WK_GEOMETRY));

/* sm_pi_screen_queue_work (korv/pi/access.h): at most one item per
   screen and kind. */
/* The item of a screen and kind, queued or deferred; null when none. */
PI_WORK *pi_work_find(PI_SCREEN *screen, int kind);
/* Drops the item of a screen and kind (a queued hide or show). */
void pi_work_drop(PI_SCREEN *screen, int kind);
/* Every item of a screen removed and freed. */
void sm_pi_screen_drop_work(PI_SCREEN *screen);
/* Every item freed (state reset). */
void pi_work_free_all();

/* For the flush: the first item of a kind taken off its list (null when
   none), an item put aside, an item freed, and the items put aside put
   back in front of their kinds' lists. */
PI_WORK *pi_work_take(int kind);
void pi_work_defer(int kind, PI_WORK *item);
void pi_work_free(PI_WORK *item);
void pi_work_requeue_deferred();

#endif
