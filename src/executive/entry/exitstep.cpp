/*
 * exitstep.cpp - field exit and group exit with the entered level left
 * behind them.
 */
#include "exitstep.h"

#include "entryexit.h"
#include "inputstate.h"
#include "korv/model/modelstate.h"

namespace {
// Runs the exit processing of the entered field or group, then clears that level in the screen's
// entered position. Each step notes the level first and clears it only when the result is not
// negative and the same screen and level are still entered, because the processing may itself move
// on.
SCREEN_REC *current() { return model().current_screen; }
} // namespace

int field_exit_step(int context, int validate)
{
    SCREEN_REC *s = current();
    if (!s)
        return -1;
    CURSOR_POS before = screen_entered(s);
    if (!before.field)
        return 0;
    input_state().exit_context = context;
    int r = field_exit_run(context, validate);
    if (r >= 0 && current() == s && screen_entered(s).field == before.field &&
        screen_entered(s).occurrence == before.occurrence) {
        // Read again, not taken from before, so a group changed by the processing is kept.
        CURSOR_POS after = screen_entered(s);
        after.field = after.occurrence = 0;
        screen_entered_set(s, after);
    }
    return r;
}

int group_exit_step(int context, int validate)
{
    SCREEN_REC *s = current();
    if (!s || !screen_entered(s).group)
        return 0;
    int group = screen_entered(s).group;
    int r = group_exit_validated(context, validate);
    if (r >= 0 && current() == s && screen_entered(s).group == group) {
        CURSOR_POS after = screen_entered(s);
        after.group = 0;
        screen_entered_set(s, after);
    }
    return r;
}
