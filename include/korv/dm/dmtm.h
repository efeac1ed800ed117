/*
 * dmtm.h - what the transaction manager reads and sets of the database
 * manager beyond its statements: the current engine's family, which names
 * the transaction model that serves it, and the transaction manager's own
 * status variables ("@tm_occ" and the others).
 */
#ifndef KORV_DM_DMTM_H
#define KORV_DM_DMTM_H

/* The current engine's family, or null without an engine or family. */
const char *dm_current_family();

/* Sets a status variable by name to an integer or a text: 0, or -1 for a
   name that is no status variable, or a message number. */
int dm_status_set_int(const char *name, long value);
int dm_status_set_text(const char *name, const char *text);
/* Copies the transaction manager's model service table into the one the
   database manager hands to model libraries (once that one exists). */
void dm_set_model_services(const void *table);
/* The text of a status variable; empty for a name that is none. */
const char *dm_status_text(const char *name);
/* Keeps the database menu's items current: occasion 0 at installation, 9
   after a connection was declared, 10 after connections were closed. */
extern "C" int dm_db_menu_update(int occasion);

/* The record of the last database event handler run by a statement: cleared,
   and read as its context (0 ONENTRY, 1 ONEXIT, 2 ONERROR; -1 none) with the
   value it answered. */
void dm_clear_last_handler();
int dm_last_handler_result(int *value);

#endif
