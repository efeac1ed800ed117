/*
 * winint.h - what the files of the window stack share: the saved-screen
 * list as opening and closing ask it, and small helpers over the cells.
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
bool menu_mode_active();
void status_recompose();
void display_changed();
int ws_send(int request, int value, void *data);
/* The stack's links: the current screen is the top (nothing above it),
   and from it down through below each screen's above is the one it was
   reached from, with no circle. */
bool window_stack_links_hold();

/* The saved-screen list, as opening and closing use it. */
int saved_screen_available(const char *name, int row);
SCREEN_REC *saved_copy_of(const char *name);
void saved_copy_forget(SCREEN_REC *screen);
int saved_keep_on_close();
/* Opens the kept copy of a name (the list said it is available). */
int saved_screen_open(const char *name, int row, int column);

/* The screen's content freed in the close core's order (not the record). */
void screen_content_release(SCREEN_REC *screen);

#endif
