/*
 * devline.h - finished lines to the output device: lazy page starts and
 * ends, placement of texts inside their fields, justification, clipping at
 * the right margin, drawing and the line advance.
 */
#ifndef KORV_REPORT_DEVLINE_H
#define KORV_REPORT_DEVLINE_H

#include "korv/report/rwtypes.h"
#include "lineblock.h"

void sm_rw_device_sync(RW_HANDLE device, const RW_GEOMETRY *geometry);
void sm_rw_device_set_position(RW_HANDLE device, int32_t extent, int32_t position, const RW_GEOMETRY *geometry);
int sm_rw_device_page_end(RW_HANDLE device);
void sm_rw_device_page_top(RW_HANDLE device);
RW_ITEM *sm_rw_device_font(RW_HANDLE device, RW_ITEM *item);
int sm_rw_device_item(RW_HANDLE device, RW_ITEM *item, const RW_GEOMETRY *geometry);
int sm_rw_device_line(RW_HANDLE device, RW_LINE *line, const RW_GEOMETRY *geometry);
/* Text offsets of a line's items inside their fields. */
void sm_rw_line_offsets(RW_LINE *line);

/* Placements of PR_RW_PLACEMENT, and 4: right-justified. */
enum { RW_PLACE_FIXED = 0, RW_PLACE_LEFT_FLOAT = 1, RW_PLACE_RIGHT_FLOAT = 2, RW_PLACE_CENTRE = 3,
       RW_PLACE_RIGHT = 4 };

#endif
