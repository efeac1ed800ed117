/*
 * spread.h - layout items moved along each axis so that grown items push
 * their neighbours apart while every item keeps its anchor, the designed
 * order and the minimum spacing. The work is done in whole numbers of a
 * common unit in which both the design unit and the target unit are
 * exact.
 */
#ifndef KORV_PI_SPREAD_H
#define KORV_PI_SPREAD_H

#include <cstdint>

/* Kinds of layout items; a box's edges carry their edge number in the
   high byte. */
enum {
    LI_WIDGET = 1,
    LI_LABEL = 2,
    LI_HLINE = 3,
    LI_VLINE = 4,
    LI_BOX = 5,
    LI_CONTAINER = 6,
    LI_EDGE_MASK = 0xFF00,
};
enum { LI_HIDDEN_INACTIVE = 1 };
enum { ANCHOR_START = 0, ANCHOR_CENTRE = 1, ANCHOR_END = 2 };

struct LAYOUT_AXIS {
    int16_t designed_offset; /* pixels of the design */
    int32_t computed_offset; /* out, target units */
    int16_t anchor;          /* ANCHOR_ value */
    int16_t designed_extent; /* pixels of the design */
    int32_t wanted_extent;   /* target units */
};

struct LAYOUT_ITEM {
    int16_t kind;
    int16_t sequence;
    int16_t flags; /* LI_HIDDEN_INACTIVE */
    void *object;
    LAYOUT_AXIS axis[2]; /* horizontal, vertical */
};

struct SPREAD_AXIS {
    int16_t source_unit;  /* pixels per design step */
    int16_t target_unit;  /* the cell in pixel mode, 1 in cell mode */
    int16_t min_spacing;
    int16_t region_margin;
    int16_t extra_growth; /* out */
    int16_t available;    /* extent of the area */
    int16_t reserve;      /* out: trailing reserve */
};

struct SPREAD_REQ {
    SPREAD_AXIS axis[2];
    int32_t shrink[2];    /* the shrinking mode is not "P" */
    int32_t count;
    LAYOUT_ITEM *items;
};

/* Flags of a spread. */
enum { SPREAD_PLAIN_LCM = 1, SPREAD_PLACE_MASK = 6 };

/* 0, or -1 when memory ran out (nothing changed then). */
int pi_spread(SPREAD_REQ *request, int flags);
/* The common unit of two units: twice their least common multiple. */
int pi_common_unit(int source_unit, int target_unit, int flags);

#endif
