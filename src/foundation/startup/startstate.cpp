/*
 * startstate.cpp - the start-up state record and the cells to the layers
 * above.
 */
#include "objpath.h"
#include "startstate.h"

StartupState &startup_state()
{
    static StartupState s;
    return s;
}

StartupCells &startup_cells()
{
    static StartupCells c;
    return c;
}

int start_flags() { return startup_state().flags; }
void start_flags_set(int bits) { startup_state().flags |= bits; }
int runtime_is_started() { return startup_state().started; }

const char *app_search_path()
{
    const char *p = object_search_state().app_path;
    return p ? p : "";
}

void startup_reset()
{
    startup_state() = StartupState{};
    startup_cells() = StartupCells{};
}
