/*
 * selection.h - text selected in the platform's controls, and the
 * commands on it (cut, copy, paste, delete, select all, blanks over
 * it). Every change to the data is fed back as ordinary keys through the
 * input queue, so the executive's editing and validation see it.
 */
#ifndef KORV_PI_SELECTION_H
#define KORV_PI_SELECTION_H

#include <cstdint>

#include "korv/pi/pi.h"
#include "korv/pi/platform.h"

struct FIELD_REC;
struct SCREEN_REC;
struct PI_ELEMENT;

/* Results of the commands. */
enum { TS_NO_SELECTION = -8, TS_NO_ELEMENT = -9, TS_PLATFORM_FAILED = -10 };

int sm_pi_text_selection_of(int index, TEXT_SELECTION *ts);
int sm_pi_text_selection_read(TEXT_SELECTION *ts);
int sm_pi_text_has_selection(int index, SCREEN_REC *screen);
int sm_pi_text_copy(int index);
int sm_pi_text_cut(int index);
int sm_pi_text_select_all(int index, TEXT_SELECTION *ts);
int sm_pi_text_select_all_cursor(int index);
int sm_pi_text_replace_selection(int index);
int sm_pi_text_clear_selection(int index);
int sm_pi_text_selection_span(int index, int *start);
/* Characters of a display range of an element that are not data. */
int sm_pi_text_nondata_count(FIELD_REC *field, int offset, int length);

#endif
