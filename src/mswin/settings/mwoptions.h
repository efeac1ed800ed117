/*
 * options.h - the Windows layer's options from the settings file: the
 * display options handed to the core, the basic colours, the table
 * sections read row by row.
 */
#ifndef KORV_MSWIN_OPTIONS_H
#define KORV_MSWIN_OPTIONS_H

#include "korv/pi/platform.h"

/* Tables of operations 4-7. */
enum { MW_TABLE_COLOURS = 0, MW_TABLE_FONTS = 1, MW_TABLE_DDE = 2 };

extern "C" {
int sm_mw_options_read(PI_OPTIONS *options);
int sm_mw_palette_colors(int count, const char **names);
int sm_mw_ini_section_keys(int table, PI_KEY_LIST_REQ *request);
int sm_mw_ini_section_get(int table, PI_KEY_LIST_REQ *request);
void sm_mw_ini_entry_free(PI_NAME_ROW *row);
void sm_mw_ini_iter_free(int table, PI_KEY_LIST_REQ *request);
}

#endif
