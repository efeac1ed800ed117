/*
 * qplhooks.h - what other layers set for QPL statements: the suppression
 * flag of the report writer.
 */
#ifndef KORV_QPL_QPLHOOKS_H
#define KORV_QPL_QPLHOOKS_H

struct QplHooks {
    /* Non-zero while the report writer runs: hand-off statements do nothing. */
    int suppressed = 0;
};
QplHooks &qpl_hooks();

#endif
