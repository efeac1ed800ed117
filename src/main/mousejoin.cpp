/*
 * mousejoin.cpp - the mouse layer joined to start-up: in character mode the
 * terminal's own driver comes first in the driver list, then the layer
 * starts with whichever driver the list offers.
 */
#include "joins.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/fcells.h"

namespace join {
void mouse_start()
{
    if (!foundation_cells().ws_hook)
        tty_mouse_install();
    sm_mouse_init();
}

int mouse_control(int operation, int /*value*/) { return mouse_hook(operation, nullptr); }
} // namespace join
