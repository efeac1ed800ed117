/*
 * volib.h - screen libraries as the engine sees them: library numbers and
 * iterators, opening with version dispatch to the format drivers, errors
 * and texts, the library lock, member lookup and iterators. The records
 * the drivers share are in volibcore.h.
 */
#ifndef KORV_VOLIB_H
#define KORV_VOLIB_H

#include "volibcore.h"

/* Table and numbers. */
QLIB *volib_by_number(int number);
int volib_number(QLIB *lib);
int volib_next_number();
int volib_move(int number, int to_number);
QLITER *volib_iter_new();
QLIB *volib_iter_next(QLITER *iter);
void volib_iter_free(QLITER *iter);

/* Opening and closing. */
QLIB *volib_open_stream(QFILE *stream, LIB_ERROR *error);
QLIB *volib_open(const char *name, int mode, LIB_ERROR *error);
QLIB *volib_open_memory(const void *data, long size);
/* Copies the named library file (found along the search path) into memory
 * and opens the copy; with no name a new empty library in memory. */
QLIB *volib_open_copy(const char *name);
void volib_close(QLIB *lib);
QFILE *volib_detach(QLIB *lib);
int volib_reopen_readonly(QLIB *lib);

/* Errors and texts. */
int volib_error_get(QLIB *lib, LIB_ERROR *out);
void volib_error_set(QLIB *lib, int code);
char *volib_error_text(const LIB_ERROR *error, char *buffer);
char *volib_info(QLIB *lib, int what, char *buffer);
int volib_mode(QLIB *lib, int op, int value);
void volib_sync_flags(QLIB *lib);
const char *volib_user(QLIB *lib);
void volib_set_user(QLIB *lib, const char *name);
int volib_blocked(QLIB *lib);

/* Locks. */
int volib_lock(QLIB *lib, const char *unit, int line, int request);
/* Lock, then bring the directory up to date; -1 leaves no lock behind. */
int volib_lock_synced(QLIB *lib, const char *unit, int line, int request);

/* Lookup and iteration. */
LIB_ENTRY *volib_member_find(QLIB *lib, const char *name);
LIB_ENTRY *volib_find_locked(QLIB *lib, const char *name);
QEITER *volib_entry_iter_new(QLIB *lib, int kind);
LIB_ENTRY *volib_entry_iter_next(QEITER *iter);
void volib_entry_iter_free(QEITER *iter);
int volib_is_private(int number, const char *name);

/* Other. */
int volib_compact(QLIB *lib, QLIB *target);
int volib_stats(QLIB *lib, LIB_STATS *out);
uint32_t volib_serial(QLIB *lib, const char *name);
int volib_member_delete(QLIB *lib, const char *name);
LIB_ENTRY *volib_entry_new_locked(QLIB *lib, const char *name);
int volib_entry_delete_locked(QLIB *lib, LIB_ENTRY *entry);
int volib_entry_update_locked(QLIB *lib, LIB_ENTRY *entry);


#endif
