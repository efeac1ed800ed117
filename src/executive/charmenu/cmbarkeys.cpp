/*
 * cmbarkeys.cpp - the keys that end a run of the menu bar.
 */
#include "cmbarkeys.h"

#include "korv/executive/keycodes.h"

namespace {
enum { QUIT_KEY = 32766 };
}

int bar_key_outcome(int key, bool stay_open, bool on_system_item)
{
    if (key == static_cast<int>(MDBL) && on_system_item)
        return CLAPP;
    if ((key >= 1 && key <= 255) || key == MNBR || key == static_cast<int>(MDBL))
        return stay_open ? BAR_KEY_STAY : 0;
    if (key == EXIT)
        return 0;
    return key;
}
