/*
 * pievents.h - what the queue, the event decoder and the device driver
 * share inside the core.
 */
#ifndef KORV_PI_PIEVENTS_H
#define KORV_PI_PIEVENTS_H

#include <cstdint>

#include "korv/pi/pi.h"

/* The largest count a word carries unchanged. */
enum { PI_WORD_MAX = 32767 };
/* Texts of internal events keep this many characters. */
enum { PI_EVENT_TEXT_MAX = 255 };

int pi_split_high(int32_t value);
int pi_split_low(int32_t value);
int32_t pi_join(int high, int low);
/* The word at a position among those waiting (0: the next), 0 past them. */
int pi_queue_peek_at(int position);

/* The unique id of a screen, as events carry it. */
int32_t pi_screen_id(SCREEN_REC *screen);
/* Ends the paste state: insert mode back as the bracket found it. */
void pi_paste_end();
/* Whether a word is a bracket word that the wait consumes at the head. */
bool pi_is_bracket_word(int word);

#endif
