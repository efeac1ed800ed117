/*
 * stackwork.cpp - the display and the character-mode menus as the window
 * stack's work asks them.
 */
#include "stackwork.h"

#include "korv/display/dispcells.h"
#include "korv/display/display.h"

bool menu_mode_active()
{
    auto active = display_cells().char_menu_active;
    return active && active();
}

void display_changed() { display_stack_changed(); }
