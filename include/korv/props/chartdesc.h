/*
 * chartdesc.h - a chart's settings record (extension 15 of the chart), the
 * descriptor table that drives it, its stored form and its property rows.
 */
#ifndef KORV_PROPS_CHARTDESC_H
#define KORV_PROPS_CHARTDESC_H

#include <cstddef>
#include <cstdint>

#include "korv/props.h"

struct BOX_REC;
struct EXT_BLOCK;

/* 16-bit value meaning "not set". */
constexpr int16_t CHART_UNSET = -2;
/* End of a short vector. */
constexpr int16_t CHART_SHORTS_END = -1;
enum { CHART_MAX_SERIES = 12, CHART_AXES = 3 };

/* Kept values of chart_type and of the settings the rules look at. */
enum {
    CT_PIE = 1, CT_BAR = 2, CT_XY = 3, CT_HIGH_LOW = 4,
    KEPT_3D_YES = 20,
    KEPT_STYLE_LINE = 39, KEPT_STYLE_POINT = 40, KEPT_STYLE_TREND = 41, KEPT_STYLE_CURVE = 42,
    KEPT_STYLE_AREA = 43,
    KEPT_VALUES_NONE = 66, KEPT_VALUES_IN = 67, KEPT_VALUES_OUT = 68,
    KEPT_LEGEND_LOCATION = 87, KEPT_LEGEND_POSITION = 88, KEPT_LEGEND_NONE = 90,
};

/* The record; texts and vectors are owned (malloc), vectors end with a null
   text or CHART_SHORTS_END. */
struct CHART_DESC {
    BOX_REC *chart;   /* the owning group widget */
    int32_t chart_id; /* the chart's id in id space 2 */
    void *document;   /* chart-library document of the presentation layer; shared */
    int16_t chart_type, bar_chart_type, orientation, chart_3d;
    char *title, *subtitle, *text_size, *title_text_size, *subtitle_text_size, *legend_text_size;
    char *pie_start_angle;
    int16_t pie_direction;
    char *pie_x_position, *pie_y_position, *pie_diameter;
    int16_t seg_label_location, seg_percent_location, seg_value_location;
    char *legend_title;
    int16_t legend_placement, legend_in_data_space, legend_x_location, legend_y_location;
    int16_t legend_x_anchor, legend_y_anchor;
    char *legend_x_position, *legend_y_position, *legend_border_width;
    char *horiz_rotation, *vert_rotation, *depth;
    char **x_value_source, **value_source;
    int16_t *bar_style, *xy_style, *line_style;
    char **line_width;
    int16_t *point_marker, *y_axis, *data_value_location;
    char **legend;
    int16_t *data_basic_color;
    char **axis_minimum, **axis_maximum;
    int16_t *axis_scale, *axis_location;
    char **axis_label;
    int16_t *axis_label_location;
    char **tick_major_increment, **tick_minor_increment;
    int16_t *tick_style, *tick_grid_style;
    char **tick_width, **tick_label_source;
    char *seg_label_source, *seg_style_source;
};

/* Descriptor flags: the low four bits are the type. */
enum : uint16_t {
    CF_TEXT = 1, CF_SHORT = 2, CF_VECTOR = 8, CF_TEXTS = 9, CF_SHORTS = 10, CF_TYPE = 0x0f,
    CF_SERIES = 0x10, CF_REQUIRED = 0x20, CF_NUMBER = 0x40,
    CF_PIE = 0x100, CF_BAR = 0x200, CF_XY = 0x400, CF_HIGH_LOW = 0x800, CF_CHART_TYPES = 0xf00,
};

/* One chart setting; the table ends at flags 0. */
struct CHART_FIELD_ROW {
    uint8_t code;            /* the item's code in the stored data */
    size_t offset;           /* the field in CHART_DESC */
    uint16_t flags;          /* CF_ bits */
    const char *text_default; /* texts: the default (prepared: never null) */
    int16_t short_default;   /* 16-bit fields: the kept default */
};

/* Codes the rules name. */
enum {
    CC_X_VALUE_SOURCE = 1, CC_VALUE_SOURCE = 2, CC_CHART_TYPE = 6, CC_CHART_3D = 8, CC_TITLE = 10,
    CC_SUBTITLE = 11, CC_XY_STYLE = 13, CC_BAR_STYLE = 14, CC_LINE_STYLE = 15, CC_POINT_MARKER = 16,
    CC_LINE_WIDTH = 17, CC_SEG_LABEL_SOURCE = 19, CC_SEG_STYLE_SOURCE = 20, CC_PIE_START_ANGLE = 21,
    CC_PIE_X = 23, CC_PIE_Y = 24, CC_PIE_DIAMETER = 25, CC_SEG_LABEL_LOCATION = 26, CC_AXIS_MINIMUM = 29,
    CC_AXIS_MAXIMUM = 30, CC_AXIS_LOCATION = 32, CC_TICK_MAJOR = 35, CC_TICK_MINOR = 36, CC_TICK_WIDTH = 39,
    CC_TICK_LABEL_SOURCE = 40, CC_LEGEND_TITLE = 41, CC_LEGEND_BORDER_WIDTH = 42, CC_LEGEND_PLACEMENT = 43,
    CC_LEGEND_IN_DATA_SPACE = 44, CC_LEGEND_Y_ANCHOR = 50, CC_HORIZ_ROTATION = 51, CC_VERT_ROTATION = 52,
    CC_DEPTH = 53, CC_DATA_VALUE_LOCATION = 54, CC_TEXT_SIZE = 55, CC_TITLE_TEXT_SIZE = 56,
    CC_SUBTITLE_TEXT_SIZE = 57, CC_LEGEND_TEXT_SIZE = 58, CC_DATA_BASIC_COLOR = 59,
    CC_LEGEND_X_POSITION = 47, CC_LEGEND_Y_POSITION = 48, CC_LEGEND_X_LOCATION = 45,
};

/* The descriptor table (prepared on first use). */
void chart_fields_init();
const CHART_FIELD_ROW *chart_fields();
const CHART_FIELD_ROW *chart_field_by_code(int code);
const CHART_FIELD_ROW *chart_field_of_prop(int prop_id, int element, int *index);
int chart_value_to_prop(int code, int kept, int *out);
int chart_value_from_prop(int code, int value, int *out);
/* Whether a code has a value list, and whether a kept value is in it. */
bool chart_value_listed(int code, int kept, bool *has_list);

/* Field access by row. */
int16_t *chart_short_at(CHART_DESC *d, const CHART_FIELD_ROW *row);
char **chart_text_at(CHART_DESC *d, const CHART_FIELD_ROW *row);
char ***chart_texts_at(CHART_DESC *d, const CHART_FIELD_ROW *row);
int16_t **chart_shorts_at(CHART_DESC *d, const CHART_FIELD_ROW *row);

/* Vectors. */
int text_vector_count(char *const *vector);
int short_vector_count(const int16_t *vector);
int text_vector_set(char ***vector, int index, const char *text);
int short_vector_set(int16_t **vector, int index, int value);
char **text_vector_copy(char *const *vector);
void text_vector_free(char **vector);

/* The record. */
CHART_DESC *chart_desc_of(BOX_REC *chart);
int chart_desc_read(BOX_REC *chart, const unsigned char *data, int length, int fill);
unsigned char *chart_desc_write(BOX_REC *chart, int *length);
CHART_DESC *chart_desc_copy(const CHART_DESC *source, CHART_DESC *target, int mode);
int chart_desc_copy_new(BOX_REC *source, BOX_REC *target, int mode);
void chart_desc_free_fields(CHART_DESC *d);
void chart_desc_release(BOX_REC *chart);
/* The screen reader's entry: the record made from the box's chart data,
   filled as a read screen wants it. */
int chart_data_read(BOX_REC *chart, const unsigned char *data, int length);
/* The model's release of a chart block about to be freed. */
void chart_block_release(EXT_BLOCK *block);
int chart_defaults_fill(CHART_DESC *d, int all);
int chart_series_count(const CHART_DESC *d);
int chart_max_series();
/* The default of a 16-bit entry at an index (axis and series defaults). */
int16_t chart_short_default(const CHART_DESC *d, const CHART_FIELD_ROW *row, int index);
const char *chart_text_default(const CHART_DESC *d, const CHART_FIELD_ROW *row);

/* Values and rules. */
int chart_field_get(CHART_DESC *d, const CHART_FIELD_ROW *row, int index, int *value, const char **text);
int chart_field_store(CHART_DESC *d, const CHART_FIELD_ROW *row, int index, int value, const char *text);
int chart_value_check(CHART_DESC *d, const CHART_FIELD_ROW *row, int index, int value, const char *text);
bool chart_field_applies(CHART_DESC *d, const CHART_FIELD_ROW *row, int index, int *code);

/* Kind-row functions of the chart rows. */
int32_t chart_prop_get(PROP_REQUEST *r);
int32_t chart_prop_set(PROP_REQUEST *r);
extern const PROP_ROW_ID chart_rows[];

#endif
