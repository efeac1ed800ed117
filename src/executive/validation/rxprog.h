/*
 * rxprog.h - reading one operation of a compiled regular-expression program.
 */
#ifndef KORV_RXPROG_H
#define KORV_RXPROG_H

#include "rxedit.h"

struct RxOp {
    int flags = 0;
    int kind = 0;
    const unsigned char *operands = nullptr;
    int low = 1, high = 1; /* repetition bounds; high -1 for no maximum */
    int size = 1;          /* bytes of the whole operation */
};

/* Steps of work one match may take before it gives up and fails. */
constexpr long RX_STEP_BUDGET = 1000000;

/* regex_match with the remembering of failed states on or off (tests
 * compare); *steps, when asked, the work it took. */
int rx_match(const char *text, const unsigned char *program, int *failure, int mode, bool memoise,
             long *steps = nullptr);

inline RxOp rx_decode(const unsigned char *p)
{
    RxOp op;
    op.flags = p[0] & 0xf0;
    op.kind = p[0] & RX_KIND;
    op.operands = p + 1;
    switch (op.kind) {
    case RX_LITERAL:
    case RX_GSTART:
    case RX_GEND:
    case RX_BACKREF:
        op.size = 2;
        break;
    case RX_CLASS:
        op.size = 3 + (p[2] >= p[1] ? p[2] - p[1] + 1 : 0);
        break;
    default:
        op.size = 1;
        break;
    }
    if (op.kind == RX_END)
        return op;
    if (op.flags & RX_COUNT) {
        op.low = p[op.size];
        op.high = p[op.size + 1] == RX_NO_MAX ? -1 : p[op.size + 1];
        op.size += 2;
    } else if (op.flags & RX_STAR) {
        op.low = 0;
        op.high = -1;
    }
    return op;
}

#endif
