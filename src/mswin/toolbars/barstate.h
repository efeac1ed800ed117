/*
 * barstate.h - the state of a toolbar name: where it docks or floats, its
 * visibility and labels, its position; kept for the name beyond the
 * toolbar itself, read and set as toolbar properties, and the order in
 * which the frame's toolbars are laid out.
 */
#ifndef KORV_MSWIN_BARSTATE_H
#define KORV_MSWIN_BARSTATE_H

#include "korv/mswin/win.h"

#include <cstdint>

/* Sites; a mask of them is the allowed sites. */
enum {
    PV_TOOLBAR_FLOAT = 8,
    PV_TOOLBAR_TOP = 16,
    PV_TOOLBAR_LEFT = 32,
    PV_TOOLBAR_BOTTOM = 64,
    PV_TOOLBAR_RIGHT = 128,
    PV_TOOLBAR_ALL = 248,
    PV_TOOLBAR_LAST = 0x100, /* sorts after every other */
};
/* Toolbar properties of operations 2065 and 2066. */
enum {
    PR_TOOLBAR_ALLOWED_SITES = 3232,
    PR_TOOLBAR_CURRENT_SITE = 3233,
    PR_TOOLBAR_HIDDEN = 3234,
    PR_TOOLBAR_SHOW_LABELS = 3235,
    PR_TOOLBAR_X_POSITION = 3236,
    PR_TOOLBAR_Y_POSITION = 3237,
};
enum { MW_BAR_HIDDEN = 1, MW_BAR_LABELS = 2 };
enum { MW_BAR_NAME_MAX = 30 };

struct MW_BAR_STATE {
    MW_BAR_STATE *next;
    char name[MW_BAR_NAME_MAX + 1]; /* empty: the application menu's toolbar */
    int changed;                    /* the next layout applies the record */
    char dock_target[MW_BAR_NAME_MAX + 1]; /* a toolbar to dock beside; empty */
    int site;                       /* current site */
    int allowed;                    /* allowed sites */
    int visibility;                 /* MW_BAR_ bits */
    RECT rect;                      /* left, top; right, bottom the extent */
};

/* The record of a name, made on demand (null without memory); the
   records live until the process ends. */
MW_BAR_STATE *mw_bar_state(const char *name);
/* Whether new toolbars may dock and float, from the application's
   settings (I_INXFORM and the new-menu-style property). */
bool mw_bar_may_move(const char *name);
/* The dock order of two toolbars' records: below 0 when a comes first. */
int mw_bar_compare(const MW_BAR_STATE *a, const MW_BAR_STATE *b);
/* Forgets every record (tests). */
void mw_bar_states_reset();

extern "C" {
int sm_mw_toolbar_prop_get(const char *name, int property, int32_t *value);
int sm_mw_toolbar_prop_set(const char *name, int property, const int32_t *value);
void sm_mw_toolbar_set_visible(const char *name, int visible);
void sm_mw_toolbar_set_float_pos(const char *name, int x, int y);
void sm_mw_toolbar_set_dock(const char *name, int site, const char *target);
}

#endif
