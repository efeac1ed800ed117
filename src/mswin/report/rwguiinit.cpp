/*
 * rwguiinit.cpp - the report writer's window-system services on Windows:
 * the display's resolution and the printer and clipboard drivers.
 */
#include "korv/mswin/win.h"

#include "korv/mswin/mswin.h"
#include "korv/report/guicells.h"
#include "rwdriver.h"
#include "rwgui.h"
#include "rwwin.h"

namespace {

int log_pixels(bool vertical)
{
    HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    if (!display)
        return 0;
    int pixels = GetDeviceCaps(display, vertical ? LOGPIXELSY : LOGPIXELSX);
    DeleteDC(display);
    return pixels;
}

void drivers_register()
{
    sm_rw_driver_add("windows", sm_rw_win_driver);
    sm_rw_driver_add("default", sm_rw_win_driver);
    sm_rw_driver_add("clipboard", sm_rw_clipboard_driver);
}

} // namespace

int sm_rw_gui_init(void)
{
    sm_rw_gui_cells().services = sm_rw_gui_services;
    RwGuiPlatform &p = sm_rw_gui_platform();
    p.log_pixels = log_pixels;
    p.drivers_register = drivers_register;
    return 0;
}
