/*
 * tooltips.h - the one tool-tip window of the layer: windows and their
 * children registered as tools that answer their own texts, and the
 * window style of the tool-tip windows (operations 16 and 17).
 */
#ifndef KORV_MSWIN_TOOLTIPS_H
#define KORV_MSWIN_TOOLTIPS_H

#include "korv/mswin/win.h"

#include <cstdint>

extern "C" {
void sm_mw_tooltip_create(void);
void sm_mw_tooltip_destroy(void);
int sm_mw_tooltip_style_get(int32_t *style);
void sm_mw_tooltip_style_set(int style);
void sm_mw_tooltip_add(HWND window);
void sm_mw_tooltip_add_top(HWND window);
void sm_mw_tooltip_remove(HWND window);
void sm_mw_tooltip_remove_tabs(HWND tab);
}

#endif
