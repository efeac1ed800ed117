/*
 * rwlinepos.h - moving the objects of a report-format screen: apart from the
 * definitions so that loading a structure can convert positions without them.
 */
#ifndef KORV_REPORT_RWLINEPOS_H
#define KORV_REPORT_RWLINEPOS_H

#include "korv/model/screen.h"

/* A report-format screen drawn with a border loses it; its contents move
 * up and left by a line and a column where nothing uses the first ones. */
void sm_rw_layout_convert(SCREEN_REC *screen);
/* Moves the objects of a GUI report-format screen down onto whole lines
 * (their start rows, and the end rows of boxes, lines and charts), keeping
 * different positions on different lines; the pixel positions follow and
 * the screen grows by the last move. */
void sm_rw_line_snap(SCREEN_REC *screen);

#endif
