/*
 * pimouse.h - mouse changes reported by the platform: kept as the last
 * record, turned into mouse events of the input queue (drags coalesced),
 * positions inside shared windows resolved to an element and a character,
 * and the "PI" row of the mouse-driver list through which the screen
 * manager's mouse support reads them.
 */
#ifndef KORV_PI_MOUSE_H
#define KORV_PI_MOUSE_H

#include <cstdint>

#include "pistate.h"

struct FIELD_REC;
struct SCREEN_REC;
struct MOUSE_REPORT;

enum { MOUSE_NO_ROW = 255 };
/* Requests of the "PI" row. */
enum { PIH_START = 0, PIH_END = 1, PIH_OFF = 2, PIH_ON = 3, PIH_CAPS = 4, PIH_POLL = 10, PIH_READ = 11, PIH_REPORT = 12 };
/* What request 4 answers: pointer drawn, screen and element named. */
enum { PI_MOUSE_CAPS = 13 };

/* Where a click in a widget landed, when a caller asks instead of moving
   the cursor. */
struct PI_MOUSE_HIT {
    SCREEN_REC *screen;
    int32_t field_no;
    int32_t occurrence;  /* from 1 */
    int32_t first_shown; /* from 1 */
    int32_t shift;
};

int sm_pi_hook(int request, void *data);
void sm_pi_mouse_hook_install();
int sm_pi_mouse_event(const PI_MOUSE_REC *record);
int sm_pi_queue_mouse_event(const PI_MOUSE_REC *record, int argument);
int sm_pi_mouse_event_decode(MOUSE_REPORT *report);
int sm_pi_mouse_translate(int argument, FIELD_REC **field, SCREEN_REC **screen, int flags[6], int *row, int *column);
void sm_pi_mouse_resolve(PI_MOUSE_REC *record, PI_MOUSE_HIT *hit);
int sm_pi_mouse_press_field(int field_number);
int sm_pi_mouse_is_in_field(int field_number, FIELD_REC *field);

#endif
