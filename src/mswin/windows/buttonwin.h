/*
 * buttons.h - push, toggle and picture buttons, check boxes and radio
 * buttons: their styles, check and default states, owner drawing and
 * natural size.
 */
#ifndef KORV_MSWIN_BUTTONWIN_H
#define KORV_MSWIN_BUTTONWIN_H

#include "korv/mswin/win.h"

#include "widgetcreate.h"
#include "widgetrec.h"

/* The per-kind data of buttons and labels. */
typedef int (*mw_button_draw_fn)(void *owner, int code, int field_number, DRAWITEMSTRUCT *item);
struct MW_BUTTON_DATA {
    uint8_t spare[24];
    MW_PIXMAP *normal;   /* the record's picture when the pictures were loaded */
    MW_PIXMAP *pressed;  /* or null */
    MW_PIXMAP *disabled; /* or null */
    RECT focus;          /* where the focus rectangle is drawn */
    uint32_t flags;      /* MBF_ bits */
    mw_button_draw_fn drawing; /* picture buttons: called after the face; null */
};
enum : uint32_t { MBF_FOCUS_DRAWN = 1, MBF_DEFAULT = 2, MBF_CHECKED = 4 };

extern "C" {
int sm_mw_button_create_hook(MW_CREATE *context, void **param, DWORD *style, SIZE *size);
void sm_mw_button_update(MW_WIDGET *widget, int first);
void sm_mw_pushbutton_load(MW_WIDGET *widget, int first);
void sm_mw_button_release(MW_WIDGET *widget);
void sm_mw_button_draw_item(void *owner, DRAWITEMSTRUCT *item);
void sm_mw_button_size(PI_ELEMENT *element, int character_width, int character_height, int *width, int *height);
/* The pressed and disabled pictures loaded beside the record's own, once
   per picture, and their colours claimed in the palette. */
void sm_mw_button_pictures_load(MW_WIDGET *widget);
/* The colours of the three pictures claimed in the palette (add) or let go. */
void sm_mw_button_palette(MW_WIDGET *widget, int add);
}

/* The picture a button or label shows in its state; null for none. */
MW_PIXMAP *mw_button_picture(MW_WIDGET *widget, bool pressed, bool disabled);

/* Platform 3079: the default-button state (a slider: enabling). */
int mw_button_default(int on, PI_ELEMENT *element);
/* Platform 3080: enabled or not. */
int mw_button_enable(int on, PI_ELEMENT *element);
/* Platform 1039 for buttons: the check state shown. */
int mw_button_check(int on, MW_WIDGET *widget);

#endif
