/*
 * pirecords.h - the platform records that hang on the objects of the
 * screen model through their extension chains (tag 4): PI_WIDGET on a
 * widget, with one PI_ELEMENT per onscreen element. The platform keeps its
 * own record of each in an opaque pointer.
 */
#ifndef KORV_PI_PIRECORDS_H
#define KORV_PI_PIRECORDS_H

#include <cstdint>

#include "korv/model/screen.h"

struct PI_SCREEN;
struct PI_WIDGET;
struct COLOR_SPEC;
struct PI_FRAME;

/* Platform kinds of the controls the platform makes. */
enum {
    PK_NONE = 0,
    PK_CHECK_BOX = 1,
    PK_STATIC_TEXT = 2,
    PK_LIST_BOX = 3,
    PK_MULTI_LINE = 4,
    PK_OPTION_MENU = 5,
    PK_PUSH_BUTTON = 6,
    PK_RADIO_BUTTON = 7,
    PK_SLIDER = 8,
    PK_SINGLE_LINE = 9,
    PK_TOGGLE_BUTTON = 10,
    PK_NO_WINDOW = 11,
    PK_PICTURE_BUTTON = 12,
    PK_PICTURE_LABEL = 13,
    PK_COMBO_BOX = 14,
    PK_GRID_COLUMN = 15,
    PK_TAB_CONTROL = 16,
    PK_ACTIVEX = 20,
};

/* Kinds of objects sm_pi_record_of and sm_pi_widget_platform_rec take. */
enum { PI_OBJ_ELEMENT = 2, PI_OBJ_SCREEN_FIELD = 3, PI_OBJ_WIDGET = 4 };

struct PI_ELEMENT {
    FIELD_REC *field;   /* the element shown; null while it has no platform record */
    void *platform;     /* the platform's record of the element */
    PI_WIDGET *widget;  /* owner */
    int32_t kind;       /* platform kind */
    COLOR_SPEC *colours; /* made on first use; null */
};

/* Flags of a PI_WIDGET. */
enum {
    PW_CREATED_WITH_SCREEN = 4,
    PW_DROPPED_DOWN = 8,
    PW_ACTIVATION_QUEUED = 16,
    PW_SELECTION_ITERATOR = 32,
    PW_GRID = 64,
    PW_VISIBLE_RANGE = 128,
    PW_GEOMETRY_CHANGED = 256, /* the platform changed its geometry: the character layout follows */
};

struct PI_WIDGET {
    EXT_BLOCK head;       /* tag 4 in the widget's chain */
    int32_t reserved;     /* zero */
    WIDGET_REC *widget;   /* the widget described */
    PI_ELEMENT *elements; /* one per onscreen element */
    PI_SCREEN *screen;    /* owner */
    int32_t flags;        /* PW_ bits */
    int32_t kind;         /* platform kind of the widget; PK_NO_WINDOW: none */
    void *platform;       /* the platform's record of the widget */
    int32_t first_visible, visible_count; /* valid with PW_VISIBLE_RANGE */
    int16_t width, height;                /* pixels, from the attribute lengths */
    int16_t x, y;                         /* pixels, position of the first element */
    int32_t spacing;                      /* pixels between occurrences; 0 for one element */
    float horizontal_anchor, vertical_anchor;
    char *texts[4];                       /* attribute texts of query codes 10, 6, 7, 16 */
    int16_t committed_width, committed_height, committed_spacing, committed_x, committed_y;
    int16_t min_width, min_height, max_width, max_height;
    PI_FRAME *frame;                      /* when the attributes ask for one; null */
};

/* Natural size records of platform 1032 and 1036. */
struct PI_SIZE_REQ {
    PI_ELEMENT *element;
    int16_t width;
    int16_t height;
};

/* Platform 1031's record: a text extent in lines and characters, turned
   by the platform into pixels (characters: the width, lines: the height). */
struct PI_EXTENT_REQ {
    PI_ELEMENT *element;
    int32_t lines;
    int32_t characters;
};
/* Platform 1044's record: the element resized to its natural size. */
struct PI_RESIZE_REQ {
    PI_ELEMENT *element;
    int32_t length;
    int16_t width;
    int16_t height;
};
enum { NATURAL_OF_ELEMENT = 2 };

/* The attachment chain: a record is an EXT_BLOCK head and what follows. */
void pi_chain_insert(EXT_BLOCK **head, EXT_BLOCK *record);
void pi_chain_unlink(EXT_BLOCK **head, EXT_BLOCK *record);
EXT_BLOCK *pi_chain_find(EXT_BLOCK *head, int tag);

void *sm_pi_record_of(int kind, void *object);

PI_WIDGET *sm_pi_widget_new(PI_SCREEN *screen, WIDGET_REC *widget, int created_with_screen);
void sm_pi_widget_free(PI_WIDGET *widget);
PI_WIDGET *sm_pi_widget_of(WIDGET_REC *widget);
int sm_pi_widget_platform_kind(WIDGET_REC *widget);

PI_ELEMENT *sm_pi_element_of_field(FIELD_REC *field);
PI_ELEMENT *sm_pi_element_create(PI_ELEMENT *element, FIELD_REC *field);
int sm_pi_element_open(FIELD_REC *field);
void sm_pi_element_close(FIELD_REC *field, int keep_updates);
void sm_pi_element_destroy(FIELD_REC *field);
void sm_pi_element_set_platform_rec(PI_ELEMENT *element, void *record);
int sm_pi_element_fieldno(PI_ELEMENT *element);
int sm_pi_element_is_shared(PI_ELEMENT *element);
int sm_pi_element_needs_window(PI_ELEMENT *element, int element_number);

/* The occurrences (from 0) a shared window shows: set by the platform when
   asked (1061), forgotten when the window scrolls. */
void sm_pi_widget_set_visible_range(PI_ELEMENT *element, int first, int count);
void sm_pi_widget_clear_visible_range(PI_ELEMENT *element);
int sm_pi_widget_occurrence_visible(PI_WIDGET *widget, int index);

/* The pixels an element needs: the widget's sizes where set, else what
   the platform measures. 0, -2 without an element, or the platform's error. */
int sm_pi_element_natural_size(PI_ELEMENT *element, int *width, int *height);
/* A widget's attribute for the platform: codes 10, 6, 7 and 16 its texts
   (out: const char *), 11 and 12 its anchors (float), 15 the widths a
   shifting field needs (int). The object is a PI_WIDGET (kind 1), an
   element (2) or a PI_SCREEN and field number (3). 0, or -2. */
enum { PI_QUERY_WIDGET = 1 };
int sm_pi_widget_attr_query(int code, void *out, int kind, void *object, int field_number);
/* The widget's size follows its contents (its size-to-fit edit is "1"). */
int sm_pi_widget_size_to_contents(const WIDGET_REC *widget);

struct PI_ATTRS;
/* The attribute texts move from the record into the widget. */
void pi_widget_take_over(PI_WIDGET *widget, PI_ATTRS *attrs);
/* Sizes and position of a widget from its attribute record. */
void pi_widget_measure(PI_WIDGET *widget, const PI_ATTRS *attrs);
/* How many of n occurrences fit the widget's height (request 3334), and
   how many of n columns its width (3335). */
int sm_pi_widget_fit_rows(WIDGET_REC *widget, int n);
int sm_pi_widget_fit_columns(WIDGET_REC *widget, int n);

#endif
