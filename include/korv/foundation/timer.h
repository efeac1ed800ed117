/*
 * timer.h - millisecond timers that fire only while the engine waits for a
 * key. A handle is the timer's slot number in its pool.
 */
#ifndef KORV_TIMER_H
#define KORV_TIMER_H

#include <cstdint>

struct SLOT_POOL;
struct TIMER_REC;

using timer_fn = void (*)(int handle, void *argument);

/* Inquiry codes the list asks before it shortens a wait. */
enum { I_INHELP = 16387, I_INERROR = 16393, I_INZOOM = 16394 };

struct TimerCells {
    uint32_t (*tick)() = nullptr;        /* null: the system counter */
    int (*inquire)(int code) = nullptr;  /* sm_inquire; null: never busy */
};
TimerCells &timer_cells();

/* The pool and the first due timer, for a nested context. */
struct TIMER_SAVE {
    SLOT_POOL *pool;
    TIMER_REC *first;
};

int timer_add(uint32_t interval, void *argument, timer_fn fn);
int timer_remove(int handle);
int timer_next_due(uint32_t *remaining);
void timer_dispatch();
void timer_reset();
void timer_state_save(TIMER_SAVE *record);
void timer_state_restore(const TIMER_SAVE *record);

#endif
