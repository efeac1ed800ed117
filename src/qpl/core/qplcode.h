/*
 * qplcode.h - the steps of a form's code, apart from the forms, so that the
 * loop that runs them (qplwalk.h) and the forms that make and run it
 * (qplstmtform) each include it without including each other.
 */
#ifndef KORV_QPLCODE_H
#define KORV_QPLCODE_H

#include <cstdint>

/* The steps of a form's code: its expression in postfix order, run over
   a stack of values by the forms and read in place by the plans' builder.
   FLAT_ELEM: the name's occurrence selected by the value on top; FLAT_STR:
   a quoted string (a text by index); FLAT_LOR, FLAT_LAND: "||", "&&";
   FLAT_CAT: "##"; FLAT_BAND, FLAT_BOR: "&", "|"; FLAT_POW: "^"; FLAT_BNOT,
   FLAT_NOT: the prefixes "~", "!"; FLAT_PAIR: two leaves and their
   operator in one step (the last step, as the loop takes it). */
enum : uint8_t {
    FLAT_NUM, FLAT_VAR, FLAT_TEXT, FLAT_LENGTH, FLAT_CALL, FLAT_NEG, FLAT_POS, FLAT_ADD, FLAT_SUB, FLAT_MUL, FLAT_DIV,
    FLAT_EQ, FLAT_NE, FLAT_LT, FLAT_LE, FLAT_GT, FLAT_GE, FLAT_ELEM, FLAT_STR, FLAT_LOR, FLAT_LAND, FLAT_CAT,
    FLAT_BAND, FLAT_BOR, FLAT_POW, FLAT_BNOT, FLAT_NOT, FLAT_PAIR
};
/* An operator over two numbers, as every run of the code applies it,
   forms, plans and pure runs alike: the four operations into a (false for
   a division by zero, which is the calculator's error to show), or a
   comparison's truth into *compare (a NaN is unequal to every number and
   neither less nor greater). */
[[gnu::always_inline]] inline bool code_apply(uint8_t op, double &a, double b, int *compare)
{
    switch (op) {
    case FLAT_ADD: a += b; return true;
    case FLAT_SUB: a -= b; return true;
    case FLAT_MUL: a *= b; return true;
    case FLAT_DIV:
        if (b == 0.0)
            return false;
        a /= b;
        return true;
    case FLAT_EQ: *compare = a == b; return true;
    case FLAT_NE: *compare = a != b; return true;
    case FLAT_LT: *compare = a < b; return true;
    case FLAT_LE: *compare = a <= b; return true;
    case FLAT_GT: *compare = a > b; return true;
    default: *compare = a >= b; return true;
    }
}

/* How a kept number reads (VAR_NUMBER.kind). */
enum { FAST_KIND_INTEGER = 1, FAST_KIND_DECIMAL = 2 };
struct FormOp {
    uint8_t op = 0;
    uint8_t pair = 0;     /* FLAT_PAIR: the operator; FLAT_ELEM: FLAT_LENGTH when its length is taken */
    uint8_t left_op = 0;  /* FLAT_PAIR: the left leaf's kind (FLAT_NUM or FLAT_VAR) */
    uint8_t right_op = 0; /* FLAT_PAIR: the right leaf's */
    /* A leaf's slot (the form's name) or text; FLAT_LENGTH, FLAT_ELEM: the
       FLAT_CALL: the call; FLAT_PAIR: the left leaf's. */
    int slot = 0;
    int right_slot = 0;
    double number = 0; /* FLAT_NUM; FLAT_PAIR: the left leaf's */
    double right_number = 0;
};

#endif
