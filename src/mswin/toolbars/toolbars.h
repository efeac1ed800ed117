/*
 * toolbars.h - the frame's toolbars, our own small layer on the common
 * toolbar control: one toolbar per toolbar name of a menu's items, a
 * list of them per menu, the current list shown, docked above or below
 * the MDI client by its names' state records.
 */
#ifndef KORV_MSWIN_TOOLBARS_H
#define KORV_MSWIN_TOOLBARS_H

#include "korv/mswin/win.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "barstate.h"
#include "korv/pi/menus.h"

/* Image names of a button, by kind. */
enum { MW_IMAGE_NORMAL = 0, MW_IMAGE_ARMED = 1, MW_IMAGE_HOT = 2, MW_IMAGE_DISABLED = 3, MW_IMAGE_KINDS = 4 };
/* The toolbars' control-bar id. */
enum { MW_TOOLBAR_ID = 0xE800 };
enum { TOOLBAR_OFF = 0, TOOLBAR_ON = 1 };

struct MW_TB_BUTTON {
    PI_MENU_ITEM_REC *item;     /* the menu item that owns it */
    int position;               /* the item's position among the menu's entries */
    int command;                /* the edit kind (21-26), else pool number + 1000 */
    int style;                  /* MW_TBB_ bits */
    std::string images[MW_IMAGE_KINDS];
    std::string label;
    std::string tip;
};
enum { MW_TBB_SEPARATOR = 1, MW_TBB_CHECK = 2, MW_TBB_CHECKED = 0x10000, MW_TBB_DISABLED = 0x40000 };

struct MW_TOOLBAR {
    MW_TOOLBAR *next;              /* in its list */
    std::string name;
    std::vector<MW_TB_BUTTON> buttons; /* in toolbar order */
    HWND window;                   /* null until made */
    HIMAGELIST images[3];          /* normal, hot, disabled; null when none */
    MW_BAR_STATE *state;
    bool rebuild;                  /* buttons and images to be made again */
};

/* The toolbars' record. */
struct MW_TOOLBARS {
    MW_TOOLBAR *current;  /* the list shown; null */
    int tips;             /* TOOLBAR_ON: buttons show their tool tips */
};
MW_TOOLBARS &mw_toolbars();
void mw_toolbars_reset();

/* The rectangle left for the MDI client: docked toolbars placed in it
   and taken out. */
void mw_toolbars_place(RECT *client);

extern "C" {
MW_TOOLBAR *sm_mw_toolbar_new_list(void);
MW_TOOLBAR *sm_mw_toolbar_new(MW_TOOLBAR *list, const char *name);
MW_TOOLBAR *sm_mw_toolbar_find(MW_TOOLBAR *list, const char *name);
void sm_mw_toolbar_set_list(MW_TOOLBAR *first);
void sm_mw_toolbars_clear(void);
void sm_mw_toolbar_list_destroy(MW_TOOLBAR *list);
int sm_mw_toolbar_add(PI_MENU_OP *op);
int sm_mw_toolbar_remove_item(PI_MENU_OP *op);
int sm_mw_toolbar_update_item(PI_MENU_OP *op);
int sm_mw_toolbars_update(void);
void sm_mw_toolbar_tips_set(int mode);
int sm_mw_toolbar_build(PI_MENU_OP *op);
int sm_mw_toolbar_show(PI_MENU_SHOW *show);
LRESULT sm_mw_toolbar_notify(NMHDR *notice);
}

#endif
