/*
 * focusmarks.cpp - marks in the focus state that the next flush reads.
 */
#include "focusmarks.h"

#include "pistate.h"

namespace {

PI_FOCUS &focus() { return pi_state().focus; }
PI_CURSOR_PENDING &pending() { return pi_state().work.cursor; }

} // namespace

void sm_pi_focus_sync_needed()
{
    focus().screen_id = 0;
    pending().flags |= PC_RESEND;
}

void sm_pi_set_selection_pending(int on)
{
    PI_FOCUS &f = focus();
    f.flags = on ? f.flags | FF_SELECTION_PENDING : f.flags & ~FF_SELECTION_PENDING;
}

int sm_pi_selection_pending() { return (focus().flags & FF_SELECTION_PENDING) ? 1 : 0; }
