/*
 * textmeasure.h - the small text functions the whole layer measures
 * labels and field texts with.
 */
#ifndef KORV_MSWIN_TEXTMEASURE_H
#define KORV_MSWIN_TEXTMEASURE_H

#include "korv/mswin/win.h"

extern "C" {
/* Non-zero with the size out; a negative count fails. Tab stop 0: no
   tab expansion. */
int sm_mw_text_extent(HDC dc, const char *text, int count, int tab_stop, SIZE *size);
/* The leading characters whose extent is nearest to x (ties go up). */
int sm_mw_text_fit_chars(HDC dc, int x, const char *text, int count, int tab_stop);
/* Trailing blanks cut in place (the first character stays); with the
   flag leading blanks are skipped too. */
char *sm_mw_text_trim(char *text, int flag);
/* "&" doubled, one "&" before the character at the index. */
void sm_mw_text_mnemonic(const char *source, char *destination, int index);
}

#endif
