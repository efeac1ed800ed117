/*
 * cardjoin.h - the model's decks and cards as data entry and validation
 * use them: the card a widget lies on, the cards that show a tab, a
 * screen's first card, entering and leaving cards, a card's members.
 */
#ifndef KORV_CARDJOIN_H
#define KORV_CARDJOIN_H

#include "korv/model/screen.h"

/* The card a widget lies on; a card widget stands for itself. */
WIDGET_REC *card_of_widget(WIDGET_REC *widget);
/* The card a widget lies on, never the widget itself. */
WIDGET_REC *card_holding(WIDGET_REC *widget);
/* The card a grid lies on. */
WIDGET_REC *card_holding(BOX_REC *grid);
/* The cards of a card's deck whose tab is shown, in tab order: the count
   answered, at most max written. */
int card_tabs_shown(WIDGET_REC *card, WIDGET_REC **cards, int max);
/* The topmost card of the screen's first deck that shows its tabs and is
   not hidden. */
WIDGET_REC *screen_first_card(SCREEN_REC *screen);
/* Leaving the card entered last for `card` (null: no card): the exit
   functions of the decks on the way; 1 when one changed the screen. */
int card_path_leave(WIDGET_REC *card);
/* Entering a card with the cards that hold its deck; 1 when an entry
   function moved the focus. */
int card_path_enter(WIDGET_REC *card);
/* The decks' hide and expose functions of the current screen; 1 when a
   deck refused. */
int screen_deck_events(SCREEN_REC *screen, int context);
/* The widgets on a card, in attachment order: the count answered, at
   most max written. */
int card_members(WIDGET_REC *card, WIDGET_REC **members, int max);

#endif
