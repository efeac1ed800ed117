/*
 * pigroup.h - PI_GROUP and PI_LABEL: the platform records of a screen's
 * boxes (lines, boxes, grids, charts, tab cards) and text regions, made
 * with the screen's window or queued by the model's requests, measured
 * from their add-in properties and re-sent when marked changed.
 */
#ifndef KORV_PI_PIGROUP_H
#define KORV_PI_PIGROUP_H

#include <cstdint>

#include "korv/model/screen.h"

struct PI_SCREEN;
struct PI_ATTRS;
struct COLOR_SPEC;

/* What changed in a label since the last sync. */
enum { PLC_COLOURS = 1, PLC_SIZE = 2, PLC_ATTRIBUTES = 4 };

struct PI_LABEL {
    EXT_BLOCK head;            /* tag 4 in the region's chain */
    void *platform;            /* the platform's label record */
    REGION_REC *region;
    PI_SCREEN *screen;         /* owner */
    PI_ATTRS *attrs;           /* only while built or measured again */
    float horizontal_anchor, vertical_anchor;
    int32_t flags;             /* the attribute flags 1 and 2 */
    int16_t height, width;     /* pixels */
    int16_t x, y;              /* pixels; -1 until measured */
    COLOR_SPEC *colours;
    uint8_t changes;           /* PLC_ bits */
    int16_t committed_width, committed_height, committed_x, committed_y;
};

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

/* Platform 1540's record: a line's thickness. */
struct PI_THICKNESS_REQ {
    PI_GROUP *group;
    int16_t width;
};
/* Platform 1541's record, and 1543's with the frame insets. */
struct PI_GROUP_RECT_REQ {
    PI_GROUP *group;
    int16_t x, y, width, height;
    int16_t top, bottom, left, right;
};
/* Platform 1280 and 1282's record. */
struct PI_LABEL_REQ {
    PI_SCREEN *screen;
    PI_LABEL *label;
};

PI_LABEL *sm_pi_label_of(REGION_REC *region);
REGION_REC *sm_pi_label_object(PI_LABEL *label);
PI_GROUP *sm_pi_group_of(BOX_REC *box);
BOX_REC *sm_pi_group_object(PI_GROUP *group);
void *sm_pi_group_platform_rec(PI_GROUP *group);
void sm_pi_group_set_platform_rec(PI_GROUP *group, void *record);
void *sm_pi_label_platform_rec(PI_LABEL *label);
void sm_pi_label_set_platform_rec(PI_LABEL *label, void *record);
int sm_pi_group_kind(PI_GROUP *group);
/* Widths, then left and top; 0, or -2 without a group. */
int sm_pi_group_rect(PI_GROUP *group, int *width1, int *width2, int *left, int *top);
int sm_pi_group_has_change(PI_GROUP *group, int mask);
/* The box, its screen or a container around it hidden, outside design. */
int sm_pi_group_is_hidden(PI_GROUP *group);
/* 0, or -2; sizes that are 0 asked of the platform for a label that
   sizes to its contents. */
int sm_pi_label_size(PI_LABEL *label, int *width, int *height);
int sm_pi_label_flag1(PI_LABEL *label);
int sm_pi_label_flag2(PI_LABEL *label);
int sm_pi_label_flag4(PI_LABEL *label);

/* Requests of the window-system hook. */
int sm_pi_label_create_request(REGION_REC *region);
int sm_pi_label_rebuild_request(REGION_REC *region, int rebuild);
int sm_pi_label_colors_request(REGION_REC *region);
int sm_pi_label_resize_request(REGION_REC *region);
int sm_pi_label_attr_request(REGION_REC *region);
int sm_pi_group_create_request(BOX_REC *box);
int sm_pi_group_rebuild_request(BOX_REC *box, int rebuild);
int sm_pi_group_mark_changed(BOX_REC *box, int mask);
/* The global grid-line width set (unless -1); the current one. */
int sm_pi_grid_line_width(int value);

/* Property changes routed from request 3081. */
int sm_pi_label_prop_changed(PI_LABEL *label, int property);
int sm_pi_group_prop_changed(PI_GROUP *group, int property);

/* Work of the screen: every label and group made with the window, the
   queued ones made and the changed ones re-sent at a sync, all destroyed
   when the window goes. */
void sm_pi_drawn_build(PI_SCREEN *ps);
void sm_pi_drawn_sync(PI_SCREEN *ps);
void sm_pi_drawn_destroy(PI_SCREEN *ps, int keep);
/* Measured again from the attribute record (the group's geometry). */
int sm_pi_group_measure(PI_GROUP *group);

#endif
