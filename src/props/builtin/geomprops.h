/*
 * geomprops.h - widget geometry, array and scrolling rows: the sub-table,
 * its handlers, and what the handler files share.
 */
#ifndef KORV_PROPS_GEOMPROPS_H
#define KORV_PROPS_GEOMPROPS_H

#include "korv/wsrequests.h"
#include "korv/model/screen.h"
#include "korv/props.h"

extern const PROP_ROW_MASK_FUNCS widget_geometry[];
/* Value limits and decimal places of scales. */
extern const PROP_ROW_MASK_FUNCS widget_scale_values[];

/* Position, length, element count, spacing, orientation, size to
   contents and data length. */
int32_t prop_geometry_get(PROP_REQUEST *r);
int32_t prop_geometry_set(PROP_REQUEST *r);
/* Shift block rows. */
int32_t prop_shift_get(PROP_REQUEST *r);
int32_t prop_shift_set(PROP_REQUEST *r);
/* Array information rows. */
int32_t prop_scroll_get(PROP_REQUEST *r);
int32_t prop_scroll_set(PROP_REQUEST *r);
/* Position rows of scales. */
int32_t prop_scale_geometry_get(PROP_REQUEST *r);
int32_t prop_scale_geometry_set(PROP_REQUEST *r);
int32_t prop_scale_value_get(PROP_REQUEST *r);
int32_t prop_scale_value_set(PROP_REQUEST *r);

namespace geom {
/* Property ids of the rows. */
enum {
    START_ROW = 100, START_COLUMN = 101, END_ROW = 102, END_COLUMN = 103, LENGTH = 104, MAX_DATA_LENGTH = 105,
    SHIFT_INCREMENT = 106, HOR_SCROLL_BAR = 107, CURRENT_OFFSET = 108, ARRAY_SIZE = 109, SPACING = 110,
    HORIZONTAL = 111, ONSCREEN_ROWS = 112, SCROLLING = 113, MAX_OCCURRENCES = 114, NUM_OCCURRENCES = 115,
    SCROLL_INCREMENT = 116, VERT_SCROLL_BAR = 117, CIRCULAR = 118, ALT_SCROLL_FUNC = 119, FIRST_OCCURRENCE = 120,
    SIZE_TO_CONTENTS = 127,
};
/* Widget types the rows tell apart. */
enum {
    WT_MULTILINE = 3, WT_RADIO = 6, WT_CHECK = 7, WT_LIST_BOX = 9, WT_HSCALE = 10, WT_VSCALE = 11,
};
/* Window-system requests: a platform property changed {2, widget}, the
   vertical and the horizontal scroll bar shown or removed. */
/* Codes of request 3081. */
enum { PROPERTY_CONTENTS = 0, PROPERTY_HEIGHT = 13, PROPERTY_WIDTH = 14, PROPERTY_SCROLLING = 17 };

inline WIDGET_REC *widget_of(PROP_REQUEST *r) { return static_cast<WIDGET_REC *>(r->object); }
bool grid_member(const WIDGET_REC *w);
bool word_wrapped(const WIDGET_REC *w);
bool ws_present();
/* Request 3081 with the code and {2, widget}. */
void property_changed(WIDGET_REC *w, int code);
/* sm_fset on the widget's first element with its screen current. */
int fset(WIDGET_REC *w, int code, int value);
} // namespace geom

#endif
