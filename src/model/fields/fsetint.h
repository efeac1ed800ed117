/*
 * fsetint.h - what the field-settings files share: the element steps of a
 * widget, repaint marks, and the reshaping steps behind the FD_ codes.
 */
#ifndef KORV_FSETINT_H
#define KORV_FSETINT_H

#include "korv/model/fieldset.h"

/* Widget types reshaping treats apart. */
enum {
    WT_LIST_TEXT = 3,   /* multiline text */
    WT_RADIO = 6,
    WT_CHECK = 7,
    WT_LIST_BOX = 9,
    WT_SCALE_H = 10,
    WT_SCALE_V = 11,
};
/* Characters of the selection mark in radio buttons and check boxes. */
constexpr int CHECK_MARK_WIDTH = 4;
/* Longest element or data length an element text holds. */
constexpr int FSET_MAX_LENGTH = 255;
/* Add-in properties of the platform layer that a setting makes stale. */
enum { ADDIN_HEIGHT = 13, ADDIN_WIDTH = 14, ADDIN_COLUMN = 15, ADDIN_LINE = 16, ADDIN_GAPS = 17 };
/* Widget flag: the widget keeps out of container membership updates. */
constexpr uint16_t WF_NO_CONTAINER = 0x200;
/* Screen flags: the cursor position must be recomputed; no group marks. */
constexpr uint32_t SF_CURSOR_UPDATE = 0x400000;
constexpr uint32_t SF_NO_GROUP_MARKS = 0x80;

inline bool is_check_type(const WIDGET_REC *w) { return w->widget_type == WT_RADIO || w->widget_type == WT_CHECK; }
inline bool is_scale(const WIDGET_REC *w) { return w->widget_type == WT_SCALE_H || w->widget_type == WT_SCALE_V; }
bool ws_present();

/* Row and column steps between elements (1 and 0 for one element). */
void element_steps(const WIDGET_REC *widget, int *row_step, int *column_step);
/* The widget's rectangle marked for repainting; its elements marked changed. */
void widget_rect_mark(WIDGET_REC *widget);
void widget_repaint(WIDGET_REC *widget);
/* Notice {code, {2, widget}} of a changed platform property, with the add-in
   property removed first. */
void platform_property_changed(WIDGET_REC *widget, int property);

/* Reshaping steps; 0 or -1 (nothing changed on -1). */
int element_length_set(WIDGET_REC *widget, int length, bool internal);
int data_length_set(WIDGET_REC *widget, int length);
int element_count_set(WIDGET_REC *widget, int count, bool internal);
SHIFT_INFO *shift_block_attach(WIDGET_REC *widget, int increment);
void shift_block_remove(WIDGET_REC *widget);

/* A vertical scale's track length stored in its parameter edit. */
int scale_track_store(WIDGET_REC *widget, int track);

/* The fields sorted by position and renumbered, groups and name index
   rebuilt; the synchronised groups are left alone. */
void screen_fields_order(SCREEN_REC *screen);

#endif
