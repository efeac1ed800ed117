/*
 * containers.h - decks, their cards and the objects that lie on a card:
 * the deck form (extension 20 of a deck box), the card form (extension 22
 * of a card widget) and the link of a member (extension 266), the topmost
 * card, the tab layout and visibility through enclosing decks.
 */
#ifndef KORV_CONTAINERS_H
#define KORV_CONTAINERS_H

#include "korv/wsrequests.h"
#include <cstdint>
#include <vector>

#include "korv/model/screen.h"

struct CARD_LIST;

/* Deck form of a deck box. */
struct DECK_LIST {
    uint32_t options;              /* DECK_NO_TABS: the deck shows no tabs */
    BOX_REC *owner;                /* the deck box */
    int32_t current;               /* index of the topmost card, -1 none */
    int32_t previous;              /* topmost card before the last change, -1 */
    std::vector<CARD_LIST *> cards; /* card forms in tab order */
    int32_t exposed;               /* card whose expose function ran last, -1 */
    int32_t entered;               /* card whose entry function ran last, -1 */
};

/* Card form of a card widget. */
struct CARD_LIST {
    uint32_t options;           /* CARD_RETELL: tab told again at each layout */
    WIDGET_REC *owner;          /* the card widget */
    DECK_LIST *deck;            /* null while in no deck */
    int32_t tab_position;       /* index among the shown tabs, -1 not shown */
    std::vector<void *> members; /* member objects in attachment order */
};

/* Link of a member object to its card. */
struct CONTAINER_LINK {
    void *owner;     /* the member object */
    CARD_LIST *card; /* null while detached */
};

enum : uint32_t { DECK_NO_TABS = 1, CARD_RETELL = 1 };
enum : uint32_t { SF_NESTED_DECKS = 0x40000000, SF_DEFER_LAYOUT = 0x400 };
enum : uint32_t { BX_HIDDEN = 0x8000 };

/* Platform notices of cards: request and codes, with the record below. */
enum { CARD_TAB_NEW = 0, CARD_TAB_GONE = 1, CARD_DECK_CHANGED = 2, CARD_TAB_RETOLD = 3 };
struct CARD_TAB_NOTICE {
    int32_t position;
    WIDGET_REC *card;
};

/* Card functions: which one a deck runs, the reasons card_detach gives. */
enum { CARD_CALL_ENTRY = 0, CARD_CALL_EXIT = 1, CARD_CALL_EXPOSE = 2, CARD_CALL_HIDE = 3 };
enum { CARD_EXIT_DETACH = 21, CARD_HIDE_DETACH = 5 };

/* Cells of the layers above. Empty: the service is absent. */
struct ContainerCells {
    /* Executive: runs a card's entry, exit, expose or hide function (the
       debugger and Java hooks with it); -1 when it moved the focus. */
    int (*card_function)(WIDGET_REC *card, int call, int reason) = nullptr;
};
ContainerCells &container_cells();
/* Guard and cells back to their start. */
void containers_reset();

/* Records. */
DECK_LIST *box_member_list_make(BOX_REC *box);
DECK_LIST *box_member_list(BOX_REC *box);
CARD_LIST *container_member_list_make(WIDGET_REC *widget);
CARD_LIST *container_link_find(WIDGET_REC *widget);
CONTAINER_LINK *container_link_make(void *object);
CONTAINER_LINK *container_link_get(void *object);
CARD_LIST *container_of_object(void *object);
/* A copied deck box gets the deck form with the options of the first. */
DECK_LIST *deck_list_copy(BOX_REC *from_box, BOX_REC *to_box);
/* A card's members all detached (the card widget is going away). */
void card_list_release(WIDGET_REC *card_widget);
/* Storage behind a block of tag 20, 22 or 266, released with its links. */
void container_block_release(EXT_BLOCK *block);

/* Membership. */
int card_attach(BOX_REC *deck_box, WIDGET_REC *card_widget, int position);
int card_attach_and_layout(BOX_REC *deck_box, WIDGET_REC *card_widget, int position);
int card_detach(CARD_LIST *card);
int container_member_attach(BOX_REC *deck_box, WIDGET_REC *card_widget, CARD_LIST *card, void *member);
void container_member_detach(void *member);
int container_member_rehome(void *object, int flags);

/* Topmost card and layout. */
int container_set_current(WIDGET_REC *card_widget);
void card_path_raise(void *object);
int container_layout(BOX_REC *deck_box);
int container_next_visible(DECK_LIST *deck, int direction, int wrap);
int screen_design_mode(const SCREEN_REC *screen);

/* Every deck of the screen laid out (after reading, moving, hiding). */
void screen_containers_layout(SCREEN_REC *screen);
/* A card widget whose length changed lays its deck out again. */
void container_reshaped(WIDGET_REC *card_widget);

/* The screen file's side: record 25 of a deck box (its cards by field
   index; the options as edit 103 written into item, its length answered),
   record 37 (a member of a card widget), and the card widget holding an
   object. */
int deck_cards_read(BOX_REC *deck_box, const uint16_t *members, int count);
int deck_cards_write(BOX_REC *deck_box, unsigned char *item, uint16_t *members, int *count);
int container_member_read(WIDGET_REC *container, int kind, void *member);
WIDGET_REC *container_widget_of(void *object);

/* 1 when the object's rectangle lies inside the area of the card's deck. */
int container_area_holds(CARD_LIST *card, void *object);
/* After a card came on top: a current field of its screen left hidden by
   decks moves to the card's tab, or to no field when the tabs are concealed. */
void container_focus_follow(WIDGET_REC *card_widget);

/* Visibility. */
int container_chain_hidden(void *object, int ignore_topmost);
int container_first_hidden(void *object);
int obj_hidden_by_container(void *object);
int container_hidden(WIDGET_REC *card_widget);
int container_is_current(WIDGET_REC *widget);
int container_contains(CARD_LIST *card, FIELD_REC *element);
int deck_contains_object(void *object, BOX_REC *deck_box);
int container_member_compare(FIELD_REC *a, FIELD_REC *b);

/* Card functions: 0, or -1 when the function moved the focus. */
int card_entry(DECK_LIST *deck, int reason);
int card_exit(DECK_LIST *deck, int reason);
int card_expose(DECK_LIST *deck, int reason);
int card_hide(DECK_LIST *deck, int reason);

/* Chains of nested decks: the cards holding a card's deck entered from
   outside in (-1 when a function moved the focus); the decks on the way
   from one card to another left (-2 when the current screen changed). */
int container_activate_chain(CARD_LIST *card, int reason);
int container_path_exit(CARD_LIST *from_card, CARD_LIST *to_card, int reason);
/* flag 1: the chain from a card outward made topmost without functions or
   repainting; flag 0: put back. */
void container_chain_switch(CARD_LIST *card, int flag);

/* Expose and hide functions of the current screen's decks; -1 when a deck
   refuses. group_box_event checks first, then exposes. */
int group_box_events(int check, int reason, int quiet);
int group_box_events_check(int reason, int quiet);
int group_box_event(int reason);
/* The deck of a screen's current field: 0 its widget is a card, 1 it lies
   on a card (or the screen's single deck, with find_single), 255 neither. */
int container_of_field(int find_single, SCREEN_REC *screen, BOX_REC **out_deck);

/* Visits: the first non-zero answer of fn, 0 after all. */
using card_visit_fn = int (*)(CARD_LIST *card, int index, void *user);
using member_visit_fn = int (*)(void *member, int index, void *user);
int box_visit_members(BOX_REC *deck_box, card_visit_fn fn, void *user);
int container_visit(WIDGET_REC *card_widget, member_visit_fn fn, void *user);

#endif
