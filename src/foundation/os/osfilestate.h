/*
 * osfilestate.h - the state the file calls of both platforms share: the
 * $SMBASE expansion buffer and the temporary-name counter.
 */
#ifndef KORV_OSFILESTATE_H
#define KORV_OSFILESTATE_H

#include <cstddef>

struct OsFileState {
    char *expand_buffer = nullptr; /* last $SMBASE expansion, reused */
    size_t expand_units = 0;       /* its size in EXPAND_UNIT blocks */
    char *temp_name = nullptr;     /* last name sm_tmpnam handed out */
    unsigned temp_counter = 0;     /* number of the last temporary name tried */
    bool temp_env_done = false;    /* TMP taken over from TEMP once */

    void reset();
};

OsFileState &osfile_state();

#endif
