/*
 * popup.h - a popup asked for at the cursor: the screen, field (0 none) and
 * display column recorded when it opens, and its completion, which closes
 * the popups over the screen and puts the cursor back.
 */
#ifndef KORV_DIALOGS_POPUP_H
#define KORV_DIALOGS_POPUP_H

#include "korv/model/screen.h"

void popup_at_cur_record(SCREEN_REC *screen, int field, int column);
void popup_at_cur_finish();

/* Test support. */
void popup_at_cur_reset();

#endif
