/*
 * syncargs.h - row arguments of the synchronised-group table: the setting
 * codes of the group service, then the read-only rows.
 */
#ifndef KORV_PROPS_SYNCARGS_H
#define KORV_PROPS_SYNCARGS_H

enum {
    SYNC_ROWS = 1,
    SYNC_MAXIMUM = 2,
    SYNC_INCREMENT = 3,
    SYNC_CIRCULAR_ARG = 4,
    SYNC_OCCURRENCES = 5,
    SYNC_MEMBER = 6,
};

#endif
