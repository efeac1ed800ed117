/*
 * labelfont.h - the font a label's own settings give it (its name, size
 * and styles, or its layout area's and screen's), held for its window.
 */
#ifndef MSWIN_LABELFONT_H
#define MSWIN_LABELFONT_H

#include "korv/mswin/win.h"

#include "mwstate.h"

/* The label's font, taken from the font cache and held with its record;
   null when neither the label nor what it inherits from sets a font. A
   font held before is let go first. */
HFONT mw_label_font_take(MW_WIDGET *mw);
/* The font the label holds; null when none. */
HFONT mw_label_font(MW_WIDGET *mw);
/* Lets the label's font go back to the cache. */
void mw_label_font_drop(MW_WIDGET *mw);

#endif
