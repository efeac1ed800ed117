/*
 * maskref.h - edit masks on fields: strip, merge, check and filled on a data
 * reference, the offset helpers on a field element, and re-expressing a
 * widget's data when its mask changes.
 */
#ifndef KORV_MASKREF_H
#define KORV_MASKREF_H

#include <cstdint>

#include "korv/executive/editmasks.h"
#include "korv/model/dataref.h"
#include "editmask.h"

/* The stored mask a field uses: its character edit is EDMASK and its widget
 * carries an EDITMASK edit. Null otherwise. */
const char *field_mask(WIDGET_REC *widget, const uint8_t *flags);
/* Mask, data length and justification of an element. */
MASK_VIEW editmask_view(FIELD_REC *element);

/* 0, or -1 when the reference's data does not fit its mask. */
int editmask_check(DATA_REF *ref);
/* 1 when every data position is filled (every character without a mask). */
int editmask_filled(DATA_REF *ref);

int editmask_literal_count(FIELD_REC *element, int n);
int editmask_data_offset(FIELD_REC *element, int display_offset);
int editmask_data_offset_at(FIELD_REC *element, int display_offset);
int editmask_display_offset(FIELD_REC *element, int data_offset);
int field_position_is_data(FIELD_REC *element, int position);

#endif
