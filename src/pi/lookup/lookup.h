/*
 * lookup.h - the screens as the platform core finds them: by id, name or
 * owned object, in display-list or window-stack order; sibling runs
 * (windows shown together) and making a screen the current window.
 */
#ifndef KORV_PI_LOOKUP_H
#define KORV_PI_LOOKUP_H

#include <cstdint>

struct SCREEN_REC;
struct FIELD_REC;
struct REGION_REC;
struct DATA_REF;

/* Keys of sm_pi_screen_lookup. */
enum {
    LOOKUP_WIDGET = 4,
    LOOKUP_REGION = 11,
    LOOKUP_BOX = 12,
    LOOKUP_STACK_DEPTH = 18,
    LOOKUP_NAME = 19,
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
/* The screen current for the interpreter too; null takes it back. */
void sm_pi_fake_wselect(SCREEN_REC *screen);
/* The screen resized in lines and columns as if it were current (a zoom
   over another screen closed first); the resizer's answer, -1 without a
   screen. */
int sm_pi_screen_resize(SCREEN_REC *screen, int rows, int columns);

/* The window stack (the same chain as the display list here). */
SCREEN_REC *sm_pi_window_stack();
SCREEN_REC *sm_pi_stack_next(SCREEN_REC *screen);
SCREEN_REC *sm_pi_current_screen();
int32_t sm_pi_screen_id(SCREEN_REC *screen);
const char *sm_pi_screen_name(SCREEN_REC *screen);
/* Null when the number is out of range. */
FIELD_REC *sm_pi_screen_field(SCREEN_REC *screen, int field_number);
int sm_pi_screen_current_fieldno(SCREEN_REC *screen);
/* The occurrence the current field shows when the screen is current; 0. */
int sm_pi_screen_current_occurrence(SCREEN_REC *screen);

/* Flags of the screen record; 0 for none. */
int sm_pi_screen_in_design(SCREEN_REC *screen);
int sm_pi_screen_flag8(SCREEN_REC *screen);
int sm_pi_screen_flag16(SCREEN_REC *screen);
int sm_pi_screen_flag17(SCREEN_REC *screen);
int sm_pi_screen_flag18(SCREEN_REC *screen);
int sm_pi_screen_no_platform(SCREEN_REC *screen);
int sm_pi_screen_inquiry_positive(SCREEN_REC *screen, int code);
/* The screen's edit of that type (length and type bytes first), null. */
const unsigned char *sm_pi_screen_ext_value(SCREEN_REC *screen, int type);
const char *sm_pi_screen_help_topic(SCREEN_REC *screen);
int sm_pi_screen_ext91_off(SCREEN_REC *screen);
int sm_pi_screen_ext91_on(SCREEN_REC *screen);
/* Every element, region and box recomputes its attributes. */
void sm_pi_screen_attrs_invalidate(SCREEN_REC *screen);

/* Regions for the platform. */
REGION_REC *sm_pi_screen_first_region(SCREEN_REC *screen);
REGION_REC *sm_pi_region_next(REGION_REC *region);
int sm_pi_screen_region_count(SCREEN_REC *screen);
/* Its length; its line and column through the outputs. */
int sm_pi_region_position(REGION_REC *region, int *line, int *column);
/* A region has no hidden byte of its own: it is hidden only by the
   container it lies in. */
int sm_pi_region_shown(REGION_REC *region);
const unsigned char *sm_pi_region_ext(REGION_REC *region, int type);
int sm_pi_region_size_to_contents(REGION_REC *region);

/* The group of a referenced field element; null for other references. */
const char *sm_pi_field_group_name(DATA_REF *ref);
int sm_pi_field_in_group(FIELD_REC *field);

/* 1 on, 2 off, anything else only asks; 1 when insert mode was on, else 2. */
int sm_pi_insert_mode(int mode);

#endif
