/*
 * calc.h - the calculator as the other layers use it: the typed value that
 * QPL, the calculator and the installed-function bridge exchange, expression
 * evaluation and the assignment statements of math edits.
 */
#ifndef KORV_QPL_CALC_H
#define KORV_QPL_CALC_H

#include <cstdint>

#include "korv/model/dataref.h"

/* Type bits of a value. */
enum : uint32_t {
    QV_EMPTY = 0,
    QV_TEXT = 0x01,   /* text whose kind is not decided yet (field contents, results) */
    QV_REAL = 0x02,
    QV_BOOL = 0x04,
    QV_STRING = 0x08,
    QV_INT = 0x10,
    QV_REF = 0x20,    /* reference to data: payload is a PARSED_REF */
    QV_OBJECT = 0x40, /* reference to an external object */
    QV_BASIC = 0x1f,
    QV_NUMBER = QV_REAL | QV_INT,
    QV_NOEXPAND = 0x4000, /* QPL: no colon expansion of the next call text */
};

/* Size of the text buffers the calculator keeps for reuse. */
enum { QV_POOL_BUFFER = 256 };

struct QPL_VALUE {
    union {
        char *text;       /* QV_TEXT, QV_STRING: owned */
        int32_t integer;  /* QV_INT, QV_BOOL */
        double real;      /* QV_REAL */
        PARSED_REF *ref;  /* QV_REF, QV_OBJECT: owned */
    } v;
    const unsigned char *amount; /* amount edit of a text read from a field, or null */
    uint32_t type;               /* QV_ bits; 0 the empty value */
    int32_t size;                /* allocated size of the owned text buffer, 0 none */
};

/* Flags of calc_expr_eval. */
enum { CE_BLANK_ENDS = 0x01, CE_CONCAT = 0x10, CE_RANGE = 0x40 };

/* Checks the operator table and builds the lexer's map; registers the
   builtins. 0, or -1 for an argument other than 1. A damaged table ends the
   process with status 2. */
int calc_init(int argument);
/* Evaluates one expression at *cursor and moves the cursor past it: 0 or 1
   (the truth of the result) or a message number. The caller's value type
   says what is wanted (0 or QV_TEXT: any basic type). */
int calc_expr_eval(QPL_VALUE *value, int field_number, int occurrence, const char **cursor, int flags,
                   const char **error_position);
/* Runs "[%fmt] target = expr [; ...]": 0 or a message number. */
int calc_assign_run(int field_number, int occurrence, const char *text, const char **error_position);

void calc_value_free(QPL_VALUE *value);
/* Makes the value a text with a buffer of at least n bytes, keeping its text. */
char *qpl_value_reserve(QPL_VALUE *value, int n);

/* Test support: empties the parse cache and the buffer pools. */
void calc_state_reset();

#endif
