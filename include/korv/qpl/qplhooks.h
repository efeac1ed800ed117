/*
 * qplhooks.h - what other layers set for QPL statements: the suppression
 * flag of the report writer, the bundle parsers of the send and receive
 * statements, the database's bound statements and the display's services.
 */
#ifndef KORV_QPL_QPLHOOKS_H
#define KORV_QPL_QPLHOOKS_H

/* Kinds of a bound statement: those of the database hook. */
enum { QPL_BOUND_DBMS = 0, QPL_BOUND_SQL = 1 };

struct QplHooks {
    /* Non-zero while the report writer runs: hand-off statements do nothing. */
    int suppressed = 0;
    /* Run the text after send / receive: 0 or a message number, with the
       error position. Empty: the statements are unknown. */
    int (*bundle_send_parse)(const char *text, const char **error_at) = nullptr;
    int (*bundle_receive_parse)(const char *text, const char **error_at) = nullptr;
    /* Runs a statement whose value references became bind markers, with
       the values in text order: kind QPL_BOUND_SQL (an SQL text) or
       QPL_BOUND_DBMS (SQL, QUERY or RUN), either with its selection prefix;
       answers as the database hook answers a statement. Empty: the values
       are pasted into the text. */
    int (*sql_bound)(int kind, const char *text, const char *const *values, int count) = nullptr;

};
QplHooks &qpl_hooks();

#endif
