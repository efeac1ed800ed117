/*
 * scale.h - scale widgets: a value between two limits shown as a thumb on
 * a track, kept as a scaled integer (the value times ten to its decimal
 * places); the parameters, limits, thumb cell, page step and the text
 * conversions.
 */
#ifndef KORV_EXECUTIVE_SCALE_H
#define KORV_EXECUTIVE_SCALE_H

#include <cstdint>

#include "korv/model/screen.h"

enum { WT_SCALE_HORIZONTAL = 10, WT_SCALE_VERTICAL = 11 };
/* The parameter edit and its length. */
enum { SCALE_EDIT = 14, SCALE_PARAMS_LENGTH = 12 };

/* The 12-byte parameter item (length, code, two reserved words, decimal
   places, track lines), in a scratch buffer; older forms converted. */
const unsigned char *scale_params(WIDGET_REC *widget);
int scale_places(WIDGET_REC *widget);
int32_t scale_low(WIDGET_REC *widget);
int32_t scale_high(WIDGET_REC *widget);
int scale_track_cells(WIDGET_REC *widget);
int32_t scale_page_step(WIDGET_REC *widget);
int32_t scale_value_read(FIELD_REC *element);
void scale_value_set(FIELD_REC *element, int32_t value);
/* The value each element holds becomes the value the scale shows: clamped
   to the limits (blank: the low limit), with its decimal places. */
void scale_value_prop_sync(WIDGET_REC *widget);
int scale_thumb_pos(FIELD_REC *element);
int scale_value_width(WIDGET_REC *widget);
void scale_length_fit(WIDGET_REC *widget);
/* The track's length in cells: the element length of a horizontal scale,
   the track lines of a vertical one. */
int scale_track_length(WIDGET_REC *widget);
/* The value for a position p along the track (from the low end). */
int32_t scale_value_at(WIDGET_REC *widget, int p);

int32_t scaled_parse(const char *text, int places);
char *scaled_format(char *buffer, int places, int32_t value);
int decimal_length(int32_t value);

#endif
