/*
 * objfind.h - finding a named object of a screen inside the id layer.
 */
#ifndef KORV_PROPS_OBJFIND_H
#define KORV_PROPS_OBJFIND_H

#include "korv/model/screen.h"

/* A widget, field group, table view, box, region or synchronised group of
   the screen carrying that name; null when none does. */
void *screen_object_find(const char *name, SCREEN_REC *screen);

#endif
