/*
 * wrapsel.h - selecting and editing keys of word-wrapped text. The lines
 * are the platform's (its control wraps by pixels), so line and page moves
 * ask the platform where an offset lands.
 */
#ifndef KORV_PI_WRAPSEL_H
#define KORV_PI_WRAPSEL_H

#include <cstdint>

#include "korv/pi/platform.h"

struct FIELD_REC;
struct TEXT_SELECTION;


/* Which end of a selection a key moves. */
enum SelectSide { SIDE_NONE, SIDE_START, SIDE_END };

/* The selecting key of a word-wrapped field, the selection already built
   and read; the answer of the selection-key request. */
int pi_wrap_select_key(int key, FIELD_REC *field, TEXT_SELECTION &ts, bool plain, SelectSide side, bool consumed);
/* Editing keys of a word-wrapped field: 1 when carried out here. */
int sm_pi_wrap_edit_key(int key, FIELD_REC *field);

#endif
