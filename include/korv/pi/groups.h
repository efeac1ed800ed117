/*
 * groups.h - what a platform layer reads of the core's drawn objects: the
 * records of a screen's boxes, lines and containers (PI_GROUP) and of the
 * frames drawn around widgets (PI_FRAME), and the requests it answers for
 * them.
 */
#ifndef KORV_PI_GROUPS_H
#define KORV_PI_GROUPS_H

#include <cstdint>

struct BOX_REC;
struct PI_LABEL;
struct REGION_REC;
struct PI_GROUP;
struct PI_WIDGET;

/* Group kinds, from a box's flags. */
enum {
    GK_BOX = 0,
    GK_HLINE = 1,
    GK_VLINE = 2,
    GK_FULL_WIDTH = 3,
    GK_GRID = 4,
    GK_CHART = 5,
    GK_TAB_CARD = 6,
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

PI_GROUP *sm_pi_group_of(BOX_REC *box);
BOX_REC *sm_pi_group_object(PI_GROUP *group);
void *sm_pi_group_platform_rec(PI_GROUP *group);
void sm_pi_group_set_platform_rec(PI_GROUP *group, void *record);
int sm_pi_group_kind(PI_GROUP *group);
/* The border style of its style name (edit 88), 11 when none is known. */
int sm_pi_group_border_style(BOX_REC *group);
/* Widths, then left and top; 0, or -2 without a group. */
int sm_pi_group_rect(PI_GROUP *group, int *width1, int *width2, int *left, int *top);
/* Its attribute text of a kind (0 the font); only while the platform
   makes its record, null otherwise. */
const char *sm_pi_group_attr(PI_GROUP *group, int code);
int sm_pi_group_has_change(PI_GROUP *group, int mask);
/* The box, its screen or a container around it hidden, outside design. */
int sm_pi_group_is_hidden(PI_GROUP *group);
int sm_pi_group_mark_changed(BOX_REC *box, int mask);
/* Charts: the data marked changed (drawn again at the next refresh); the
   chart drawn by the chart library (when its data changed) and the
   platform told to show it; marked and refreshed. */
void sm_pi_chart_mark_changed(PI_GROUP *group);
int sm_pi_chart_refresh(PI_GROUP *group);
int sm_pi_chart_refresh_changed(PI_GROUP *group);
/* Its colour texts and flags (foreground and background null when unset). */
int sm_pi_group_colors(PI_GROUP *group, const char **foreground, const char **background, int *flags,
                       void **inherited);
/* Where the platform draws a box's title: 1 left, 2 right, 0 centred. */
int sm_pi_object_state(const BOX_REC *box);
/* The box's title (its label), null when empty; valid until the next call. */
const char *sm_pi_widget_icon_text(BOX_REC *box);

/* The label record of a text region, and the platform's record of it. */
PI_LABEL *sm_pi_label_of(REGION_REC *region);
void *sm_pi_label_platform_rec(PI_LABEL *label);

/* The frame the platform draws around a widget whose attributes ask for
   one, owned by the widget's PI_WIDGET. */
struct PI_FRAME {
    void *platform;      /* the platform's record of the frame */
    PI_WIDGET *widget;
    uint8_t style;       /* border style (attribute code 20) */
    char *colour;        /* background colour name; null */
    int16_t first_horizontal, first_vertical, second_horizontal, second_vertical;
};

void *sm_pi_frame_platform_rec(const PI_FRAME *frame);
void sm_pi_frame_set_platform_rec(PI_FRAME *frame, void *record);
int sm_pi_frame_style(const PI_FRAME *frame);
PI_WIDGET *sm_pi_frame_widget(const PI_FRAME *frame);
/* A frame has a background only: *foreground is always null. 0, or -2
   without a frame. */
int sm_pi_frame_colors(const PI_FRAME *frame, const char **foreground, const char **background);

#endif
