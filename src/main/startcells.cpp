/*
 * startcells.cpp - what start-up and close-down call of the layers above the
 * foundation, for the layers this build has. A cell left empty here is a
 * layer not built yet; its step is passed over.
 */
#include "startcells.h"

#include "korv/dm.h"
#include "korv/foundation/startup.h"
#include "korv/model/modelstate.h"
#include "korv/scroll.h"

namespace {

int current_screen_present() { return model().current_screen != nullptr; }

int memory_scroll(void *array, int operation) { return sm_mbscroll(static_cast<SCROLL_REQ *>(array), operation); }

} // namespace

void startup_cells_fill()
{
    StartupCells &c = startup_cells();
    c.dm_dbi_init = dm_dbi_init;
    c.dm_dbi_init_2 = dm_dbi_init_2;
    c.dm_init = dm_init;
    c.current_screen_present = current_screen_present;
    c.memory_scroll = memory_scroll;
}
