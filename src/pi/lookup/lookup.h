/*
 * lookup.h - the screens as the platform core finds them: by id, name or
 * owned object, in display-list or window-stack order; sibling runs
 * (windows shown together) and making a screen the current window.
 */
#ifndef KORV_PI_LOOKUP_H
#define KORV_PI_LOOKUP_H

#include <cstdint>

struct SCREEN_REC;

/* Keys of sm_pi_screen_lookup. */
enum {
    LOOKUP_WIDGET = 4,
    LOOKUP_REGION = 11,
    LOOKUP_BOX = 12,
    LOOKUP_STACK_DEPTH = 18,
    LOOKUP_ID = 20,
};

SCREEN_REC *sm_pi_display_list();
SCREEN_REC *sm_pi_display_next(SCREEN_REC *screen);
SCREEN_REC *sm_pi_screen_lookup(int key, intptr_t argument);
int sm_pi_screen_is_open(SCREEN_REC *screen);
int sm_pi_screens_are_siblings(SCREEN_REC *a, SCREEN_REC *b);
void sm_pi_screen_leave_siblings(SCREEN_REC *screen, int leave);
void sm_pi_screen_set_dialog(SCREEN_REC *screen, int on);
/* The current window made the screen's: sm_wselect's answer, -1 when the
   screen is not open. */
int sm_pi_screen_select(SCREEN_REC *screen);
/* Makes a screen current for the length of a call (no redisplay, no
   hooks); null takes the last one back. */
void sm_pi_fake_wselect_push(SCREEN_REC *screen);
/* 1 on, 2 off, anything else only asks; 1 when insert mode was on, else 2. */
int sm_pi_insert_mode(int mode);

#endif
