/*
 * pistate.h - PI_STATE, the one state record of the platform interface
 * core, and its sub-records: the input queue, the paste state, the
 * pending-event record, the platform options, the focus state's modal
 * count, the menu state's record pools, the colour names.
 */
#ifndef KORV_PI_PISTATE_H
#define KORV_PI_PISTATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korv/install.h"
#include "korv/pi/pi.h"
#include "korv/pi/platform.h"
#include "followreq.h"
#include "menubar.h"
#include "statusspan.h"
#include "korv/pi/winstate.h"
#include "workrecs.h"

struct PI_POOL;
struct PI_MENU_DEF;
struct PI_ITEM_CHANGE;
struct MENU_ITEM;
struct COLOR_SPEC;
struct KEY_LIST;

/* The ring between the window system and the screen manager. */
struct INPUT_QUEUE {
    int16_t *words = nullptr; /* the ring; null until the first push */
    int32_t capacity = 0;     /* words in the ring; grows by 256 */
    int32_t write = 0;        /* index of the last word written */
    int32_t read = 0;         /* index of the last word read */
};

/* Bits of the paste state's flags. */
enum {
    PASTE_OPEN = 1,
    PASTE_STARTED = 2,
    PASTE_INSERT_OFF_AT_END = 4,
    PASTE_INSERT_ON_AT_END = 8,
    PASTE_NO_ACTIVATION = 16,
};

struct PASTE_STATE {
    int32_t flags = 0;       /* PASTE_ bits */
    int32_t screen_id = 0;   /* screen where the bracketed input began */
    int32_t field_no = 0;    /* field where it began (advanced by line breaks) */
    int32_t occurrence = 0;  /* occurrence where it began (advanced by line breaks) */
};

/* Code and parameters of the internal event last read. Texts (the fourth
   parameter of 4134, the first of 4137) are owned by the record. */
struct PENDING_EVENT {
    int32_t code = 0;      /* 0: none */
    intptr_t args[4] = {}; /* screen ids, numbers, or an owned text */
};

/* Bits of the platform options' flags word. */

/* What the platform was last told of the caret and focus. */
struct PI_FOCUS {
    int32_t screen_id = 0;   /* screen whose focus was last sent; 0 forces a resend */
    int32_t line = 0;        /* cursor line last sent */
    int32_t column = 0;      /* cursor column last sent */
    int32_t flags = 0;       /* FF_ bits (focusmarks.h) */
    int32_t modal_count = 0; /* modal dialogs of the platform up */
    int32_t field_no = 0;    /* field number last sent */
};

enum { PM_REPORTING = 1, PM_DRAG_WAITING = 2 };

struct PI_MOUSE {
    PI_MOUSE_REC record = {};        /* the last change */
    uint32_t counter = 0;            /* changes that were not drags */
    int32_t flags = 0;               /* PM_ bits */
    int32_t press_field = 0;         /* field where a button last went down */
    struct PI_WIDGET *press_widget = nullptr; /* widget of the last press */
};

/* Menu-state flags. */
enum { MENU_BUILDING_POPUP = 1, MENU_TOOLBARS_SHOWN = 2, MENU_TOOLBARS_WANTED = 4 };
/* Records per pool block, and the size of a pool record: the largest
   menu record kept there. */
enum { MENU_POOL_RECORDS = 25, MENU_POOL_RECORD_SIZE = 64 };

struct PI_MENU_STATE {
    PI_POOL *menus = nullptr;    /* PI_MENU_REC */
    PI_POOL *items = nullptr;    /* PI_MENU_ITEM_REC */
    PI_POOL *submenus = nullptr; /* PI_MENU_DEF */
    int32_t current = -1;        /* index of the current menu record */
    int32_t flags = 0;           /* MENU_ bits */
    PI_MENUBAR bar = {};         /* the application's menu bar */
    PI_MENU_DEF *popped = nullptr; /* the menu popped up last */
    int32_t popped_id = 0;       /* and its place's serial */
    PI_ITEM_CHANGE *changes = nullptr; /* item changes waiting for the flush */
    MENU_ITEM *chosen = nullptr; /* the item help was asked for */
    MENU_ITEM *highlighted = nullptr; /* the chosen item, inside its help bracket */
};

/* The help viewer's set-up while it is up. */
struct PI_HELP {
    bool installed = false;    /* the platform's help hook sits in the help slot */
    bool kept_present = false; /* the help slot held a row before */
    FNC_ENTRY kept = {};       /* that row */
    int busy = 0;              /* busy state before the viewer started */
};

enum { PI_BASIC_COLOURS = 16 };


struct PI_STATE {
    INPUT_QUEUE queue;
    PASTE_STATE paste;
    PI_OPTIONS options = {};
    PENDING_EVENT pending;
    PI_WORKQ work;
    PI_FOCUS focus;
    PI_MOUSE mouse;
    PI_MENU_STATE menu;
    PI_HELP help;
    PI_REMEMBERED_STATE remembered = {}; /* the window state for a screen's next geometry work */
    PI_FOLLOW follow = {};                /* the follow-cursor request */
    PI_MESSAGE message = {};              /* prepared or shown; its texts are the core's */
    PI_STATUS_SPAN status = {};           /* the status line shared by all windows */
    std::vector<SCREEN_REC *> selected_for_call; /* screens current before a temporary selection */
    /* The colour comparison in force; null: the default one. */
    int (*colour_compare)(COLOR_SPEC *kept, const COLOR_SPEC *fresh) = nullptr;
    bool open_inactive = false;   /* one-shot flag for the next new PI_SCREEN */
    bool second_one_shot = false; /* second one-shot flag for the next new PI_SCREEN */
    int32_t grid_line_width = 9999;  /* of grids without their own; 9999 the widest */
    const char *colour_names[PI_BASIC_COLOURS] = {}; /* the platform's names of the basic colours, its own */
    pi_call_fn callback = nullptr;             /* the platform dispatcher */
    void *platform = nullptr;                  /* the platform layer's own state record */
    /* Every block of the core comes from here; null: malloc. */
    void *(*alloc)(size_t) = nullptr;
};

PI_STATE &pi_state();
/* The prepared message's copies freed (work/message.cpp). */
void pi_message_free();

void *pi_alloc(size_t size);
void pi_free(void *block);
char *pi_strdup(const char *text);

/* The platform callback with (operation, integer, pointer); 0 without one. */
int pi_platform(int operation, int value, void *data);

#endif
