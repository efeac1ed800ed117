/*
 * subclass.h - the replacement window procedures of controls and labels,
 * so that the screen manager sees their input and keeps selections tidy.
 */
#ifndef KORV_MSWIN_SUBCLASS_H
#define KORV_MSWIN_SUBCLASS_H

#include "korv/mswin/win.h"

#include "mwstate.h"

/* Slots of MW_STATE's subclass table. */
enum { MW_SLOT_CONTROL = 1, MW_SLOT_EDIT = 2, MW_SLOT_LABEL = 3 };
/* The window property holding a control's or label's record. */
#define MW_PROP_RECORD "extoff"

extern "C" {
LRESULT CALLBACK sm_mw_ctl_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* The edit window inside a control (an editable combo box's). */
LRESULT CALLBACK sm_mw_edit_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK sm_mw_label_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT sm_mw_subclass_msg(WNDPROC saved, MW_SCREEN *screen, MW_WIDGET *widget, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam);
void sm_mw_subclass_install(void);
}

/* The window takes its record and the procedure of its slot. */
void mw_subclass_control(HWND window, MW_WIDGET *widget);
void mw_subclass_label(HWND window, MW_WIDGET *label);
/* The window remembered for losing the focus with a selection; null. */
HWND mw_selection_window();
void mw_subclass_reset();

#endif
