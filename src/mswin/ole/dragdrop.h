/*
 * dragdrop.h - the selected text of a field dragged with OLE to another
 * field or program (copy or move), and text dropped onto field windows
 * through one shared drop target.
 */
#ifndef KORV_MSWIN_DRAGDROP_H
#define KORV_MSWIN_DRAGDROP_H

#include "korv/mswin/win.h"

extern "C" {
/* A left-button press at a client point of a field's window: 0 when it
   ran a drag of the selected text, 1 when the press is to be handled as
   usual (no selection under the point, no OLE, a drag already running). */
int sm_mw_drag_start(HWND window, LPARAM point);
/* Registers a field's window with the shared drop target (made on first
   use): RegisterDragDrop's answer. */
HRESULT sm_mw_drop_register(HWND window);
/* Unlocks and frees the shared drop target; before OLE ends. */
void sm_mw_droptarget_free(void);
/* The window last hit-tested: the one under the mouse for a drop. */
void sm_mw_set_hit_window(HWND window);
HWND sm_mw_get_hit_window(void);
}

/* A window's registration gone with the window. */
void mw_drop_revoke(HWND window);

#endif
