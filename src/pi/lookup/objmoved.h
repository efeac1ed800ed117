/*
 * objmoved.h - an object the platform moved (request 5122): placed on the
 * cell grid inside its screen, its pixel position kept in its add-in
 * properties in cells.
 */
#ifndef KORV_PI_OBJMOVED_H
#define KORV_PI_OBJMOVED_H

struct WIDGET_RECT;

/* The record's object at its platform left and top; 0. */
int sm_pi_object_moved(WIDGET_RECT *moved);

#endif
