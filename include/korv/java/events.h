/*
 * events.h - what start-up joins of the Java bridge to the executive.
 */
#ifndef KORV_JAVA_EVENTS_H
#define KORV_JAVA_EVENTS_H

struct SCREEN_REC;

/* A screen event of the executive (entry 0, exit 1, key 19) handed to the
 * screen's Java handler; nothing while the bridge is stopped. */
void java_screen_event(int event, SCREEN_REC *screen, int value);

#endif
