/*
 * volibres.h - member reservations of the library layer: status, reserve,
 * release and cancel (check-out, check-in and release under configuration
 * management), batches of releases, the configuration-management object of
 * a library, and the steps that move members to and from files.
 */
#ifndef KORV_VOLIBRES_H
#define KORV_VOLIBRES_H

#include <cstdint>

#include "volib.h"

enum { RES_RESERVE = 0, RES_RELEASE = 1, RES_CANCEL = 2 };
enum { STATUS_FREE = 1, STATUS_MINE = 2, STATUS_OTHER = 3 };
/* volibres's "how" of volib_member_from_file that also clears the mark. */
enum { FROM_FILE_RELEASE = 3 };

struct CM;

int volib_member_reserve(QLIB *lib, const char *name, int force);
int volib_member_release(QLIB *lib, const char *name);
int volib_member_cancel(QLIB *lib, const char *name);
/* The reservation operation with the write lock held and the directory
 * current: 0 (1 when reserve made the member), or -1 with the error record. */
int volib_reserve_locked(QLIB *lib, const char *name, int op, int force);

int volib_batch_begin(QLIB *lib, int option);
int volib_batch_end(QLIB *lib, int commit);

int volib_member_status(QLIB *lib, LIB_ENTRY *entry, int *not_known);
int volib_member_status_by_name(QLIB *lib, const char *name);
int volib_member_status_flag(QLIB *lib, LIB_ENTRY *entry);
int volib_reserved_count(QLIB *lib, int refresh);

/* Configuration management of the library. */
CM *volib_cm(QLIB *lib);
int volib_cm_load(QLIB *lib);
int volib_cm_set_text(QLIB *lib, const char *text);
void volib_cm_switch(QLIB *lib, int off);
int volib_cm_refresh(QLIB *lib);
/* Options of a configuration-management text: -1 for an unknown option,
 * else 0 or LIBF_CM_BINARY; *rest is the text after the options. */
int volib_cm_options(const char *after_command, const char **rest);

/* Check-out and check-in steps; number is the library number. */
int volib_member_to_file(int number, char *file_name, const char *member);
int volib_member_from_file(int how, const char *text_file, int number, const char *member);
int volib_member_checkout(const char *text_file, int number, const char *member);
int volib_checkin_done(const char *file, int number, const char *member, int status);
int volib_checkout_undo(int number, const char *member);
/* Configuration-management requests that end in a member step. */
int cm_check_out(CM *cm, int number, const char *member);
int cm_check_in(CM *cm, int number, const char *member);
int cm_release(CM *cm, int number, const char *member);
int cm_get(CM *cm, int number, const char *member);
int cm_refresh(CM *cm, int number, const char *member);
/* A temporary name with the text-member extension (KIND_TEMP_NAME_SIZE). */
char *volib_text_name(char *buffer);

#endif
