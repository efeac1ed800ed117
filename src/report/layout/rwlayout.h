/*
 * rwlayout.h - the report-format screen laid out as elements (rectangles in
 * hundredths of a column and of a line), the output items made from them,
 * and the screen's areas.
 */
#ifndef KORV_REPORT_LAYOUT_H
#define KORV_REPORT_LAYOUT_H

#include <cstdint>
#include <string>

#include "korv/model/screen.h"
#include "korv/report/rwtypes.h"

enum { RW_ELEMENT_CONTINUATION = 1 };
enum { RW_ELEM_FIELD = 1, RW_ELEM_LABEL = 2, RW_ELEM_PICTURE = 12, RW_ELEM_CHART = 13 };

struct RW_ELEMENT {
    int16_t flags;
    int16_t type; /* 1 field, 2 label, 3-11 box pieces, 12 picture, 13 chart */
    int32_t x, y, w, h;
    void *object;   /* the widget, label or box */
    void *onscreen; /* the field's onscreen element, the label, the box */
};

/* Element queries. */
enum { RW_EQ_COLUMN = 1, RW_EQ_LINE = 2, RW_EQ_LENGTH = 3, RW_EQ_TEXT = 5, RW_EQ_HIDDEN = 6, RW_EQ_FIELD = 9,
       RW_EQ_BOTTOM = 12, RW_EQ_PLACEMENT = 2049, RW_EQ_VALUE = 2050, RW_EQ_SOURCE = 2051,
       RW_EQ_INITIALIZE_IN = 2052, RW_EQ_UPDATE_IN = 2053, RW_EQ_CONTEXT = 2054 };

/* A widget's report settings: its edit of type 61. */
struct RW_WIDGET_SETTINGS {
    int32_t placement;
    int32_t value_kind;
    int32_t context; /* 9999: not set */
    char source[256];
    char init_in[256];
    char update_in[256];
};
void sm_rw_widget_settings_read(EXT_BLOCK **chain, RW_WIDGET_SETTINGS *out);
/* The value kind of a widget's or text region's settings (0 without them). */
int32_t sm_rw_widget_value_kind(void *object);

/* A screen laid out by the platform in pixels (it carries its cell height
 * as an add-in), not in character cells. */
bool sm_rw_layout_gui(SCREEN_REC *screen);
/* Lays out a screen: the sorted elements (sm_rw_free) and their count;
 * null with count 0 when there are none. Mode 1 (a device that prints in
 * lines) first snaps a GUI screen's objects onto whole lines. */
RW_ELEMENT *sm_rw_layout_screen(SCREEN_REC *screen, int *count, int mode = 0);
int32_t sm_rw_element_query(const RW_ELEMENT *elements, int index, int code, void *out);
/* The widget, label or box of an element (null for none). */
void *sm_rw_element_object(const RW_ELEMENT *element);
/* A report text of the element (value source, initialise-in, update-in),
 * else the text of the property of its object; empty for none. */
std::string sm_rw_element_prop_text(const RW_ELEMENT *element, int property);
/* The text payload of a blank item: empty, no font, size 0. */
RW_ITEM_TEXT *sm_rw_blank_text();
RW_ITEM *sm_rw_layout_widget(const RW_ELEMENT *elements, int index, int32_t right_limit);

BOX_REC *sm_rw_area_marker_first(SCREEN_REC *screen);
BOX_REC *sm_rw_area_marker_next(BOX_REC *marker);
/* A marker's line; with RW_MARKER_POSITION also its position in
 * hundredths of a line through out (a GUI marker may sit inside a line). */
enum { RW_MARKER_LINE = 2, RW_MARKER_POSITION = 11 };
int32_t sm_rw_area_marker_pos(BOX_REC *marker, int what, int32_t *out);
const char *sm_rw_area_marker_name(BOX_REC *marker);

/* Areas. */
struct RW_AREA_LINE {
    int32_t line;
    int32_t content; /* 0 blank, 255 a line with elements, else the right limit column */
    RW_AREA_LINE *next;
};

struct RW_AREA {
    char *name;
    int32_t space_before; /* hundredths of a line */
    int32_t space_after;
    int32_t height; /* hundredths of a line, spaces included */
    RW_AREA_LINE *lines;
    RW_AREA *next;
};

struct RW_AREA_TABLE {
    int32_t count;
    RW_ELEMENT *elements;
    int32_t lines;
    int32_t *first; /* first element index of each line, -1 for none */
    int32_t *last;
    SCREEN_REC *screen;
    int32_t cell_width; /* twips of the items' cells; 0: the output's */
    int32_t cell_height;
    int32_t mode; /* the layout mode it was made in */
};

RW_AREA_TABLE *sm_rw_area_table_new(SCREEN_REC *screen, int mode = 0);
void sm_rw_area_table_free(RW_AREA_TABLE *table);
/* The first and last element of a line, -1 for a line without elements or
 * outside the table. */
int32_t sm_rw_line_first(const RW_AREA_TABLE *table, int32_t line);
int32_t sm_rw_line_last(const RW_AREA_TABLE *table, int32_t line);
/* The element after or before one on its line, -1 for none. */
int32_t sm_rw_element_next_on_line(const RW_AREA_TABLE *table, int32_t index);
int32_t sm_rw_element_prev_on_line(const RW_AREA_TABLE *table, int32_t index);
/* sm_rw_element_query of an element of the table; 0 outside it. */
int32_t sm_rw_table_query(const RW_AREA_TABLE *table, int32_t index, int code, void *out);
int32_t sm_rw_table_lines(const RW_AREA_TABLE *table);
/* Visits the elements of the area a statement prints, line by line, or,
 * without a statement, of every line from the last one up; stops at the
 * visitor's first non-zero answer, which it answers (else 0). */
struct RW_NODE;
using rw_area_visitor = int (*)(RW_AREA_TABLE *table, int32_t index, void *data);
int sm_rw_area_visit(RW_AREA_TABLE *table, RW_AREA *areas, const RW_NODE *statement, rw_area_visitor visit,
                     void *data);
int sm_rw_area_list_build(RW_AREA_TABLE *table, RW_AREA **out);
void sm_rw_area_list_free(RW_AREA *list);
RW_AREA *sm_rw_area_find(RW_AREA *list, const char *name);

#endif
