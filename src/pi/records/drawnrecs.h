/*
 * drawnrecs.h - PI_GROUP and PI_LABEL: the platform records that hang on
 * a screen's boxes and text regions (tag 4 of their chains), and finding
 * them.
 */
#ifndef KORV_PI_DRAWNRECS_H
#define KORV_PI_DRAWNRECS_H

#include <cstdint>

#include "korv/model/screen.h"
#include "korv/pi/groups.h"
#include "korv/pi/platform.h"

struct PI_SCREEN;
struct PI_ATTRS;
struct COLOR_SPEC;


/* Change mask of a group. */
enum {
    PGC_COLOURS = 1,
    PGC_BORDER = 2,
    PGC_ATTR_4 = 4,
    PGC_ATTR_8 = 8,
    PGC_ATTR_16 = 16,
    PGC_ATTR_32 = 32,
    PGC_PROP_54 = 64,
    PGC_PROP_55 = 128,
    PGC_CHART_DATA = 512,
    PGC_CHART_REDRAW_DATA = 2048,
    PGC_CHART_REDRAW = 4096,
    PGC_GRID_MOVED = 8192,
    PGC_MEMBER = 16384,
};
/* Flags of a group. */
enum { PGF_BOX = 1, PGF_CHART_WINDOW = 2 };

struct PI_GROUP {
    EXT_BLOCK head;            /* tag 4 in the box's chain */
    void *platform;            /* the platform's group record */
    BOX_REC *box;
    PI_SCREEN *screen;         /* owner */
    PI_ATTRS *attrs;           /* only while built or measured again */
    uint8_t border_style;      /* 11 default, 12-26 named */
    uint8_t kind;              /* GK_ group kind */
    int16_t width1, width2;    /* answered before left and top; 0 unless set */
    int16_t left, top, right, bottom; /* pixels, inclusive; left and top -1 until measured */
    float horizontal_anchor, vertical_anchor;
    void *layout;              /* the layout context while a layout runs */
    int16_t min_horizontal_space, min_vertical_space; /* pixels, -1 unset */
    int16_t horizontal_margin, vertical_margin;       /* pixels, -1 unset */
    int16_t horizontal_shrinking, vertical_shrinking; /* characters, 'D' default */
    COLOR_SPEC *colours;
    int32_t changes;           /* PGC_ mask */
    int32_t flags;             /* PGF_ bits */
    int16_t committed_left, committed_top, committed_right, committed_bottom;
    int16_t width, height;     /* pixels; 0 not set (a grid's size) */
    int16_t committed_width, committed_height;
    int16_t auto_horizontal, auto_vertical; /* automatic resize words */
    int16_t min_width, min_height;
    int16_t max_width, max_height;
    int32_t grid_line_width;   /* grids only */
};

REGION_REC *sm_pi_label_object(PI_LABEL *label);
void sm_pi_label_set_platform_rec(PI_LABEL *label, void *record);

#endif
