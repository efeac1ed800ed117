/*
 * editmask.h - edit masks: literals a field shows between the positions that
 * take input. The stored form is one pair of bytes per display position: a
 * kind ('0' literal, '1' data) and the literal or the data position's class
 * ('9' digit, 'A' letter or digit, 'X' letter, '*' anything).
 */
#ifndef KORV_EDITMASK_H
#define KORV_EDITMASK_H

#include <cstddef>

#include "korv/executive/fieldforms.h"

enum { PR_E_BAD_MASK = -104, EDITMASK_MAX_STORED = 253, EDITMASK_MAX_SOURCE = 253 };

/* Character edits (low four bits of a field's first flag byte). */
enum { DIGIT = 1, YES_NO = 2, ALPHA = 3, NUMERIC = 4, ALPHNUM = 5, FCMASK = 6, EDMASK = 7 };

/* What the offset helpers need of a field element: its stored mask (null when
 * the field uses none), its length and whether it is right-justified. */
struct MASK_VIEW {
    const char *mask;
    int length;
    bool right;
};

/* Source -> stored form into out (size bytes with the NUL); the stored length,
 * or -1 for an invalid source or one that does not fit. */
int editmask_compile(const char *source, char *out, size_t size);

/* Display -> data and data -> display into out (length bytes, blank-padded,
 * then a NUL). */
void editmask_strip_into(const char *mask, const char *text, char *out, int length, bool right);
void editmask_merge_into(const char *mask, const char *data, char *out, int length, bool right);

/* 0, or -1 when the data does not fit the mask. */
int editmask_check_data(const char *mask, const char *data, int length, bool right);
/* 1 when every data position is filled; without a mask every character. */
int editmask_filled_data(const char *mask, const char *data, int length, bool right);

int editmask_literal_count(const MASK_VIEW &element, int n);
int editmask_data_offset(const MASK_VIEW &element, int display_offset);
int editmask_data_offset_at(const MASK_VIEW &element, int display_offset);
int editmask_display_offset(const MASK_VIEW &element, int data_offset);
/* 0 when the display position takes input, -1 when it does not; ch is the
 * field's character at that position. */
int field_position_is_data(const MASK_VIEW &element, int char_edit, int ch, int position);

#endif
