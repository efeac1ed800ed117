/*
 * fiostate.h - the handle table and last-error code of script file I/O.
 */
#ifndef KORV_FIOSTATE_H
#define KORV_FIOSTATE_H

#include <cstdio>

enum { FIO_HANDLES = 64, FIO_LINE_SIZE = 256 };

struct FioState {
    FILE *files[FIO_HANDLES] = {}; /* open file by handle, null when the slot is empty */
    int last_error = 0;            /* outcome of the last call, 0 after success */
    char line[FIO_LINE_SIZE] = {}; /* the text sm_fio_gets answers */
};
FioState &fio_state();

/* Stores the code as the last error and answers it. */
int fio_fail(int code);

#endif
