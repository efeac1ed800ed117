/*
 * rxedit.h - regular-expression edits: the compiled program kept in a
 * field's edit list, its compiler and printer, the matcher and the check.
 *
 * A program is a run of operations, each an operation byte (low four bits the
 * kind, high bits flags) and its operands, closed by RX_END.
 */
#ifndef KORV_RXEDIT_H
#define KORV_RXEDIT_H

#include <cstddef>

#include "editmask.h"

enum {
    RX_LITERAL = 1,  /* 1 byte: the character */
    RX_ANY = 2,      /* "." */
    RX_CLASS = 4,    /* first byte index, last byte index, the bitmap bytes between */
    RX_GSTART = 5,   /* group number 0-8 */
    RX_GEND = 6,     /* group number */
    RX_BACKREF = 7,  /* group number */
    RX_END = RX_PROGRAM_END,
    RX_KIND = 0x0f,
    RX_STAR = 0x80,  /* zero or more times */
    RX_COUNT = 0x40, /* minimum and maximum bytes follow the operands */
    RX_NEG = 0x20,   /* negated class */
    RX_ESC = 0x10,   /* literal written with a backslash */
};

enum { RX_NO_MAX = 255, RX_GROUPS = 9 };

/* Matcher results. */
enum { RX_MATCH = 0, RX_BADCHAR = 1, RX_SHORT = 2, RX_LONG = 3 };

/* Edit item types holding programs. */
enum { FLDCMASK = 42, CCMASK = 43 };

/* Anchored match. mode 0 is the prefix mode of typing; 1 and 2 match the whole
 * value. Answers an RX_ code; *failure is the furthest position reached. */
int regex_match(const char *text, const unsigned char *program, int *failure, int mode);

/* Non-zero when c is in the class whose operands start at cls (the first-byte
 * index). invert answers the opposite; unless raw, '-', ']' and '^' answer 0. */
int class_member(const unsigned char *cls, int c, int invert, int raw);

/* The check without the field: 0, or -1 with, outside prefix mode, the message
 * to report and the display offset to put the cursor at (the field's mask and
 * right justification taken from element). */
int regex_check_core(const MASK_VIEW &element, const char *text, const unsigned char *program,
                     int mode, int *display_offset, int *msgno);

#endif
