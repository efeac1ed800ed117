/*
 * inputstate.h - the data-entry loop's memory between keys, the event every
 * key handler receives, and the entered levels of a screen.
 */
#ifndef KORV_INPUTSTATE_H
#define KORV_INPUTSTATE_H

#include "korv/foundation/keyfile.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"

/* Handler results. */
enum { KH_NOT_HANDLED = 0, KH_HANDLED = 1, KH_RETURN = 2, KH_REFUSE = -1, KH_DROP = -2 };

/* Context word of field, grid and group processing: the screen functions'
   flags (K_NORMAL, K_OTHER, K_EXIT, K_ENTRY, K_EXPOSE) and these. */
enum {
    K_BACKTAB = 1,
    K_ARROW = 2,
    K_SVAL = 3,
    K_USER = 4,
    K_INSDEL = 6,
    K_VALIDED = 32,
    K_MDT = 64,
};

/* Protection bits of an occurrence. */
enum { EPROTECT = 1, TPROTECT = 2, CPROTECT = 4, VPROTECT = 8 };

/* Menu state recorded at a synchronisation. */
enum { MS_FIELDS = 0, MS_MENU = 2, MS_UNDECIDED = -1 };

struct KEY_EVENT {
    int key;     /* logical key; a handler may replace it */
    int routing; /* the key's routing byte */
    int index;   /* canonical routing index */
    int result;  /* handler result */
};
using key_handler_fn = int (*)(KEY_EVENT *event);

/* Where the cursor is, level by level; the same shape as the entered levels. */
struct CURSOR_POS {
    int field;         /* field number; 0 on no field */
    int occurrence;    /* occurrence of the field */
    int group;         /* group id; 0 none */
    BOX_REC *grid;     /* grid of a grid column; null none */
    int grid_row;      /* occurrence inside the grid; 0 none */
    WIDGET_REC *card;  /* tab-card container; null none */
};

/* The key handler of a kind of widget, called directly by the loop. */
enum class WidgetKeys { none, defaults, text, wordwrap, combo, menu_mode, toggle_list, scale };

struct INPUT_STATE {
    int last_key = 0;                /* last key read, set before any handler runs */
    int exit_context = 0;            /* K_ context of the last field exit */
    CURSOR_POS cursor = {};          /* cursor position as last read */
    int menu_state = MS_UNDECIDED;   /* menu mode seen at the last synchronisation */
    int protection = 0;              /* protection bits of the entered occurrence */
    int whole_selected = 0;          /* the entered field's whole text is selected */
    WidgetKeys handler = WidgetKeys::none; /* handler of the widget under the cursor */
    KEY_LIST *wordwrap = nullptr;    /* key-sequence list "wordwrap" */
    KEY_LIST *optionmenu = nullptr;  /* key-sequence list "optionmenu" */
    int submenu_flag = 0;            /* submenu-open flag seen at the last synchronisation */
    int window_id = 0;               /* screen id seen at the last synchronisation; 0 none */
    bool initialised = false;        /* sm_input has run once */
};

INPUT_STATE &input_state();
void input_state_reset();

/* The six entered levels of a screen, changed only by entry and exit
   processing. Grid and tab card are kept as their first field number. */
CURSOR_POS screen_entered(SCREEN_REC *screen);
void screen_entered_set(SCREEN_REC *screen, const CURSOR_POS &entered);

/* Cursor element of the current screen, or null. */
FIELD_REC *cursor_element();
/* Occurrence an element shows (1 for a plain element). */
int element_occurrence(const FIELD_REC *element);
/* Protection bits of a field's occurrence. */
int occurrence_protection(int field, int occurrence);

#endif
