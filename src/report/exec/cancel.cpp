/*
 * cancel.cpp - the keys a user types while a run writes output: served in
 * a short loop so that closing the status window or the viewer cancels
 * the run.
 */
#include <algorithm>

#include "korv/display.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/qpl/qplcallsvc.h"
#include "rwdef.h"
#include "rwexec.h"
#include "runtext.h"

namespace {

enum { TIMER_STOPS = -1, KEEP_WAITING = 0, INTERVAL_BYTE = 0xFF };

struct CancelState {
    int32_t first_new_screen_id = 0; /* at the check's start: a later id means a screen opened */
    int qpl_depth = 0;               /* QPL calls running at the check's start */
};
CancelState &cancel_state()
{
    static CancelState s;
    return s;
}

/* Ends the loop once the keys have stopped coming, unless the user is
   inside something a key opened or a procedure a key started. Procedures
   that were running when the check began (the one that started the run)
   do not count. */
int cancel_timer(int)
{
    const CancelState &s = cancel_state();
    if (model().next_screen_id != s.first_new_screen_id || qpl_call_depth() > s.qpl_depth || sm_keyhit(0))
        return KEEP_WAITING;
    sm_ungetkey(APP(20));
    return TIMER_STOPS;
}

char timer_name[] = "rw_cancel_timer";

} // namespace

void sm_rw_cancel_reset() { cancel_state() = CancelState{}; }

int sm_rw_check_cancel(int interval)
{
    if (!sm_rw_batch())
        sm_flush();
    if (!sm_keyhit(0))
        return 0;
    int old_exit = sm_keyoption(EXIT, KEY_XLATE, EXIT);
    int old_clwin = sm_keyoption(CLWIN, KEY_XLATE, CLWIN);
    INSTALL_SAVED saved;
    install_list_take(LIST_TIMER, &saved);
    interval = std::max(interval, 1);
    FNC_ENTRY row{};
    row.name = timer_name;
    row.func = reinterpret_cast<sm_func_t>(cancel_timer);
    row.interval = static_cast<unsigned char>(interval & INTERVAL_BYTE);
    row.arg_kinds = static_cast<unsigned char>(interval >> 8 & INTERVAL_BYTE);
    int count = 1;
    sm_install(LIST_TIMER, &row, &count);
    CancelState saved_state = cancel_state();
    cancel_state().first_new_screen_id = model().next_screen_id;
    cancel_state().qpl_depth = qpl_call_depth();

    int windows = sm_wcount();
    int key = 0;
    for (;;) {
        key = sm_input(IN_AUTO);
        const char *bound = ctrl_string_for_key(key);
        if (bound && *bound)
            ctrl_string_run(bound);
        else if (key == EXIT || key == CLWIN)
            sm_rw_screen_close(RW_OPEN_NO_EVENTS);
        else
            break;
        if (sm_wcount() < windows)
            break;
    }

    cancel_state() = saved_state;
    install_list_put_back(LIST_TIMER, &saved);
    sm_keyoption(CLWIN, KEY_XLATE, old_clwin);
    sm_keyoption(EXIT, KEY_XLATE, old_exit);
    return key;
}
