/*
 * piframe.h - the frame the platform draws around a widget whose
 * attributes ask for one: its border style, background colour and two
 * frame lengths in pixels, owned by the widget's PI_WIDGET.
 */
#ifndef KORV_PI_PIFRAME_H
#define KORV_PI_PIFRAME_H

#include <cstdint>
#include "korv/pi/groups.h"

struct PI_WIDGET;
struct PI_ATTRS;


/* The record made or brought up to date from the widget's attributes;
   dropped when they ask for no frame. -1 without memory. */
int pi_frame_take_over(PI_WIDGET *widget, const PI_ATTRS *attrs);
/* The frame lengths of the attributes in pixels. */
void pi_frame_measure(PI_WIDGET *widget, const PI_ATTRS *attrs);
/* Platform 1792; a refused frame is freed and the answer returned. */
int sm_pi_frame_create(PI_WIDGET *widget);
/* Platform 1793 for a made frame; the record is freed unless kept. */
void sm_pi_frame_release(PI_WIDGET *widget, int keep);

#endif
