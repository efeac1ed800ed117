/*
 * piscreen.h - PI_SCREEN, the platform record of an open screen: its
 * window through the platform's record, its cell size, its change marks
 * and the widgets still to be created; and the screen requests of the
 * window-system hook.
 */
#ifndef KORV_PI_PISCREEN_H
#define KORV_PI_PISCREEN_H

#include <cstdint>

#include "korv/model/screen.h"
#include "korv/pi/platform.h"
#include "menubar.h"
#include "statusspan.h"
#include "korv/pi/winstate.h"

struct PI_VIEWPORT;
struct COLOR_SPEC;

/* A singly linked list of objects waiting for work. */
struct PI_LIST_NODE {
    void *object;
    PI_LIST_NODE *next;
};

/* Flags of a PI_SCREEN. */
enum {
    PS_CLOSED = 1,
    PS_WINDOW = 2,
    PS_KEPT = 4,
    PS_SYNCING = 32,
    PS_BUSY = 128,
    PS_OPENED_INACTIVE = 256,
    PS_LAID_OUT = 512,
    PS_MARGINS_RECORDED = 2048,
    PS_SKIP_SIZE_WRITE = 4096,
    PS_USER_RESIZED = 8192,
    PS_SECOND_ONE_SHOT = 16384,
    PS_CELL_NOT_FONT = 32768,
    PS_KEEP_HIDDEN = 65536,
};

/* Marks: changes to send at the next sync. */
enum {
    PSM_COLOURS = 1,
    PSM_REPAINT = 2,
    PSM_STYLE = 4,
    PSM_WALLPAPER = 8,
    PSM_TITLE = 16,
    PSM_SIZE_PENDING = 32,
    PSM_BUILT = 64,
    PSM_POINTER = 128,
    PSM_FONT = 256,
    PSM_ICON = 512,
    PSM_EXT91 = 1024,
    PSM_GRID = 2048,
};

struct PI_SCREEN {
    EXT_BLOCK head;            /* tag 4 in the screen's chain */
    void *platform;            /* the platform's window record */
    SCREEN_REC *screen;        /* null once the screen is closed */
    int32_t flags;             /* PS_ bits */
    int16_t cell_width;        /* pixels of one grid cell, at least 1 */
    int16_t cell_height;
    PI_LIST_NODE *widgets_to_create; /* widget objects */
    struct PI_UPDATE_NODE *updates;  /* pending field updates, per element */
    int32_t marks;             /* PSM_ bits */
    int16_t canvas_width;      /* -1 until measured again */
    int16_t canvas_height;
    int16_t min_width;         /* -1: unset */
    int16_t min_height;
    PI_MENUBAR menubar;        /* menus shown per screen */
    PI_STATUS_SPAN status;     /* its status line, where each window has one */
    WINDOW_STATE saved_state;  /* the window state last stored for the screen */
    PI_LIST_NODE *labels_to_create; /* region objects */
    PI_LIST_NODE *labels_changed;
    PI_LIST_NODE *groups_to_create; /* box objects */
    PI_LIST_NODE *groups_changed;
    int16_t window_width;      /* client size last written, pixels */
    int16_t window_height;
    int16_t requested_width;   /* client size asked for; 0: none */
    int16_t requested_height;
    int16_t margin_lead[2];    /* per axis: the smallest offset of the first layout's items */
    int16_t margin_trail[2];   /* and the smallest gap after them */
    COLOR_SPEC *colours;       /* made when the platform first asks; null */
};


PI_SCREEN *sm_pi_screen_new(SCREEN_REC *screen);
void sm_pi_screen_free(PI_SCREEN *ps);
PI_SCREEN *sm_pi_screen_of_screen(SCREEN_REC *screen);
/* Shown as a dialog: centred-dialog flag of the screen, not opened
   inactive, not in the screen editor. */
int sm_pi_screen_is_dialog_window(const PI_SCREEN *screen);
int pi_list_push(PI_LIST_NODE **head, void *object);
bool pi_list_contains(PI_LIST_NODE *head, void *object);
void pi_list_remove(PI_LIST_NODE **head, void *object);
void *pi_list_pop(PI_LIST_NODE **head);

/* Bits of the window style word the platform opens a window with. */
enum { PSTY_MAXIMISED = 4, PSTY_MINIMISED = 8 };

/* 0, or -2 without a record (the word is then untouched). */
int sm_pi_screen_style(int32_t *word, PI_SCREEN *ps);
int sm_pi_screen_style_bit2(PI_SCREEN *ps);
int sm_pi_screen_style_bit3(PI_SCREEN *ps);
int sm_pi_screen_style_bit9_clear(PI_SCREEN *ps);

/* Requests of the window-system hook about screens. */
int sm_pi_screen_open(SCREEN_REC *screen);
int sm_pi_screen_close(SCREEN_REC *screen, int keep);
int sm_pi_screen_is_shown(SCREEN_REC *screen);
int sm_pi_screen_hide_request(SCREEN_REC *screen);
int sm_pi_screen_show_request(SCREEN_REC *screen);
int sm_pi_screen_keep_hidden(SCREEN_REC *screen, int keep);
int sm_pi_screen_repaint_request(SCREEN_REC *screen);
/* Request 770: the screen's geometry work queued with the viewport. 0. */
int sm_pi_screen_scroll_request(const PI_VIEWPORT *viewport);
/* The screen's geometry work queued with a copy of the viewport; 0, or
   -1 out of memory. */
int pi_geometry_request(PI_SCREEN *ps, const PI_VIEWPORT &viewport);
int sm_pi_screen_mark_dirty(void *object);
int sm_pi_one_shot_flag(int value, void *screen);
int sm_pi_one_shot_flag2();

/* Work of the flush. */
void sm_pi_screen_realize(PI_SCREEN *ps);
/* The cell from the platform's font cell (776) or the screen's own grid;
   ask: in the screen editor the user may re-scale a differing grid. The
   property that changed, -1 none (a pixel-sized screen's window size). */
void sm_pi_screen_cell_size_compute(PI_SCREEN *ps, int property, int ask);
void pi_screen_cell_size(PI_SCREEN *ps, int property);
void sm_pi_screen_sync(PI_SCREEN *ps);
int sm_pi_widget_create(PI_SCREEN *ps, WIDGET_REC *widget, int created_with_screen);
void sm_pi_widget_destroy(struct PI_WIDGET *pw, int keep_updates);
int sm_pi_widget_realize_request(WIDGET_REC *widget);
int sm_pi_widget_rebuild_request(WIDGET_REC *widget, int rebuild);

#endif
