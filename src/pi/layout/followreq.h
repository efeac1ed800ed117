/*
 * followreq.h - the follow-cursor request the core keeps until the end of
 * a flush, with the viewport the display handed over.
 */
#ifndef KORV_PI_FOLLOWREQ_H
#define KORV_PI_FOLLOWREQ_H

#include <cstdint>

struct SCREEN_REC;

/* The viewport as the display hands it over with 2816. */
struct PI_VIEWPORT {
    SCREEN_REC *screen;
    int32_t first_line, last_line, first_column, last_column;
};

/* The follow-cursor request. */
enum { FOLLOW_PENDING = 1, FOLLOW_ARMED = 4 };
struct PI_FOLLOW {
    int32_t flags;     /* FOLLOW_ bits */
    int32_t field_no;  /* 0: the field at the cursor */
    int32_t screen_id;
    PI_VIEWPORT viewport;
};

#endif
