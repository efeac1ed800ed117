/*
 * mousejoin.cpp - the mouse layer joined to start-up: in character mode the
 * terminal's own driver follows the application's drivers in the list, so
 * a driver the application installed for the selection is taken first.
 * Help mode is a QPL builtin, so a menu item can turn it on.
 */
#include "joins.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/startup.h"
#include "korv/install.h"

namespace {
/* The installed list keeps the name: it lives as long as the engine. */
char k_set_help[] = "sm_set_help()";
} // namespace

namespace join {
void mouse_start()
{
    if (!foundation_cells().ws_hook)
        tty_mouse_install();
    sm_mouse_init();
    FNC_ENTRY row{k_set_help, reinterpret_cast<sm_func_t>(&sm_set_help), 0, CALL_PROTO, 0, 0};
    int count = 1;
    sm_install(LIST_PROTO, &row, &count);
}

int mouse_control(int operation, int /*value*/) { return mouse_hook(operation, nullptr); }

void mouse_driver_notify()
{
    if (runtime_is_started())
        mouse_hook(MH_START, nullptr);
}
} // namespace join
