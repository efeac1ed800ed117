/*
 * piwidget.h - the platform records that hang on the objects of the
 * screen model through their extension chains (tag 4): PI_WIDGET on a
 * widget, with one PI_ELEMENT per onscreen element, and finding them. The
 * platform keeps its own record of each in an opaque pointer.
 */
#ifndef KORV_PI_PIWIDGET_H
#define KORV_PI_PIWIDGET_H

#include <cstdint>

#include "chain.h"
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

/* The element's number in its widget, from 1; 0 without a widget. */
int pi_field_element_number(const FIELD_REC *field);
void *sm_pi_record_of(int kind, void *object);
PI_WIDGET *sm_pi_widget_of(WIDGET_REC *widget);
PI_ELEMENT *sm_pi_element_of_field(FIELD_REC *field);
/* Shared by the widget's kind: elements after the first of a shared
   widget have no window of their own. */
int sm_pi_element_is_shared(PI_ELEMENT *element);

#endif
