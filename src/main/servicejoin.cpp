/*
 * servicejoin.cpp - the display's message box and the message layer's quiet
 * messages given to the layers that ask for them through their cells: the
 * screen reader, the library interface, the executive and the database
 * manager.
 */
#include "servicejoin.h"

#include "korv/display/display.h"
#include "korv/display/msgbox.h"
#include "korv/dm/dmcells.h"
#include "korv/emsg.h"
#include "korv/executive/exec.h"
#include "korv/foundation/libcells.h"
#include "korv/startup.h"
#include "korv/model/modelstate.h"

namespace {
int message_box(const char *text, const char *title, int options)
{
    return sm_message_box(text, title, options, nullptr);
}

void status_message(int msgno) { sm_fqui_msg(msgno, nullptr); }

void runtime_reset() { sm_jresetcrt(); }
} // namespace

void services_join()
{
    model().cells.quiet_text = sm_qui_msg;
    model().cells.message_box = message_box;

    LibraryCells &l = library_cells();
    l.message_box = message_box;
    l.display_up = display_is_active;

    ExecCells &e = exec_cells();
    e.message_box = message_box;
    e.status_message = status_message;
    e.runtime_reset = runtime_reset;

    dm_cells().message_box = message_box;
}
