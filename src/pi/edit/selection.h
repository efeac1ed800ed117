/*
 * selection.h - text selected in the platform's controls, and the
 * commands on it (cut, copy, paste, delete, select all, blanks over
 * it). Every change to the data is fed back as ordinary keys through the
 * input queue, so the executive's editing and validation see it.
 */
#ifndef KORV_PI_SELECTION_H
#define KORV_PI_SELECTION_H

#include <cstdint>

struct FIELD_REC;
struct SCREEN_REC;
struct PI_ELEMENT;

/* Bits of a TEXT_SELECTION's flags. */
enum {
    TS_SHARED = 1,     /* all occurrences in one window, not a grid column */
    TS_PRESENT = 2,    /* the platform has a selection */
    TS_SELECT_ALL = 4, /* a select-all is being built */
    TS_ONE_OCC = 8,    /* select-all of a multi-line text that is not word-wrapped */
    TS_CHARS = 16,     /* given by character offsets in the whole text */
};

/* Results of the commands. */
enum { TS_NO_SELECTION = -8, TS_NO_ELEMENT = -9, TS_PLATFORM_FAILED = -10 };
/* Sources of a paste. */
enum { PASTE_CLIPBOARD = 1, PASTE_DROP = 2 };

/* Exchanged with the platform by address; built fresh for each command. */
struct TEXT_SELECTION {
    int32_t flags;           /* TS_ bits */
    PI_ELEMENT *element;     /* a shared widget's first element */
    char *text;              /* a paste's or drop's text, the platform's own */
    char separators[8];      /* characters that end a line of that text */
    int32_t start_occ, start_off;
    int32_t end_occ, end_off; /* end exclusive */
    int32_t return_occ, return_off; /* where the cursor goes after a delete across occurrences */
    int32_t start_char, end_char;   /* offsets in the whole text of a word-wrapped field */
};

int sm_pi_text_selection_of(int index, TEXT_SELECTION *ts);
int sm_pi_text_selection_read(TEXT_SELECTION *ts);
int sm_pi_text_has_selection(int index, SCREEN_REC *screen);
int sm_pi_text_delete_selection(int index, int key);
int sm_pi_text_paste(int index, int source);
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
