/*
 * qplglobals.h - QPL global variables as other layers use them: the table
 * made at display start-up, the walk, the flags that decide which globals
 * survive a purge, and the purge.
 */
#ifndef KORV_QPL_QPLGLOBALS_H
#define KORV_QPL_QPLGLOBALS_H

#include <cstdint>

struct QPL_VAR;

/* Makes the table when it does not exist: 0 or SM_MALLOC. */
int qpl_symbols_init();
uint16_t qpl_global_hash(const char *name);
QPL_VAR *qpl_global_find(const char *name);
/* Declares a global as the global statement does; 0, or -1 (reported). */
int qpl_global_create(const char *name, int length, int occurrences, int flags);
/* Calls fn with each global until it answers non-zero; that answer, 0, or
   -1 without a table. */
int qpl_global_walk(int (*fn)(QPL_VAR *var, void *data), void *data);
int qpl_global_flags_get(const char *name);
int qpl_global_flags_set(const char *name, int bits, int on);
void qpl_globals_flags_set(int bits, int on);
/* Frees every global without the keep bit (1). */
void qpl_globals_purge();
void qpl_var_default_flags_clear();

#endif
