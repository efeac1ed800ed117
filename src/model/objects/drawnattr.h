/*
 * drawnattr.h - recording the attribute with which the display has just
 * drawn an element, so that the element and its screen count as changed.
 */
#ifndef KORV_DRAWNATTR_H
#define KORV_DRAWNATTR_H

#include "korv/model/screen.h"

enum { FB3_DRAWN = 0x40, SCREEN_CHANGED = 0x100000 };

/* The element's widget when the attribute changed, else the element. */
void *field_drawn_attr_set(FIELD_REC *element, uint32_t attribute);

#endif
