/*
 * winint.h - what the window stack's records in the model and its work
 * above the display share: request numbers and small helpers over the
 * cells.
 */
#ifndef KORV_WININT_H
#define KORV_WININT_H

#include "korv/wsrequests.h"
#include "korv/model/modelstate.h"
#include "korv/foundation/options.h"
#include "korv/model/screenstack.h"
#include "korv/model/datacells.h"

/* Requests and operations the window stack sends. */
enum {
    NOTIFY_SCREEN = DCH_SCREEN,
    NOTIFY_CLAIM_TEXT = DCH_CLAIM_TEXT,
    DEBUG_SCREEN = 1,
    DEBUG_ENTRY = 0,
    DEBUG_EXIT = 1,
    DEBUG_FREED = 3,
    APPMGR_OPEN = 6,
    APPMGR_TITLE = 5,
    SPLIT_OP_SCREEN = 3,
    SPLIT_OP_MORE = 11,
    RW_OP_OPENED = 13,
    TP_OP_FREED = 13,
    EXEC_OP_APP_NAME = 1,
    EXEC_OP_CTRL_FREE = 5,
    MENU_OP_SCREEN = 51,
};

/* Options the window stack reads. */
enum { EXPHIDE_OPTION = 38 };
/* Bits of the executive's modal-state word. */
enum { MODAL_STOP = 4, MODAL_NO_MENUS = 8 };


int modal_word();
void status_recompose();
int ws_send(int request, int value, void *data);
/* The stack's links: the current screen is the top (nothing above it),
   and from it down through below each screen's above is the one it was
   reached from, with no circle. */
bool window_stack_links_hold();

#endif
