/*
 * statusspan.h - the part of a status line changed since it was last
 * sent, kept per screen window or for the whole application.
 */
#ifndef KORV_PI_STATUSSPAN_H
#define KORV_PI_STATUSSPAN_H

#include <cstdint>

struct LINE_CACHE;

/* The columns changed since the last send, and the line last seen. */
struct PI_STATUS_SPAN {
    int32_t first;
    int32_t count;
    LINE_CACHE *cache;
};

#endif
