/*
 * tabctl.h - the tab control of a deck of cards: one tab per shown card,
 * the current card's tab selected, the cards' member windows stacked so
 * that the current card's lie over the control, its boxes painted on it;
 * and the tool-tip texts of tabs.
 */
#ifndef KORV_MSWIN_TABCTL_H
#define KORV_MSWIN_TABCTL_H

#include "korv/mswin/win.h"

#include "graphics.h"

struct WIDGET_REC;

/* The tab control's id among the screen window's children. */
enum { MW_TAB_CONTROL_ID = -4 };

extern "C" {
int sm_mw_tab_create(PI_GROUP *group);
LRESULT CALLBACK sm_mw_tab_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* A tool tip's text for a tab's card or a grid's column: 1 when it gave one. */
int sm_mw_tooltip_text(HWND window, NMHDR *notification);
}

/* Platform 4096 by sub-operation; 799 (the screen's stacking order). */
int mw_container_operation(int sub, void *data);
int mw_tab_order(MW_SCREEN *screen);
/* The tabs brought up to date with the deck before the control shows. */
void mw_tab_sync(MW_GRAPHIC *tabs);
/* Before the control goes: its tool tips and image list. */
void mw_tab_release(MW_GRAPHIC *tabs);
/* The tab control of the deck holding a card; null without one. */
HWND mw_card_tab_window(WIDGET_REC *card);
/* The deck's record behind a tab control window; null for another window. */
MW_GRAPHIC *mw_tab_record(HWND window);

#endif
