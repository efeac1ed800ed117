/*
 * winstate.cpp - the window stack's state record and the small helpers its
 * files share over the cells of the layers above.
 */
#include "korv/model/winint.h"

#include "korv/foundation/fcells.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"
#include "korv/model/datacells.h"

WindowState &window_state()
{
    static WindowState state;
    return state;
}

void window_state_reset()
{
    WindowState &w = window_state();
    sm_ffree(w.open_name);
    sm_ffree(w.name_buffer);
    w = WindowState{};
}

int modal_word()
{
    auto modal = model().cells.modal_state;
    return modal ? modal() : 0;
}

void status_recompose()
{
    if (auto compose = model().cells.status_refresh)
        compose();
}

/* The transaction manager's one notification hook hears screens too; it
   works on the current screen, so no name goes with it. */
int screen_event_notify(int operation, int flags)
{
    auto notify = data_cells().data_change;
    return notify ? notify(operation, flags, 0, 0, nullptr) : 0;
}

int ws_send(int request, int value, void *data)
{
    ws_hook_fn hook = foundation_cells().ws_hook;
    return hook ? hook(request, value, data) : 0;
}

bool window_stack_links_hold()
{
    enum { SCREENS_MAX = 1 << 16 }; /* a longer walk went round a circle */
    SCREEN_REC *top = model().current_screen;
    if (!top)
        return true;
    if (top->above)
        return false;
    int n = 0;
    for (SCREEN_REC *s = top; s->below; s = s->below)
        if (s->below->above != s || s->below == top || ++n > SCREENS_MAX)
            return false;
    return true;
}

int screen_id_is_open(int id)
{
    for (SCREEN_REC *s = window_state().display_top; s; s = s->below)
        if (s->screen_id == id)
            return 1;
    return 0;
}
