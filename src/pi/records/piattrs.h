/*
 * piattrs.h - PI_ATTRS: the platform-side settings of a widget, screen,
 * label or group, read from the add-in property edits (type 62) of its
 * edit list. Codes are property ids less 3072.
 */
#ifndef KORV_PI_PIATTRS_H
#define KORV_PI_PIATTRS_H

#include <cstdint>

#include "length.h"

struct EXT_BLOCK;
struct SCREEN_REC;

/* Flag bits of PI_ATTRS::flags. */
enum {
    PA_NOT_FLAG17 = 1,
    PA_NOT_FLAG18 = 2,
    PA_FRAME = 4,
    PA_FLAG16 = 8,
    PA_POSITION_REGION = 16,
    PA_WALLPAPER_STYLE = 32,
};

enum { PI_ATTR_STRINGS = 8 };

struct PI_ATTRS {
    char *strings[PI_ATTR_STRINGS]; /* font, code 12, pointer, icon or active pixmap, armed, inactive, code 21, wallpaper */
    PI_LENGTH height, width, start_column, start_row, end_column, end_row;
    float horizontal_anchor, vertical_anchor;
    PI_LENGTH spacing;
    int32_t flags;
    int32_t border_style;
    PI_LENGTH length22, length23, grid_height, grid_width;
    int16_t design_cell_width, design_cell_height;
    int16_t width_pixels, height_pixels, value43, committed_x, committed_y, committed_end_x, committed_end_y;
    PI_LENGTH window_height, window_width, min_horizontal_space, min_vertical_space, region_margin, region_margin2;
    int16_t horizontal_shrinking, vertical_shrinking;
    int16_t flag157, flag158;
    PI_LENGTH min_width, min_height, max_width, max_height, row_margin;
};

PI_ATTRS *sm_pi_attrs_new();
void sm_pi_attrs_free(PI_ATTRS *attrs);
/* Reads the add-in property edits of an object's chain into the record. */
/* screen: the object's, made current while colon references expand. */
void sm_pi_attrs_fill(PI_ATTRS *attrs, EXT_BLOCK **chain, SCREEN_REC *screen = nullptr);
/* Its strings by attribute kind: 0 the font, 4 and 6 the icon or active
   pixmap, 5 the pointer, 10 the title, 17 the wallpaper; others null. */
const char *sm_pi_attrs_string(const PI_ATTRS *attrs, int kind);
/* Kind 18: the wallpaper is tiled; 0 for any other kind. */
int sm_pi_attrs_flag(const PI_ATTRS *attrs, int kind);
/* The border style of a name: "default" 11 ... "sunken" 26, any other 10. */
int pi_border_style(const char *name);

#endif
