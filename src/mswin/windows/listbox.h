/*
 * listbox.h - list boxes: one row per occurrence of the field, rows
 * inserted, deleted and selected as the occurrences change, and the
 * redraw suspended around runs of changes so the list repaints once.
 */
#ifndef KORV_MSWIN_LISTBOX_H
#define KORV_MSWIN_LISTBOX_H

#include "korv/mswin/win.h"

#include "widgetcreate.h"
#include "widgetrec.h"

/* The per-kind data of a list box. */
struct MW_LIST_STATE {
    int32_t total;       /* rows in the control (occurrences in use) */
    int32_t visible;     /* client height over row height */
    int32_t top;         /* while suspended: the top row to show at resume */
    int32_t caret;       /* caret row saved at suspension; -1 without the focus */
    int32_t note;        /* selection note, handed over by platform 1059 */
    int32_t width;       /* client width, pixels */
    int32_t height;      /* row height, pixels */
    HRGN region;         /* rows to repaint at resume; null unless suspended */
    int32_t depth;       /* nesting of suspensions */
};

extern "C" {
int sm_mw_list_precreate(MW_CREATE *context, void **param, DWORD *style, SIZE *size);
void sm_mw_list_load(MW_WIDGET *widget, int first);
int sm_mw_list_rows(MW_WIDGET *widget, int count, int position, const char *text);
void sm_mw_list_row_text(MW_WIDGET *widget, int row, const char *text);
void sm_mw_list_select(MW_WIDGET *widget, int row, int state);
void sm_mw_list_suspend(int suspend, MW_WIDGET *widget);
void sm_mw_list_set_top(MW_WIDGET *widget, int index);
void sm_mw_list_invalidate_rows(HWND window, MW_LIST_STATE *state, int first, int count);
void sm_mw_list_extent_grow(MW_WIDGET *widget, int item);
/* The trimmed items of the element's text: each item_length + 1 bytes,
   NUL-terminated; the buffer is the caller's (free). 0, or -1. */
int sm_mw_list_item_texts(PI_ELEMENT *element, int *item_length, int *item_count, char **buffer);
}

/* Platform 1059: the selected rows read (free 0) or released (free 1). */
void mw_list_selection(int free_it, PI_LIST_SELECTION *request);
/* Platform 1034 and 1036 for a list box. */
int mw_list_visible(MW_WIDGET *widget, int32_t *first, int32_t *count);
int mw_list_row_height(MW_WIDGET *widget);

#endif
