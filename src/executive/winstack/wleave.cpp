/*
 * wleave.cpp - a closing screen forgotten by the mouse's drag selection
 * and the field timers: one event from the window stack.
 */
#include "korv/executive/winleave.h"

#include "korv/executive/dragsel.h"
#include "korv/executive/keys.h"
#include "korv/model/screen.h"

void screen_leaving(SCREEN_REC *screen, int modal)
{
    if (!screen)
        return;
    drag_selection_screen_gone(screen);
    if (!modal)
        field_timer_clear(screen->screen_id, 0);
}
