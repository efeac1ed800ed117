/*
 * zoom.h - the zoom view: a field's array, with the arrays that scroll
 * with it, shown in a window of its own with every occurrence it has room
 * for and every column as wide as its data; zoom levels stacked and left
 * one at a time.
 */
#ifndef KORV_EXECUTIVE_ZOOM_H
#define KORV_EXECUTIVE_ZOOM_H

/* The ZOOM key on a field: -1 (SM_FNUM shown) for a bad field or
   occurrence, 0 when nothing can be zoomed, 1 when a zoom view is open. */
int zoom_field(int field, int occurrence);
/* Closes the top zoom level, its data written back below it. */
void zoom_leave();
/* Closes every zoom level, the zoomed arrays brought up to date; 1 when
   one was open. */
int zoom_close();
void zoom_close_all();
/* Around field processing of a key typed in a zoom window: suspend makes
   the underlying screen current, its cursor on the array, occurrence and
   offset the zoom window's cursor stands for, with what was typed written
   down to the arrays; resume brings the arrays' data up into the columns
   and the zoom window back, its cursor where the underlying cursor is (all
   levels closed when no zoom window shows that field). Each answers 1 when
   it acted. */
int zoom_suspend();
int zoom_resume();
/* After an edit in a zoom window: the arrays below take what was typed. */
void zoom_update();
/* Zoom levels open now. */
int zoom_levels();

struct SCREEN_REC;
struct FIELD_REC;
struct WIDGET_REC;
/* For the platform layer: the screen under the zoom windows when the
   screen is the top zoom window and its cursor is not on Close, with the
   field and occurrence there that its cursor stands for; else the screen
   itself. */
SCREEN_REC *zoom_windows_skip(SCREEN_REC *screen, int *field, int *occurrence);
/* The array an element of a zoom column shows; null for other elements. */
WIDGET_REC *zoom_base_screen(FIELD_REC *element);
/* The zoom column that shows an array (the top one); null when none. */
WIDGET_REC *zoom_item_field(WIDGET_REC *widget);

/* Layout of a new zoom view on the display, for the zoomed element. */
struct ZoomLayout {
    int kind;          /* bits: 1 widened to the data length, 8 more occurrences, 16 the ring shown */
    int lines;         /* window height */
    int width;         /* window width, widened */
    int rows;          /* rows per column */
    int first_line;    /* line of the first row */
    int button_line;   /* line of the Close button */
};
struct FIELD_REC;
ZoomLayout zoom_layout(FIELD_REC *element, int available_lines, int available_columns);

/* Test support. */
void zoom_reset();

#endif
