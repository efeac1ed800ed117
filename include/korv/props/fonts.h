/*
 * fonts.h - the font services of the property system for the platform
 * layer: pending font refreshes of a screen applied before input is read.
 */
#ifndef KORV_PROPS_FONTS_H
#define KORV_PROPS_FONTS_H

#include "korv/model/screen.h"

/* Marks the objects that take their font from this one (kind and object)
 * for a refresh; only while a window-system hook is installed. */
void font_refresh_members(int kind, void *object);
/* Resolves the face name of every marked object of the screen again and
 * tells the platform of the ones that changed. */
void font_refresh_screen(SCREEN_REC *screen);

#endif
