/*
 * events.h - what start-up joins of the Java bridge to the lower layers.
 */
#ifndef KORV_JAVA_EVENTS_H
#define KORV_JAVA_EVENTS_H

struct SCREEN_REC;

/* A screen event of the executive (entry 0, exit 1, key 19) handed to the
 * screen's Java handler; nothing while the bridge is stopped. */
void java_screen_event(int event, SCREEN_REC *screen, int value);
/* An event of the executive (field, group, grid, activation, double click,
 * tab card: see validation_java_event) handed to the object's Java handler:
 * the handler's answer, 0 while the bridge is stopped or the object has
 * none. */
int java_validation_event(int request, void *object, int value1, int value2, int context);
/* The database manager's part of the bridge's announcement (its hook's
 * request 28): registers DMFunctions; 0, or -1 when that fails. */
int dm_jni_register(void *info);
/* The engine thread holds the bridge's monitor while it runs and lets it go
 * only while it waits for a key (1), taking it again after (0), so Java
 * threads reach the engine one at a time and never while it works. */
void java_input_wait(int waiting);
/* Makes sm_java_init and sm_java_end callable from QPL. */
void java_builtins_install();

#endif
