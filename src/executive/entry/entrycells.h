/*
 * entrycells.h - what data entry reaches outside its own files: entry and
 * exit processing and validation, and the services of the display, menus,
 * zoom views, grids, tab cards, word wrap and the mouse layer. Each cell is filled by its owner; an empty cell is
 * that service absent, and data entry does without it.
 */
#ifndef KORV_ENTRYCELLS_H
#define KORV_ENTRYCELLS_H

#include "inputstate.h"

/* Entry and exit processing. Results: 0 success, 1 success with the cursor
   moved, -2 failure with the cursor in place, -1 failure after it moved or
   the screen closed. Each updates the screen's entered levels; without a
   cell the level is simply entered or left. */
struct ProcessCells {
    int (*field_exit)(int context, int validate) = nullptr;
    int (*field_entry)(int context) = nullptr;
    int (*grid_row_exit)(int context, int validate) = nullptr;
    int (*grid_row_entry)(int context) = nullptr;
    int (*group_exit_current)(int context, int validate) = nullptr;
    int (*group_entry)(int context) = nullptr;
    int (*grid_exit)(int context, int validate) = nullptr;
    int (*grid_entry)(int context) = nullptr;
    /* Validation of the field and its grid row as on exit, staying in it. */
    int (*field_exit_check)(int context) = nullptr;
    /* The entered group validated; the whole screen validated (sm_s_val). */
    int (*group_validate)() = nullptr;
    int (*screen_validate)() = nullptr;
};

/* Services of the layers around data entry. */
struct ServiceCells {
    /* Grids: the grid of a grid column; a hidden grid; a grid taking no cursor. */
    WIDGET_REC *(*grid_of)(WIDGET_REC *column) = nullptr;
    int (*grid_hidden)(WIDGET_REC *grid) = nullptr;
    int (*grid_no_cursor)(WIDGET_REC *grid) = nullptr;
    /* Tab cards: the container member a widget lies in (a container widget:
       itself), whether a container is the current card, the cards on the
       path to a card shown (tab-card exit) and activated (entry). */
    WIDGET_REC *(*card_of)(WIDGET_REC *widget) = nullptr;
    int (*card_is_current)(WIDGET_REC *card) = nullptr;
    int (*cards_show_path)(WIDGET_REC *card) = nullptr;
    int (*cards_activate)(WIDGET_REC *card) = nullptr;
    /* Group boxes of the screen told of a context. */
    int (*group_box_events)(SCREEN_REC *screen, int context) = nullptr;
    /* Windows: rotate siblings. */
    int (*window_rotate)() = nullptr;
    /* Tab cards: the visible cards beside a card, in order (count answered,
       at most max written); a card made its container's current one; the
       screen's first tab-card container. */
    int (*card_siblings)(WIDGET_REC *card, WIDGET_REC **cards, int max) = nullptr;
    void (*card_raise)(WIDGET_REC *card) = nullptr;
    WIDGET_REC *(*first_card)(SCREEN_REC *screen) = nullptr;
    /* A window's add-in property that forbids closing it. */
    int (*close_forbidden)(SCREEN_REC *screen) = nullptr;
    /* The message line brought up to date when a message is pending. */
    void (*message_flush)() = nullptr;
    /* Transaction manager's field-event callback. */
    int (*field_event)(int request, int key, int field, int value, FIELD_REC *element) = nullptr;
};

struct EntryCells {
    ProcessCells process;
    ServiceCells services;
};

EntryCells &entry_cells();
void entry_cells_reset();
/* The display's bell. */
void input_bell();

#endif
