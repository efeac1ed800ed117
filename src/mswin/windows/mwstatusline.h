/*
 * mwstatusline.h - the status line at the bottom of the frame: a common
 * status bar whose procedure keeps the whole status-line text, splits it
 * over parts laid out from the screen manager's sections, draws each part
 * itself, lights CAP, NUM and SCR, and reports clicks as columns.
 */
#ifndef KORV_MSWIN_MWSTATUSLINE_H
#define KORV_MSWIN_MWSTATUSLINE_H

#include "korv/mswin/win.h"

#include <string>
#include <vector>

/* The status bar's control id, and its messages beyond the common ones. */
enum { MW_STATUS_BAR_ID = 0xE8FE };
enum {
    MW_SL_INIT = 1136,
    MW_SL_EXTENT = WM_USER + 101,
    MW_SL_SIZE_FOR = WM_USER + 102,
    MW_SL_COLUMN_AT = WM_USER + 103,
    MW_SL_SECTION_TYPES = WM_USER + 111,
};
/* The notice a click sends the frame with WM_COMMAND. */
enum { MW_SL_CLICKED = 1 };
/* Flag bits of the settings. */
enum : uint16_t { MW_SL_SYSTEM_COLOURS = 0x1, MW_SL_ETCHED_IN = 0x100 };

/* What the procedure is given at initialisation. */
struct MW_MSGLINE_SETTINGS {
    WNDPROC previous;  /* the bar's own procedure */
    int16_t border;    /* "ShadowWidth" */
    uint16_t flags;
    COLORREF face, highlight, shadow, text;
    HPALETTE palette;
    uint16_t height;   /* pixels; 0xFFFF from the font */
};

/* The state of one status line, the window's user data. */
struct MW_MSGLINE_STATE {
    MW_MSGLINE_SETTINGS settings;
    HFONT font;          /* the stock fixed font until one is set */
    UINT mouse_message;  /* while a click is reported; 0 */
    POINT mouse_at;
    std::string text;    /* the whole status line */
};

/* The parts as last laid out. */
struct MW_STATUSLINE {
    std::vector<int> right_edges;   /* from SB_SETPARTS */
    std::vector<int> section_types; /* one a part */
    int default_border;
};
MW_STATUSLINE &mw_statusline();
void mw_statusline_reset();

/* The parts' right edges for sections of these types and widths (in
   characters; indicators measured by indicator_width) on a bar of the
   given width, vertical border and gap. */
std::vector<int> mw_status_parts(const std::vector<int> &types, const std::vector<int> &widths, int bar_width,
                                 int border, int gap, bool grip, int char_width, int indicator_width,
                                 int scrollbar_width);

extern "C" {
HWND sm_mw_statusline_create(HWND frame, const MW_MSGLINE_SETTINGS *settings, int height, int border, int flags,
                             const char *font);
void sm_mw_statusline_position(const RECT *rect);
void sm_mw_status_layout(int flag);
void sm_mw_key_state_lights(int virtual_key);
int sm_mw_status_drawitem(const DRAWITEMSTRUCT *item);
LRESULT CALLBACK sm_mw_msgtext_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
}

#endif
