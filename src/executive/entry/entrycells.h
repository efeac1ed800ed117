/*
 * entrycells.h - what data entry reaches outside its own files: the
 * services of grids, tab cards, windows and the transaction manager. Each cell is filled by its owner; an empty cell is
 * that service absent, and data entry does without it.
 */
#ifndef KORV_ENTRYCELLS_H
#define KORV_ENTRYCELLS_H

#include "inputstate.h"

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
    ServiceCells services;
};

EntryCells &entry_cells();
void entry_cells_reset();
/* The display's bell. */
void input_bell();

#endif
