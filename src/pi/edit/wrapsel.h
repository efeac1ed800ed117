/*
 * wrapsel.h - selecting and editing keys of word-wrapped text. The lines
 * are the platform's (its control wraps by pixels), so line and page moves
 * ask the platform where an offset lands.
 */
#ifndef KORV_PI_WRAPSEL_H
#define KORV_PI_WRAPSEL_H

#include <cstdint>

struct FIELD_REC;
struct TEXT_SELECTION;

/* Exchanged with the platform by address (operation 3091): the line that
   holds an offset; with the trim flag an end after a blank is one less. */
struct WRAP_BOUNDS_REQ {
    FIELD_REC *field; /* the widget's first element */
    int32_t offset;
    int32_t start; /* written by the platform */
    int32_t end;   /* written by the platform */
};

/* Exchanged with the platform by address (operation 3092): an offset moved
   by lines at the same pixel position; with the from-top flag the window's
   top line is moved instead. */
struct WRAP_MOVE_REQ {
    FIELD_REC *field; /* the widget's first element */
    int32_t lines;    /* signed */
    int32_t offset;
    int32_t result; /* written by the platform */
};

/* Which end of a selection a key moves. */
enum SelectSide { SIDE_NONE, SIDE_START, SIDE_END };

/* The selecting key of a word-wrapped field, the selection already built
   and read; the answer of the selection-key request. */
int pi_wrap_select_key(int key, FIELD_REC *field, TEXT_SELECTION &ts, bool plain, SelectSide side, bool consumed);
/* Editing keys of a word-wrapped field: 1 when carried out here. */
int sm_pi_wrap_edit_key(int key, FIELD_REC *field);

#endif
