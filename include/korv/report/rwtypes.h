/*
 * rwtypes.h - the records the report writer's layers hand each other:
 * handles, page geometry, web texts, output items and driver options.
 */
#ifndef KORV_REPORT_RWTYPES_H
#define KORV_REPORT_RWTYPES_H

#include <stdint.h>

/* class << 24 | slot; 0 is "no object". */
typedef uint32_t RW_HANDLE;

enum {
    RW_CLASS_REPORT_DEF = 1,
    RW_CLASS_DEVICE = 2,
    RW_CLASS_INSTANCE = 3,
    RW_CLASS_DATA_SOURCE = 4,
    RW_CLASS_OUTPUT = 5,
    RW_CLASS_FONT_TABLE = 6,
    RW_CLASS_LINE_BLOCK = 7,
    RW_CLASS_BREAK_LIST = 8,
    RW_CLASS_LAST = 8,
};

struct RW_TEXT_LIST {
    char *text;
    RW_TEXT_LIST *next;
};

struct RW_WEB_PAIR {
    int32_t id;
    char *text;
    RW_WEB_PAIR *next;
};

struct RW_WEB_TEXTS {
    RW_TEXT_LIST *scripts; /* in file order */
    RW_WEB_PAIR *texts;
};

/* Unit codes of lengths. */
enum { RW_UNIT_TWIPS = 0, RW_UNIT_CELLS = 1, RW_UNIT_INCHES = 2, RW_UNIT_MM = 3 };

/* Page geometry. Lengths hold thousandths of their unit until converted;
 * -1 is "not given". Unit bits: 0-1 width, 2-3 height, 4-5 left, 6-7 right,
 * 8-9 top, 10-11 bottom. */
struct RW_GEOMETRY {
    int32_t units;
    int32_t orientation; /* 1 landscape, 0 portrait, -1 not given */
    int32_t width;
    int32_t height;
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
    int32_t cell_width;
    int32_t cell_height;
    void *options;     /* RW_DRIVER_OPTIONS of the device's driver */
    RW_WEB_TEXTS *web; /* page web texts, or null */
};

enum { RW_UNIT_SHIFT_WIDTH = 0, RW_UNIT_SHIFT_HEIGHT = 2, RW_UNIT_SHIFT_LEFT = 4, RW_UNIT_SHIFT_RIGHT = 6,
       RW_UNIT_SHIFT_TOP = 8, RW_UNIT_SHIFT_BOTTOM = 10 };

enum { RW_CELL_WIDTH_DEFAULT = 144, RW_CELL_HEIGHT_DEFAULT = 240, RW_TWIPS_PER_INCH = 1440 };

/* Item flags: kind bits and placement marks. */
enum {
    RW_ITEM_TOP_ONLY = 0x1,
    RW_ITEM_HIDDEN = 0x2,
    RW_ITEM_HEAD = 0x4,
    RW_ITEM_MARKER = 0x8,
    RW_ITEM_SKIP_AT_TOP = 0x10,
    RW_ITEM_BOX_KIND = 0x20,
    RW_ITEM_TEXT_KIND = 0x40,
    RW_ITEM_PICTURE_KIND = 0x80,
    RW_ITEM_CHART_KIND = 0x100,
};

/* Style word of a text payload: two-bit tri-states, 1 is "on". */
enum { RW_STYLE_NO_SLACK = 0x40000000, RW_STYLE_BLANK = static_cast<int32_t>(0x80000000u) };

struct RW_ITEM_TEXT {
    char *text;
    char *font; /* face name, null for the device default */
    int32_t style;
    int32_t size; /* twips */
};

enum { RW_BOX_HLINE = 3, RW_BOX_VLINE = 4, RW_BOX_NONE = 5, RW_BOX_TOP_RIGHT = 6, RW_BOX_TOP_LEFT = 7,
       RW_BOX_BOTTOM_RIGHT = 8, RW_BOX_BOTTOM_LEFT = 9, RW_BOX_VLINE2 = 10, RW_BOX_VLINE3 = 11 };

struct RW_ITEM_BOX {
    int32_t box_kind;
    int32_t widget_kind;
};

/* A decoded picture: colour table of 4-byte entries, rows of row_bytes. */
struct RW_PICTURE {
    int32_t kind; /* bit 0: held as a GUI bitmap */
    int32_t row_bytes;
    int32_t width;
    int32_t height;
    int32_t colours;
    int32_t bits;
    unsigned char *palette;
    unsigned char *pixels;
};

struct RW_ITEM_PICTURE {
    char *name;
    RW_PICTURE *picture; /* null when it has no pixels */
    void *screen;        /* the report screen whose picture cache holds it */
};

struct RW_ITEM_CHART {
    char *file; /* a chart file written for the item; its consumer removes it */
};

struct RW_ITEM {
    int32_t flags;
    int32_t placement;
    int32_t column;
    int32_t lead;
    int32_t width;
    int32_t length;
    int32_t cell_width;
    int32_t cell_height;
    int32_t x, y, w, h; /* hundredths of a column (x, w) and of a line (y, h) */
    void *payload;
    RW_WEB_TEXTS *web;
    RW_ITEM *next;
    RW_ITEM *prev;
};

/* A driver's options record; only the text driver makes one. */
struct RW_DRIVER_OPTIONS {
    int32_t size;
    char *driver;
    int32_t fixed_length; /* -1 unset, 0 off, 1 on */
    int32_t feed_lines;   /* -1 unset: pages end with a form feed */
};

/* The record of driver operations 1 and 2. */
struct RW_DRIVER_SLOT {
    void *state;
    void *device_data;
};

/* Record of driver operation 9. */
struct RW_OPTION_SET {
    RW_DRIVER_OPTIONS *options;
    int32_t key;
    int32_t value;
};

typedef int (*RW_DRIVER_FN)(RW_HANDLE device, int32_t operation, void *record);

enum {
    RW_OP_OPEN = 1,
    RW_OP_CLOSE = 2,
    RW_OP_LINE = 3,
    RW_OP_END_PAGE = 4,
    RW_OP_START_PAGE = 5,
    RW_OP_ITEM = 6,
    RW_OP_FONT = 7,
    RW_OP_OPTIONS_NEW = 8,
    RW_OP_OPTIONS_SET = 9,
    RW_OP_OPTIONS_FREE = 10,
    RW_OP_CAP_AREAS = 11,
    RW_OP_CAP_WHOLE_LINES = 12,
    RW_OP_CAP_OWN_PICTURES = 13,
};

#endif
