/*
 * qdbstate.h - the one process-wide state record of the SQL engine: error
 * state, context stack, scanner and the list of statements.
 */
#ifndef KORV_QDBSTATE_H
#define KORV_QDBSTATE_H

#include <cstdint>

#include "qdberror.h"

struct QDB_STMT;

enum {
    QDB_TOKEN_BUFFER = 81, /* 80 characters and a NUL */
    QDB_ABOUT_SIZE = 200,  /* what an error is about, with its NUL */
    QDB_PUSHBACK_SIZE = 88,
};

/* Scanner state, reset before each statement. */
struct QDB_LEX_STATE {
    const char *text;
    int position;
    int at_end;
    int pushback[QDB_PUSHBACK_SIZE];
    int pushed;
    char token_text[QDB_TOKEN_BUFFER];
    int token_length;
    char *literal;    /* string-literal buffer */
    int literal_size;
    union {
        int32_t i;
        char *s;
        double d;
    } value;
};

struct QdbState {
    /* error state */
    int error = 0;
    int detail = 0;
    int warning = 0;
    /* what the error `about_error` is about (qdb_set_error_about) */
    int about_error = 0;
    char about[QDB_ABOUT_SIZE] = {};
    QDB_STMT *current = nullptr;
    int affected = 0;

    QDB_LEX_STATE lex{};

    /* every statement record, in creation order */
    QDB_STMT *statements = nullptr;
};

QdbState &qdb_state();
/* Frees every statement and every block of the default context, then starts
 * over; for tests. */
void qdb_state_reset();

/* What a layer must forget when the engine is reset, in this order:
 * statements first, since freeing them reaches the other layers. */
enum QdbResetSlot { QDB_RESET_STATEMENTS, QDB_RESET_MEMORY, QDB_RESET_EVAL, QDB_RESET_EXEC, QDB_RESET_SLOTS };
/* A layer registers its reset once, from its own file. */
bool qdb_reset_register(QdbResetSlot slot, void (*reset)());

#endif
