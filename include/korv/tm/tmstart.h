/*
 * tmstart.h - what start-up joins of the transaction manager: its start
 * (builtins for QPL and the hooks it hangs in the layers below) and the
 * screen model's data-change notice it answers.
 */
#ifndef KORV_TM_TMSTART_H
#define KORV_TM_TMSTART_H

struct FIELD_REC;

/* Starts the manager once: installs its builtins and hooks and registers
   its property family. 0, or -1 when the family could not be registered. */
int dm_dbi6_init();
/* The database hook's kinds 25 and 26 (item counts) for the manager's
   properties: the count, or -1 for a property not of its family. */
int tm_prop_query(int kind, void *query);
/* The screen model's data-change notice: operation and four words. */
int tm_notify(int operation, int a, int b, int c, FIELD_REC *element);
/* With 1 installs the export, import and before-image builtins (once) and
   takes the layers' notices and image lookups; with 0 those are answered
   as if no hook were there. Start-up wires the hook cells once. 0. */
int tm_hooks_install(int on);

#endif
