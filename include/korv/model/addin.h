/*
 * addin.h - add-in properties: the platform layer's own settings of an
 * object kept in its edit list (type 62 items), a text per value code below
 * 128 and one item of flag bits for the codes 128 to 159.
 */
#ifndef KORV_ADDIN_H
#define KORV_ADDIN_H

#include "korv/model/screen.h"

enum { ED_ADDIN = 62, ADDIN_FLAG_ITEM = 1, ADDIN_FLAG_FIRST = 128, ADDIN_FLAG_LAST = 159 };

/* A value code's text, or for a flag code the flag item's four bytes with
   the bit in *out_flag; null when absent (the flag then 0). */
const char *addin_prop_get(EXT_BLOCK **chain, int code, int *out_flag);
/* A value set to text (null or empty removes it; numeric codes take the
   full stop for the engine's decimal character, in text too) or a flag to
   flag. 0, -1 out of memory, -2 item too long. */
int addin_prop_set(EXT_BLOCK **chain, int code, int flag, char *text);
/* The layout-dependent values of an object of that kind removed; a visit
   function of the screen walk. 0. */
int addin_layout_reset(int kind, void *object);
/* Every object of a screen so reset (a screen read in layout mode). */
void screen_addin_layout_reset(SCREEN_REC *screen);

#endif
