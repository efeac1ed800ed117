/*
 * widgetrec.h - the Windows record of an element: finding it, the font
 * its window uses, and its window text from the element's display text.
 */
#ifndef KORV_MSWIN_WIDGETREC_H
#define KORV_MSWIN_WIDGETREC_H

#include "korv/mswin/win.h"

#include "mwstate.h"

extern "C" {
/* The window text from the element's display text; with first also the
   widget's font. */
void sm_mw_widget_text_set(MW_WIDGET *widget, int first);
}

/* The record of an element; null without one. */
MW_WIDGET *mw_widget_rec(PI_ELEMENT *element);
/* The font a widget's window uses. */
HFONT mw_widget_font(MW_WIDGET *widget);

#endif
