/*
 * lopen.h - the library interface inside the engine: libraries by their
 * registered name, members copied to temporary files or stored from
 * objects, and the configuration-management check of open libraries.
 */
#ifndef KORV_LOPEN_H
#define KORV_LOPEN_H

#include "korv/foundation/libmembers.h"
#include "korv/library.h"

/* Message numbers of the library interface (class SM). */
namespace lopenmsg {
enum {
    SM_REOPEN_AS_SLIB = 33268,
    SM_REOPEN_THE_SLIB,
    SM_ERRLIB,
    SM_WARNLIB,
    SM_LIB_DOWNGRADE,
    SM_OLDER,
    SM_NEWER,
    SM_UPGRADE,
    SM_LIB_READONLY,
    SM_LOPEN_ERR,
    SM_LOPEN_WARN,
    SM_MLOPEN_CREAT,
    SM_MLOPEN_INIT,
    SM_LIB_ISOLATE,
    SM_LIB_ERR,
    SM_LIB_BADCM,
};
} // namespace lopenmsg

/* Middleware request of sm_l_open: the name, the mode, the system flag and
 * a place for a stream (MW_LIB_OPEN_REC of volib.h). */

/* Results of sm_l_open and sm_l_open_syslib other than a library number. */
enum { LOPEN_FAILED = -1, LOPEN_NOT_LIBRARY = -3, LOPEN_DECLINED = -6 };

struct LopenState {
    bool cm_check_all = false;
};
LopenState &lopen_state();
void lopen_reset();

int library_number_by_name(const char *name);
char *library_member_to_temp_kind(const char *name, int kind);
int library_member_store(int number, const char *member, const char *object, int kind);
void library_cm_check(int number);
void library_cm_check_all();
int library_sync_flags(int number);

#endif
