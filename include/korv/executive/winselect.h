/*
 * winselect.h - window selection: a window and its sibling group brought
 * to the top of the stack without closing anything, undone in reverse
 * order from a ring of 21 slots; the top sibling group rotated. The C
 * calls (sm_wselect and its family) are in korv/executive.h.
 */
#ifndef KORV_EXECUTIVE_WINSELECT_H
#define KORV_EXECUTIVE_WINSELECT_H

struct SCREEN_REC;

/* Selects the open screen; its position, or -1. */
int wselect_screen(SCREEN_REC *screen);
/* Selects the window of that name keeping its group's circular order. */
int wselect_rotating_by_name(const char *name);
/* Test support: the select ring emptied. */
void wselect_reset();

#endif
