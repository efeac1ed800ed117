/*
 * bigendian.h - the big-endian numbers of every binary file of the engine.
 * The most negative value of a width is written as 0: the files keep it for
 * "none".
 */
#ifndef KORV_BIGENDIAN_H
#define KORV_BIGENDIAN_H

#include <cstdint>

inline void be_put32(void *buf, int offset, int32_t value)
{
    uint32_t v = value == INT32_MIN ? 0 : static_cast<uint32_t>(value);
    unsigned char *b = static_cast<unsigned char *>(buf) + offset;
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

inline int32_t be_get32(const void *buf, int offset)
{
    const unsigned char *b = static_cast<const unsigned char *>(buf) + offset;
    return static_cast<int32_t>((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]);
}

inline void be_put16(void *buf, int offset, int32_t value)
{
    int16_t low = static_cast<int16_t>(static_cast<uint16_t>(value));
    uint16_t v = low == INT16_MIN ? 0 : static_cast<uint16_t>(low);
    unsigned char *b = static_cast<unsigned char *>(buf) + offset;
    b[0] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v);
}

/* Signed 16 bits. */
inline int32_t be_get16(const void *buf, int offset)
{
    const unsigned char *b = static_cast<const unsigned char *>(buf) + offset;
    return static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
}

/* Unsigned 16 bits: lengths, counts and offsets. */
inline uint32_t be_get16u(const void *buf, int offset)
{
    const unsigned char *b = static_cast<const unsigned char *>(buf) + offset;
    return static_cast<uint32_t>((b[0] << 8) | b[1]);
}

#endif
