/*
 * smbuffer.h - SMBUFFER: a byte buffer kept in segments of at most 65520
 * bytes, so that no single block is larger. Memory streams keep their data in
 * one.
 */
#ifndef KORV_SMBUFFER_H
#define KORV_SMBUFFER_H

#include <cstddef>
#include <cstdint>

constexpr long SMBUF_SEGMENT = 65520;
enum { SMBUF_OWNS_SEGMENTS = 1, SMBUF_OWNS_HEADER = 2 };

struct SMBUF_SEGMENT_REF {
    char *data;
    long length;
};

struct SMBUFFER {
    uint16_t flags;
    uint16_t in_use;    /* segments in use */
    long table_capacity;
    long total_len;
    long capacity;      /* bytes the segments were sized for */
    SMBUF_SEGMENT_REF segment[1]; /* table_capacity entries */
};

SMBUFFER *smbuffer_wrap(void *memory, long n);
SMBUFFER *smbuffer_new();
char *smbuffer_locate(SMBUFFER *b, long position, long *length);
SMBUFFER *smbuffer_resize(SMBUFFER *b, long n);
void smbuffer_free(SMBUFFER *b);

#endif
