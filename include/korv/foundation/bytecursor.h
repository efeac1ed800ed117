/*
 * bytecursor.h - a bounded cursor over one record's payload. A read past the
 * end marks the cursor bad and answers 0 (or null), so a reader checks once,
 * after a run of reads.
 */
#ifndef KORV_BYTECURSOR_H
#define KORV_BYTECURSOR_H

#include <cstddef>

struct ByteCursor {
    const unsigned char *p; /* the payload */
    size_t n;               /* its length */
    size_t at = 0;          /* the next byte to read */
    bool bad = false;       /* a read went past the end */

    size_t left() const { return n - at; }
    const unsigned char *here() const { return p + at; }
    bool need(size_t k)
    {
        if (k > left())
            bad = true;
        return !bad;
    }
    int u8() { return need(1) ? p[at++] : 0; }
    /* Unsigned big-endian 16 bits. */
    int u16()
    {
        if (!need(2))
            return 0;
        int v = (p[at] << 8) | p[at + 1];
        at += 2;
        return v;
    }
    const unsigned char *take(size_t k)
    {
        if (!need(k))
            return nullptr;
        const unsigned char *r = p + at;
        at += k;
        return r;
    }
};

#endif
