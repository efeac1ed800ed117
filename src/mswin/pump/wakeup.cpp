/*
 * wakeup.cpp - operation 257: the wake-up timer. A Windows timer runs at
 * most a minute at a time, so a longer time runs in steps of a minute and
 * a last step of what remains; when the whole time is up the waiting
 * message pump is woken and the timer stops.
 */
#include "mwstate.h"
#include "pump.h"

namespace {

enum { MS_PER_TENTH = 100, STEP_MAX = 60000, REFUSED = -7, NEGATIVE = -2 };

void CALLBACK wakeup_step(HWND, UINT, UINT_PTR id, DWORD)
{
    MW_TIMER &t = mw_state().timer;
    if (t.remainder > 0) {
        t.step = t.remainder >= STEP_MAX ? static_cast<uint32_t>(STEP_MAX) : static_cast<uint32_t>(t.remainder);
        t.remainder -= t.step;
        t.id = SetTimer(nullptr, id, t.step, wakeup_step);
        return;
    }
    KillTimer(nullptr, id);
    t.id = 0;
    t.step = 0;
    /* A blocked pump step waits for a message other than the timer's. */
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

} // namespace

extern "C" {

int sm_mw_wakeup_timer(int tenths)
{
    MW_TIMER &t = mw_state().timer;
    if (tenths < 0)
        return NEGATIVE;
    if (tenths == 0) {
        if (t.id)
            KillTimer(nullptr, t.id);
        t = MW_TIMER{};
        return 0;
    }
    /* A running timer keeps its own time. */
    if (t.id)
        return REFUSED;
    uint64_t total = static_cast<uint64_t>(tenths) * MS_PER_TENTH;
    t.step = total > STEP_MAX ? static_cast<uint32_t>(STEP_MAX) : static_cast<uint32_t>(total);
    t.remainder = total - t.step;
    t.procedure = wakeup_step;
    t.id = SetTimer(nullptr, 0, t.step, wakeup_step);
    return t.id ? 0 : REFUSED;
}

int sm_mw_timer_running(void) { return mw_state().timer.id ? -1 : 0; }

} // extern "C"
