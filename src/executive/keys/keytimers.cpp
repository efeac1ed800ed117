/*
 * keytimers.cpp - the timeout hook, timer functions and field timers that
 * run while a key is awaited. A wait counts its time from its own start;
 * a call answering -1 stops that timer until the next wait.
 */
#include "keytimers.h"

#include <algorithm>

#include "keyhooks.h"
#include "keyinput.h"
#include "keystack.h"
#include "korv/executive/keys.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/timer.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"

namespace {

// Counts down the timeout hook, the timer functions and the field timers in tenths of a second
// while a key is awaited. A wait calls timeouts_start once and then loops: timeouts_slice says how
// long it may block, and timeouts_process subtracts that slice and runs what fell due. Keys
// answered by a hook go onto the push-back stack, where the waiting loop notices that the count
// has grown. All of this works on one shared WaitState, which a called hook may itself change, so
// entries are looked up again after a call.
enum { MS_PER_TENTH = 100 };

int timer_interval(const FNC_ENTRY &row)
{
    // arg_kinds supplies the bits from 8 up: interval 44 with arg_kinds 1 gives 44 + 256 = 300,
    // which becomes 3000 tenths when the name starts with 's'. A row with no name or another first
    // letter counts in tenths.
    int count = row.interval | (row.arg_kinds << 8);
    char unit = row.name ? row.name[0] : '\0';
    if (unit == 's')
        return count * UNIT_SECOND;
    if (unit == 'm')
        return count * UNIT_MINUTE;
    return count;
}

/* A timer's answer: -1 stops it, another non-zero value is a key. */
void timer_answer(int answer, int *state)
{
    if (answer == TIMER_STOP)
        *state = TIMER_STOPPED;
    else if (answer)
        key_stack_push(answer);
}

// A negative slice means no limit yet, so t replaces it: shorter(-1, 30) is 30, while shorter(20,
// 30) stays 20.
int shorter(int slice, int t) { return slice < 0 || t < slice ? t : slice; }

SCREEN_REC *screen_by_open_number(int open_number)
{
    for (SCREEN_REC *s = window_state().display_top; s; s = s->below)
        if (s->screen_id == open_number)
            return s;
    return nullptr;
}

} // namespace

WaitState &wait_state()
{
    static WaitState s;
    return s;
}

void wait_state_reset() { wait_state() = WaitState{}; }

void timer_functions_set()
{
    WaitState &w = wait_state();
    w.timers.clear();
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_TIMER, &count);
    // Rows without a function are left out. The others enter stopped, and the next timeouts_start
    // arms them.
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].func)
            w.timers.push_back(TIMER_FUNCTION{&rows[i], timer_interval(rows[i]), 0, TIMER_STOPPED, false});
}

void timeouts_start()
{
    WaitState &w = wait_state();
    if (const FNC_ENTRY *hook = key_hook(HOOK_TIMEOUT)) {
        // A hook that waits for a key itself comes back here while it is marked running. Leaving
        // that state alone keeps the inner wait from arming the hook and calling it inside its own
        // call.
        if (w.timeout_state != TIMER_RUNNING) {
            w.timeout_state = TIMER_ARMED;
            w.timeout_remaining = hook->interval;
        }
    } else {
        w.timeout_state = TIMER_STOPPED;
    }
    // While key_inxform answers non-zero the timer functions are stopped, but the timeout hook and
    // the field timers still count.
    bool inxform = key_inxform() != 0;
    for (TIMER_FUNCTION &t : w.timers) {
        if (inxform)
            t.state = TIMER_STOPPED;
        else if (t.state != TIMER_RUNNING) {
            t.state = TIMER_ARMED;
            t.remaining = t.interval;
        }
        t.fired = false;
    }
    // Each wait starts field timers afresh, so one runs out only if a single wait lasts its whole
    // interval.
    for (FIELD_TIMER &f : w.field_timers)
        f.remaining = f.interval;
}

int timeouts_slice(int limit)
{
    WaitState &w = wait_state();
    int slice = limit;
    // An overdue timer counts as 0, because a negative time would be read as no limit.
    if (w.timeout_state == TIMER_ARMED)
        slice = shorter(slice, std::max(w.timeout_remaining, 0));
    for (const TIMER_FUNCTION &t : w.timers)
        if (t.state == TIMER_ARMED)
            slice = shorter(slice, std::max(t.remaining, 0));
    for (const FIELD_TIMER &f : w.field_timers)
        slice = shorter(slice, std::max(f.remaining, 0));
    uint32_t ms = 0;
    if (timer_next_due(&ms) == 0) {
        /* Rounded up: a timer under 100 ms must not become a busy poll. */
        uint32_t tenths = (ms + MS_PER_TENTH - 1) / MS_PER_TENTH;
        // 250 ms gives (250 + 99) / 100 = 3 tenths; 0 ms gives 0, which is raised to 1.
        slice = shorter(slice, static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(tenths, 1), INT32_MAX)));
    }
    return slice;
}

void timeouts_process(int slice, bool key_ready)
{
    WaitState &w = wait_state();
    // A key has arrived: the timer functions that fired during this wait are called once more with
    // TIMER_CALLED_AGAIN, and no time is deducted.
    if (key_ready) {
        for (size_t i = 0; i < w.timers.size(); ++i) {
            TIMER_FUNCTION &t = w.timers[i];
            if (!t.fired)
                continue;
            int before = t.state;
            t.state = TIMER_RUNNING;
            int answer = key_hook_call(CALL_TIMER, t.row, TIMER_CALLED_AGAIN);
            w.timers[i].state = before;
            timer_answer(answer, &w.timers[i].state);
        }
        return;
    }
    if (w.timeout_state == TIMER_ARMED) {
        w.timeout_remaining -= slice;
        if (w.timeout_remaining <= 0) {
            const FNC_ENTRY *hook = key_hook(HOOK_TIMEOUT);
            w.timeout_state = TIMER_RUNNING;
            int answer = hook ? key_hook_call(HOOK_TIMEOUT, hook, 0) : 0;
            /* The hook may have been removed while it ran. */
            hook = key_hook(HOOK_TIMEOUT);
            w.timeout_state = hook ? TIMER_ARMED : TIMER_STOPPED;
            w.timeout_remaining = hook ? hook->interval : 0;
            // This must follow the re-arming above, since a TIMER_STOP answer has to overwrite the
            // armed state; the other way round the hook would start again.
            timer_answer(answer, &w.timeout_state);
        }
    }
    for (size_t i = 0; i < w.timers.size(); ++i) {
        TIMER_FUNCTION &t = w.timers[i];
        if (t.state != TIMER_ARMED)
            continue;
        t.remaining -= slice;
        if (t.remaining > 0)
            continue;
        t.state = TIMER_RUNNING;
        int answer = key_hook_call(CALL_TIMER, t.row, TIMER_FIRED_NOW);
        /* A call may have rebuilt the table. */
        if (i >= w.timers.size())
            break;
        // t may refer to moved storage after the call, so the entry is fetched again by its index.
        TIMER_FUNCTION &after = w.timers[i];
        after.fired = true;
        after.state = TIMER_ARMED;
        after.remaining = after.interval;
        timer_answer(answer, &after.state);
    }
    // timeouts_slice limited the slice by timer_next_due, so this call comes about when the next
    // of those timers is due.
    timer_dispatch();
    for (size_t i = 0; i < w.field_timers.size(); ++i) {
        FIELD_TIMER &f = w.field_timers[i];
        f.remaining -= slice;
        if (f.remaining > 0)
            continue;
        // Reloaded before the field is written, so the timer can run out again in the same wait
        // after another full interval.
        f.remaining = f.interval;
        WIDGET_REC *widget = f.widget;
        if (widget && f.element >= 0 && f.element < widget->elem_count)
            element_putfield(&widget->elements[f.element], "");
    }
}

void field_timer_set(int open_number, int field_number, int seconds)
{
    SCREEN_REC *screen = screen_by_open_number(open_number);
    if (!screen || field_number < 1 || field_number > screen->field_count || !screen->fields)
        return;
    FIELD_REC *element = screen->fields[field_number - 1];
    if (!element || !element->widget)
        return;
    WIDGET_REC *widget = element->widget;
    // The index comes from the distance between pointers, so element must lie in its widget's
    // elements array. field_timer_clear maps it back the same way.
    int index = static_cast<int>(element - widget->elements);
    int interval = seconds * UNIT_SECOND;
    WaitState &w = wait_state();
    // A second call for the same element changes its timer in place, which keeps one timer per
    // element.
    for (FIELD_TIMER &f : w.field_timers)
        if (f.widget == widget && f.element == index) {
            f.interval = f.remaining = interval;
            return;
        }
    w.field_timers.insert(w.field_timers.begin(), FIELD_TIMER{screen, widget, index, interval, interval});
}

int field_timer_seconds(const WIDGET_REC *widget, int element)
{
    for (const FIELD_TIMER &f : wait_state().field_timers)
        if (f.widget == widget && f.element == element)
            return f.interval / UNIT_SECOND;
    // -1 means no timer, which keeps it apart from a timer set to 0 seconds.
    return -1;
}

void field_timer_clear(int open_number, int field_number)
{
    WaitState &w = wait_state();
    SCREEN_REC *screen = screen_by_open_number(open_number);
    FIELD_REC *element = nullptr;
    if (screen && field_number >= 1 && field_number <= screen->field_count && screen->fields)
        element = screen->fields[field_number - 1];
    // Field number 0 leaves element null and clears all timers of the screen. Any other number
    // that finds no element must stop here, or it would clear them all too.
    if (!screen || (field_number && !element))
        return;
    std::erase_if(w.field_timers, [&](const FIELD_TIMER &f) {
        if (f.screen != screen)
            return false;
        return !element || (f.widget == element->widget && &f.widget->elements[f.element] == element);
    });
}
