/*
 * qplhooks.h - what other layers set for QPL statements: the suppression
 * flag of the report writer and the bundle parsers of the send and receive
 * statements.
 */
#ifndef KORV_QPL_QPLHOOKS_H
#define KORV_QPL_QPLHOOKS_H

struct QplHooks {
    /* Non-zero while the report writer runs: hand-off statements do nothing. */
    int suppressed = 0;
    /* Run the text after send / receive: 0 or a message number, with the
       error position. Empty: the statements are unknown. */
    int (*bundle_send_parse)(const char *text, const char **error_at) = nullptr;
    int (*bundle_receive_parse)(const char *text, const char **error_at) = nullptr;
};
QplHooks &qpl_hooks();

#endif
