/*
 * combo.h - option menus (drop-down lists) and combo boxes: rows from the
 * field's option list, the field's value selected or shown in a
 * temporary first row, the edit text of an editable combo kept in step.
 */
#ifndef KORV_MSWIN_COMBO_H
#define KORV_MSWIN_COMBO_H

#include "korv/mswin/win.h"

#include "widgetcreate.h"
#include "widgetrec.h"

/* The per-kind data of option menus and combo boxes. */
struct MW_COMBO_DATA {
    HWND edit;           /* the edit child of an editable combo; null */
    WNDPROC edit_proc;   /* its own procedure, saved when subclassed */
    int32_t rows;        /* rows loaded from the option list */
    int32_t fixed_rows;  /* rows the list drops down to; 0: as many as loaded */
    uint32_t flags;      /* MCF_ bits */
};
enum : uint32_t { MCF_TEMPORARY_ROW = 1 };

extern "C" {
void sm_mw_combo_load(MW_WIDGET *widget, int first);
int sm_mw_combo_rows_load(MW_WIDGET *widget, int forced);
void sm_mw_combo_set_text(MW_WIDGET *widget, const char *text);
void sm_mw_combo_edit_text(MW_WIDGET *widget, const char *text);
int sm_mw_combo_close_focused(HWND stop);
void sm_mw_combo_mouse_sync(HWND combo, HWND window);
}

/* The first row whose text equals text exactly (letter case counts); -1. */
int mw_combo_find_exact(HWND combo, const char *text);
/* The text shown in (or taken out of) a temporary first row. */
void mw_combo_temporary_row(MW_WIDGET *widget, const char *text);
void mw_combo_temporary_remove(MW_WIDGET *widget);
/* Platform 1050 and 1051. */
int mw_combo_drop(int open, PI_ELEMENT *element);
int mw_combo_select(int row, PI_ELEMENT *element);
/* WM_COMMAND notifications of a combo on a screen; 1 when handled. */
int mw_combo_notify(MW_WIDGET *widget, int code);

#endif
