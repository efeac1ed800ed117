/*
 * guicells.cpp - the cells of the window system's services and preview
 * callbacks, and the character preview in place of the latter.
 */
#include "korv/display/winops.h"
#include "korv/wsrequests.h"
#include "rwcharprev.h"
#include "rwgui.h"

RwGuiCells &sm_rw_gui_cells()
{
    static RwGuiCells c;
    return c;
}

bool sm_rw_gui_installed() { return sm_rw_gui_cells().services != nullptr; }

int sm_rw_gui_call(int operation, int value, void *data)
{
    rw_gui_fn f = sm_rw_gui_cells().services;
    return f ? f(operation, value, data) : 0;
}

int sm_rw_preview_call(int operation, RW_METAFILE *file, void *state)
{
    if (rw_preview_fn f = sm_rw_gui_cells().preview)
        return f(operation, file, state);
    return ws_hook_on() ? 0 : sm_rw_char_preview(operation, file, state);
}

int sm_rw_platform_type() { return ws_request(WSR_PLATFORM_NUMBER, 0, nullptr); }
