/*
 * keymaps.h - the two default key maps of the Windows layer: the words
 * the message pump pushes for keys, turned into logical keys.
 */
#ifndef KORV_MSWIN_KEYMAPS_H
#define KORV_MSWIN_KEYMAPS_H

#include "korv/foundation/keyfile.h"

enum { MW_KEYMAP_ROWS = 77, MW_WORDWRAP_ROWS = 4 };

/* The tables in their stored order. */
const KEY_TRANS *mw_keymap_rows();
const KEY_TRANS *mw_wordwrap_rows();

extern "C" {
/* A copy of the table for the core, which sorts and keeps it; the row
   count, or -1 when out of memory. */
int sm_mw_keymap_default(KEY_TRANS **table);
int sm_mw_keymap_default2(KEY_TRANS **table);
}

#endif
