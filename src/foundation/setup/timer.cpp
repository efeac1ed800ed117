/*
 * timer.cpp - the timer list: timers in a slot pool, linked in a due list
 * ordered by remaining time. Tick arithmetic is unsigned so it survives the
 * counter's wrap.
 */
#include "korv/foundation/timer.h"

#include "korv/foundation/osfile.h"
#include "slotpool.h"

// Keeps repeating timers in a doubly linked list sorted by remaining ticks and calls those that
// have run out. timer_add arms a pool record and inserts it, timer_next_due tells how long the
// head has left, and timer_dispatch rearms, moves and calls what is due. A remaining value holds
// only as of its own updated tick, so records are brought up to the present before they are
// compared. The pool and the list head belong together and must be replaced together.
struct TIMER_REC {
    uint32_t interval;
    void *argument;
    timer_fn function;
    int handle;
    uint32_t created;
    uint32_t armed;
    uint32_t remaining;
    uint32_t updated;
    TIMER_REC *next;
    TIMER_REC *prev;
};

namespace {
constexpr int TIMERS_PER_BLOCK = 5;
constexpr double TIMER_SHRINK = 0.8;

struct TimerState {
    SLOT_POOL *pool = nullptr;
    TIMER_REC *first = nullptr;
    TimerCells cells;
};

TimerState &state()
{
    static TimerState s;
    return s;
}

uint32_t now()
{
    uint32_t (*tick)() = state().cells.tick;
    return tick ? tick() : tick_count();
}

void update(TIMER_REC *t, uint32_t tick)
{
    // From tick 0xFFFFFFF0 to 0x10 the difference is 32, so 100 remaining becomes 68. An overdue
    // timer stops at 0 instead of wrapping to a huge value.
    uint32_t elapsed = tick - t->updated;
    t->remaining = elapsed >= t->remaining ? 0 : t->remaining - elapsed;
    t->updated = tick;
}

void arm(TIMER_REC *t, uint32_t tick)
{
    t->remaining = t->interval;
    t->armed = t->updated = tick;
}

void unlink(TIMER_REC *t)
{
    TimerState &s = state();
    if (t->prev)
        t->prev->next = t->next;
    else if (s.first == t)
        s.first = t->next;
    if (t->next)
        t->next->prev = t->prev;
    t->next = t->prev = nullptr;
}

/* Inserts t after the elements from `from` on (null: the head) whose
 * remaining time is not larger; equal times keep their order. */
void insert(TIMER_REC *t, TIMER_REC *from)
{
    TimerState &s = state();
    uint32_t tick = now();
    update(t, tick);
    TIMER_REC *before = from;
    TIMER_REC *cur = from ? from->next : s.first;
    if (from) {
        /* The element we start from must not sort after t either. */
        update(from, tick);
        if (from->remaining > t->remaining) {
            before = nullptr;
            cur = s.first;
        }
    }
    while (cur) {
        update(cur, tick);
        if (cur->remaining > t->remaining)
            break;
        before = cur;
        cur = cur->next;
    }
    t->prev = before;
    t->next = cur;
    if (before)
        before->next = t;
    else
        s.first = t;
    if (cur)
        cur->prev = t;
}

TIMER_REC *timer_at(int handle)
{
    SLOT_POOL *pool = state().pool;
    return pool ? static_cast<TIMER_REC *>(pool_get(pool, handle)) : nullptr;
}
} // namespace

TimerCells &timer_cells() { return state().cells; }

int timer_add(uint32_t interval, void *argument, timer_fn fn)
{
    TimerState &s = state();
    if (!s.pool) {
        s.pool = pool_create(TIMERS_PER_BLOCK, sizeof(TIMER_REC), TIMER_SHRINK);
        if (!s.pool)
            return -1;
    }
    if (!fn)
        return -1;
    int slot = -1;
    auto *t = static_cast<TIMER_REC *>(pool_alloc(s.pool, nullptr, &slot));
    if (!t)
        return -1;
    uint32_t tick = now();
    *t = TIMER_REC{interval, argument, fn, slot, tick, 0, 0, 0, nullptr, nullptr};
    arm(t, tick);
    insert(t, nullptr);
    return slot;
}

int timer_remove(int handle)
{
    TIMER_REC *t = timer_at(handle);
    if (!t)
        return -1;
    // The links are needed to close the gap, so this comes before the slot goes back to the pool.
    unlink(t);
    pool_free(state().pool, handle);
    return 0;
}

int timer_next_due(uint32_t *remaining)
{
    TimerState &s = state();
    if (!s.pool || !s.first)
        return -1;
    if (int (*inquire)(int) = s.cells.inquire) {
        if (inquire(I_INHELP) || inquire(I_INZOOM) || inquire(I_INERROR))
            return -1;
    }
    // Time passes equally for all records, so the order holds and updating the head alone is
    // enough.
    update(s.first, now());
    if (remaining)
        *remaining = s.first->remaining;
    return 0;
}

void timer_dispatch()
{
    TimerState &s = state();
    if (!s.pool)
        return;
    // t stays fixed for the whole pass and bounds it: with t at 1000, a timer armed at 1000 or
    // later is passed over, so a zero interval cannot keep the loop running.
    uint32_t t = now();
    for (;;) {
        TIMER_REC *due = s.first;
        /* Timers armed during this dispatch wait for the next one. */
        while (due && static_cast<int32_t>(t - due->armed) <= 0)
            due = due->next;
        if (!due)
            return;
        update(due, now());
        // The list is sorted, so once this record has time left, those after it do too.
        if (due->remaining != 0)
            return;
        TIMER_REC *prev = due->prev;
        // Rearming and moving come before the call, so the list is in order if the function adds,
        // removes or queries timers.
        arm(due, now());
        unlink(due);
        insert(due, prev);
        // The function may remove its own timer, so due must not be used after the call; these
        // copies identify it instead.
        int handle = due->handle;
        uint32_t created = due->created;
        due->function(handle, due->argument);
        TIMER_REC *still = timer_at(handle);
        if (still && still->created == created) {
            prev = still->prev;
            // The interval counts again from the function's return: with interval 50, a call
            // ending at tick 1030 is next due at 1080.
            arm(still, now());
            unlink(still);
            insert(still, prev);
        }
    }
}

void timer_reset()
{
    TimerState &s = state();
    pool_destroy(s.pool);
    s.pool = nullptr;
    // The records lived in the pool, so the old head would dangle.
    s.first = nullptr;
}

void timer_state_save(TIMER_SAVE *record)
{
    TimerState &s = state();
    // Only the two pointers are saved; the timers stay in the pool, and the cells are not part of
    // the record.
    record->pool = s.pool;
    record->first = s.first;
}

void timer_state_restore(const TIMER_SAVE *record)
{
    TimerState &s = state();
    // The pool in place is replaced, not destroyed. A null record leaves no timers.
    s.pool = record ? record->pool : nullptr;
    s.first = record ? record->first : nullptr;
}
