/*
 * objops.h - objects of open screens copied by kind into a target (screen,
 * container, grid, group box or layout area), and the QPL functions of
 * deletion, copy, listing and sorting registered at start-up.
 */
#ifndef KORV_PROPS_OBJOPS_H
#define KORV_PROPS_OBJOPS_H

/* The clone of an object of that kind on a screen, with the object's
   tag-23 block; null when it cannot be made. */
struct SCREEN_REC;
void *obj_copy_by_kind(int kind, void *object, SCREEN_REC *screen);
/* The object functions QPL may call. */
void obj_builtins_install();

#endif
