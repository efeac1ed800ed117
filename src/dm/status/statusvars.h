/*
 * statusvars.h - the 21 status variables: their table of cells, the global
 * variables that show them, their creation, growth and resets.
 */
#ifndef KORV_STATUSVARS_H
#define KORV_STATUSVARS_H

#include "korv/dmdriver.h"

/* Status variables by index. */
enum {
    DM_SV_TMP = 0,
    DM_SV_ENGERRCODE = 1,
    DM_SV_ENGERRDESC = 2,
    DM_SV_ENGERRMSG = 3,
    DM_SV_ENGRETURN = 4,
    DM_SV_ENGWARNCODE = 5,
    DM_SV_ENGWARNMSG = 6,
    DM_SV_RETCODE = 7,
    DM_SV_RETMSG = 8,
    DM_SV_ROWCOUNT = 9,
    DM_SV_SERIAL = 10,
    DM_SV_WARNCODE = 11,
    DM_SV_WARNMSG = 12,
    DM_SV_ERRSQLSTATE = 13,
    DM_SV_WARNSQLSTATE = 14,
    DM_SV_TM_INITIALIZED = 15,
    DM_SV_TM_OCC = 16,
    DM_SV_TM_OCC_TYPE = 17,
    DM_SV_TM_POCC = 18,
    DM_SV_TM_SAVE_CURSOR = 19,
    DM_SV_TM_SEL_CURSOR = 20,
    DM_SV_COUNT = 21,
    DM_SV_OCCURS = 20,
};
enum { DM_SV_TEXT = 2, DM_SV_INT = 6 };
enum { DM_SV_FIRST = -1 }; /* occurrence -1 stands for 1 */

int dm_status_var_set_int(int index, int occ, long value);
int dm_status_var_set_str(int index, int occ, const char *text);
long dm_status_var_get_int(int index, int occ);
const char *dm_status_var_get_str(int index, int occ);
int dm_status_var_create(int index, int length, int occurrences);
int dm_status_var_clear(int index);
const char *dm_status_var_name(int index);

void dm_status_vars_create();
void dm_status_vars_reset();
void dm_status_vars_grow(const DM_ENGINE *engine);
void dm_engine_status_clear();
void dm_stmt_status_reset();
void dm_stmt_status_vars_reset();
void dm_status_cells_clear();

/* Running indexes of engine errors and warnings within one request. */
struct DmStatusIndexes {
    int error = 0;   /* occurrence of the last engine error recorded */
    int warning = 0; /* occurrence of the last engine warning recorded */
};
DmStatusIndexes &dm_status_indexes();
void dm_status_indexes_reset();

/* Frees every cell and forgets the maxima (tests, close-down). */
void dm_status_state_reset();

#endif
