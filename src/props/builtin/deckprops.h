/*
 * deckprops.h - properties of decks and of the card an object lies on.
 */
#ifndef KORV_PROPS_DECKPROPS_H
#define KORV_PROPS_DECKPROPS_H

#include "korv/props.h"

enum { PR_CONCEAL_TABS = 129, PR_NUMBER_OF_CARDS = 405, PR_TOPMOST_CARD = 406, PR_DECK = 408, PR_CARD_NUMBER = 360 };

/* card of widgets, static labels and group widgets */
int32_t prop_card_get(PROP_REQUEST *r);
int32_t prop_card_set(PROP_REQUEST *r);
/* deck and member of tab cards */
int32_t prop_tab_card_get(PROP_REQUEST *r);
/* card_number of tab cards: the position in the deck */
int32_t prop_card_number_get(PROP_REQUEST *r);
int32_t prop_card_number_set(PROP_REQUEST *r);
/* member, conceal_tabs, number_of_cards and topmost_card of decks */
int32_t prop_deck_get(PROP_REQUEST *r);
int32_t prop_deck_set(PROP_REQUEST *r);

#endif
