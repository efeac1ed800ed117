/*
 * stack.cpp - a screen taken off the top of the window stack and put back
 * on it, without closing or reopening it: the status window and the viewer
 * stay open aside while a run writes output.
 */
#include "korv/executive/charmenu.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "rwdef.h"

void sm_rw_screen_push(SCREEN_REC *screen)
{
    if (!screen)
        return;
    WindowState &w = window_state();
    SCREEN_REC *previous = model().current_screen;
    screen->below = previous;
    screen->above = nullptr;
    if (previous) {
        previous->above = screen;
    } else {
        w.stack_base = screen;
        if (SCREEN_REC *bar = char_menu_bar_window())
            bar->above = screen;
    }
    w.display_top = screen;
    model().current_screen = screen;
}

SCREEN_REC *sm_rw_screen_pop()
{
    WindowState &w = window_state();
    SCREEN_REC *screen = model().current_screen;
    if (!screen)
        return nullptr;
    SCREEN_REC *below = screen->below;
    if (w.display_top == screen)
        w.display_top = below;
    if (w.stack_base == screen) {
        w.stack_base = nullptr;
        if (SCREEN_REC *bar = char_menu_bar_window())
            bar->above = nullptr;
    }
    if (below)
        below->above = nullptr;
    screen->below = screen->above = nullptr;
    model().current_screen = below;
    return screen;
}
