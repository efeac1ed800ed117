/*
 * piframe.h - the frame the platform draws around a widget whose
 * attributes ask for one: its border style, background colour and two
 * frame lengths in pixels, owned by the widget's PI_WIDGET.
 */
#ifndef KORV_PI_PIFRAME_H
#define KORV_PI_PIFRAME_H

#include <cstdint>

struct PI_WIDGET;
struct PI_ATTRS;

struct PI_FRAME {
    void *platform;      /* the platform's record of the frame */
    PI_WIDGET *widget;
    uint8_t style;       /* border style (attribute code 20) */
    char *colour;        /* background colour name; null */
    int16_t first_horizontal, first_vertical, second_horizontal, second_vertical;
};

/* The record made or brought up to date from the widget's attributes;
   dropped when they ask for no frame. -1 without memory. */
int pi_frame_take_over(PI_WIDGET *widget, const PI_ATTRS *attrs);
/* The frame lengths of the attributes in pixels. */
void pi_frame_measure(PI_WIDGET *widget, const PI_ATTRS *attrs);
/* Platform 1792; a refused frame is freed and the answer returned. */
int sm_pi_frame_create(PI_WIDGET *widget);
/* Platform 1793 for a made frame; the record is freed unless kept. */
void sm_pi_frame_release(PI_WIDGET *widget, int keep);
void *sm_pi_frame_platform_rec(const PI_FRAME *frame);
void sm_pi_frame_set_platform_rec(PI_FRAME *frame, void *record);
int sm_pi_frame_style(const PI_FRAME *frame);
PI_WIDGET *sm_pi_frame_widget(const PI_FRAME *frame);
/* A frame has a background only: *foreground is always null. 0, or -2
   without a frame. */
int sm_pi_frame_colors(const PI_FRAME *frame, const char **foreground, const char **background);

#endif
