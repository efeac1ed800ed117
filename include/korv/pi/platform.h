/*
 * platform.h - what the platform interface core and a platform layer
 * exchange: the records hung on widgets, elements and labels, the request
 * records of the platform operations, and the core's answers a platform
 * layer asks for.
 */
#ifndef KORV_PI_PLATFORM_H
#define KORV_PI_PLATFORM_H

#include <cstdint>

#include "korv/model/screen.h"

struct PI_SCREEN;
struct PI_WIDGET;
struct PI_ATTRS;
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
    PI_ATTRS *attrs;                      /* only while built or measured again */
};

/* What changed in a label since the last sync. */
enum { PLC_COLOURS = 1, PLC_SIZE = 2, PLC_ATTRIBUTES = 4 };

struct PI_LABEL {
    EXT_BLOCK head;            /* tag 4 in the region's chain */
    void *platform;            /* the platform's label record */
    REGION_REC *region;
    PI_SCREEN *screen;         /* owner */
    PI_ATTRS *attrs;           /* only while built or measured again */
    float horizontal_anchor, vertical_anchor;
    int32_t flags;             /* the attribute flags 1 and 2 */
    int16_t height, width;     /* pixels */
    int16_t x, y;              /* pixels; -1 until measured */
    COLOR_SPEC *colours;
    uint8_t changes;           /* PLC_ bits */
    int16_t committed_width, committed_height, committed_x, committed_y;
};

/* What platform 776 fills: the font's cell. */
/* An object's rectangle in canvas pixels: the caret's or the current grid
   cell's (platform 2816 and 3331), a frame's around its widget. */
struct PI_AREA_RECT_REQ {
    void *object; /* PI_ELEMENT, or the frame */
    int16_t x, y, width, height;
};

struct PI_XY_REQ {
    void *object;
    int16_t x;
    int16_t y;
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

/* Platform 1038's record. */
struct PI_TEXT_REQ {
    PI_ELEMENT *element;
    const char *text;
    int32_t first;
    int32_t last;
    int32_t occurrence;
};

/* Platform 1039's record; the integer is the state to show. */
struct PI_CHECK_REQ {
    PI_ELEMENT *element;
    int32_t occurrence;
};

/* Platform 1034's record, filled by the platform: the rows its window
   shows (the first from 0). */
struct PI_VISIBLE_REQ {
    PI_ELEMENT *element;
    int32_t first;
    int32_t count;
};
/* Platform 1030's record: occurrences inserted (the integer, with the
   text of each) or deleted (negative) at an occurrence from 1. */
struct PI_OCC_REQ {
    PI_ELEMENT *element;
    int32_t occurrence;
    const char *text;
};

/* Platform 3088's record: how many characters and lines of an object fit
   a pixel size. Kinds: a widget, a label or group with a window, a grid. */
enum { PI_FIT_WIDGET = 2, PI_FIT_WINDOWED = 3, PI_FIT_GRID = 4 };
struct PI_FIT_REQ {
    int16_t kind;   /* PI_FIT_ */
    void *object;   /* PI_WIDGET, PI_LABEL or PI_GROUP */
    int16_t width, height;
    int32_t characters, lines; /* written */
};

/* Platform 1059's record: the items (occurrences from 1) the user
   selected in a list, filled by the platform with 0, released with 1
   (the platform allocates the items with malloc). */
struct PI_LIST_SELECTION {
    PI_ELEMENT *element;
    int32_t count;
    int32_t *items;
    int32_t list_position;
};

/* Flags of the focus record sent with platform 2819. */
enum {
    FS_SHARED = 3,
    FS_BUTTON_DOWN = 4,
    FS_VISIBILITY_WAITING = 8,
    FS_CARET_SHOWN = 16,
    FS_MODE_WAITING = 32,
    FS_CARET_MODE = 64,
};

/* The data of platform 2819. */
struct PI_FOCUS_REQ {
    int32_t flags;
    PI_ELEMENT *element;
    int32_t occurrence;    /* from 1 for a shared element, else 0 */
    int32_t cursor_column; /* shift plus the cursor's offset */
    int32_t text_offset;   /* character offset of a word-wrapped text */
};

/* Exchanged with the platform by address (operation 3091): the line that
   holds an offset; with the trim flag an end after a blank is one less. */
struct WRAP_BOUNDS_REQ {
    FIELD_REC *field; /* the widget's first element */
    int32_t offset;
    int32_t start; /* written by the platform */
    int32_t end;   /* written by the platform */
};

/* Exchanged with the platform by address (operation 3092): an offset moved
   by lines at the same pixel position; with the from-top flag the window's
   top line is moved instead. */
struct WRAP_MOVE_REQ {
    FIELD_REC *field; /* the widget's first element */
    int32_t lines;    /* signed */
    int32_t offset;
    int32_t result; /* written by the platform */
};

/* Platform 1060's record: characters start..end-1 become the text. */
struct PI_WRAP_REQ {
    PI_ELEMENT *element;
    const char *text;
    int32_t start;
    int32_t end;
    int32_t inserted;
};

/* Text selections, clipboard and drops (platform 512-521). */
/* Bits of a TEXT_SELECTION's flags. */
enum {
    TS_SHARED = 1,     /* all occurrences in one window, not a grid column */
    TS_PRESENT = 2,    /* the platform has a selection */
    TS_SELECT_ALL = 4, /* a select-all is being built */
    TS_ONE_OCC = 8,    /* select-all of a multi-line text that is not word-wrapped */
    TS_CHARS = 16,     /* given by character offsets in the whole text */
};

/* Exchanged with the platform by address; built fresh for each command. */
struct TEXT_SELECTION {
    int32_t flags;           /* TS_ bits */
    PI_ELEMENT *element;     /* a shared widget's first element */
    char *text;              /* a paste's or drop's text, the platform's own */
    char separators[8];      /* characters that end a line of that text */
    int32_t start_occ, start_off;
    int32_t end_occ, end_off; /* end exclusive */
    int32_t return_occ, return_off; /* where the cursor goes after a delete across occurrences */
    int32_t start_char, end_char;   /* offsets in the whole text of a word-wrapped field */
};

/* Platform 1280 and 1282's record. */
struct PI_LABEL_REQ {
    PI_SCREEN *screen;
    PI_LABEL *label;
};

/* Lengths with units; platform 3077's record. */
enum { LU_NONE = 0, LU_PIXELS = 1, LU_CHARACTERS = 2, LU_GRID = 3, LU_INCHES = 4, LU_MM = 5 };
enum { AXIS_HORIZONTAL = 0, AXIS_VERTICAL = 1 };
enum { PI_PIXELS_MAX = 32767 };

struct PI_LENGTH {
    float value;
    int unit; /* LU_ */
};

/* What platform 3077 converts. */
struct PI_LENGTH_REQ {
    int spare;
    PI_WIDGET *widget;
    PI_SCREEN *screen;
    PI_LENGTH length;
    int pixels; /* written */
};

/* Kinds of the prepared message: 0 none, 1-9 what it is, 10 shown. */
enum { PM_NONE = 0, PM_PLAIN = 1, PM_SHOWN = 10 };

/* A button of the prepared message; its label is the core's copy. */
struct PI_MESSAGE_BUTTON {
    int32_t present, key, mnemonic;
    char *label;
};

/* The message prepared for the platform (operation 2560). */
struct PI_MESSAGE {
    int32_t box;  /* 0 the status line, else a message box */
    int32_t kind; /* PM_ values and 2-9 */
    char *text;
    char *title;
    int32_t first;
    char *extra;
    int32_t second, third;
    PI_MESSAGE_BUTTON buttons[5];
};

/* Platform 10's record: the platform's options. */
enum { PIO_STATUS_PER_WINDOW = 1, PIO_MENUS_PER_SCREEN = 2, PIO_STACKED_DIALOGS = 4, PIO_HIDE_HIDDEN = 8 };
enum { PI_HELP_PATH_MAX = 260 };

/* Filled by the platform at start-up (platform operation 10). */
struct PI_OPTIONS {
    int32_t flags;                      /* PIO_ bits */
    int32_t move_threshold;             /* pixels */
    char help_path[PI_HELP_PATH_MAX];   /* the editor's help path */
};

/* Platform 4-7: a settings table read row by row. */
struct PI_NAME_ROW {
    const char *name; /* the platform's text */
    intptr_t value;   /* a value or a pointer, as the platform gives it */
};

struct PI_NAME_TABLE {
    int32_t count;
    PI_NAME_ROW *rows;
};

/* What platforms 4-7 fill: the platform's own list and the row read. */
struct PI_KEY_LIST_REQ {
    void *list;
    PI_NAME_ROW row;
};

/* The platform's record of a screen, and the screen behind a PI_SCREEN. */
void *sm_pi_screen_platform_rec(PI_SCREEN *screen);
void sm_pi_screen_set_platform_rec(PI_SCREEN *screen, void *record);
SCREEN_REC *sm_pi_screen_object(PI_SCREEN *screen);
PI_SCREEN *sm_pi_screen_of_screen(SCREEN_REC *screen);
/* The window title through the output table, into buffer (at least 256
   bytes); null without a screen. */
char *sm_pi_screen_title(PI_SCREEN *screen, char *buffer);
SCREEN_REC *sm_pi_current_screen();
/* The top of the display list; the screens under it through below. */
SCREEN_REC *sm_pi_display_list();
int sm_pi_screen_in_design(SCREEN_REC *screen);
/* The screen is opened as a dialog window (centred, not inactive). */
int sm_pi_screen_is_dialog_window(const PI_SCREEN *screen);
/* The pixels an element needs: the widget's sizes where set, else what
   the platform measures. 0, -2 without an element, or the platform's error. */
int sm_pi_element_natural_size(PI_ELEMENT *element, int *width, int *height);
/* The element record of a field of the screen model; null without one. */
PI_ELEMENT *sm_pi_element_of_field(FIELD_REC *field);
/* Shared by the widget's kind: elements after the first of a shared
   widget have no window of their own. */
int sm_pi_element_is_shared(PI_ELEMENT *element);
/* The element must not be shown (hidden widget, blanked check mark,
   hidden screen); the screen editor shows everything. */
int sm_pi_element_is_hidden(PI_ELEMENT *element);

/* Platform 2304's record: the status line's columns changed since the
   last send (null screen: the application's status line) and the cache
   that holds the whole line. */
struct LINE_CACHE;
struct PI_STATUS_SPAN {
    int32_t first;
    int32_t count;
    LINE_CACHE *cache;
};
struct PI_STATUS_REQ {
    PI_SCREEN *screen;
    PI_STATUS_SPAN *span;
};
/* The line's length, and its first n characters copied (no NUL): the
   count copied, -1 without a cache. */
int sm_pi_line_cache_length(const LINE_CACHE *cache);
int sm_pi_line_cache_text(const LINE_CACHE *cache, char *buffer, int n);

/* A mouse change as the platform reports it (sm_pi_mouse_event). */
struct PI_MOUSE_REC {
    int32_t row;            /* element-relative with an element, else the screen row; 255: none */
    int32_t column;         /* from 1 for text elements */
    struct PI_SCREEN *screen;
    struct PI_ELEMENT *element;
    struct PI_WIDGET *container; /* container member under the mouse */
    int32_t value;          /* occurrence under the mouse in a shared window */
    int32_t offset;         /* character offset in a word-wrapped text */
    int32_t double_click;
    int32_t buttons[3];     /* buttons 1-3 down */
    int32_t modifiers[3];   /* shift, control, a third */
    int32_t unused;
};
/* The change kept as the last state; a mouse event is queued when it
   differs from it. 0. */
int sm_pi_mouse_event(const PI_MOUSE_REC *record);
/* A press and a release of button 2 at the record's place, then the
   popup-menu key. */
int sm_pi_mouse_click_b2(const PI_MOUSE_REC *record);
/* A pixel position on a screen's surface as its row and column (from 0);
   -2 without a screen, a cell size, or for a point left of or above it. */
int sm_pi_pixels_to_cells(struct PI_SCREEN *screen, int x, int y, int32_t *row, int32_t *column);

#endif
