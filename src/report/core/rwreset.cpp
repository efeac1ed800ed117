/*
 * Puts the report writer back to its starting state by calling the reset of one module after
 * another.
 */
#include "korv/report/chartlib.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "rwexec.h"
#include "runtext.h"

#include "rwhandle.h"
#include "rwmsg.h"
#include "rwprops.h"
#include "rwsource.h"
#include "rwwizard.h"
#include "rundialog.h"
#include "rwgui.h"
#include "rwprint.h"
#include "rwviewer.h"

void sm_rw_state_reset()
{

    sm_rw_handles_reset();
    sm_chart_lib_reset();
    sm_rw_sources_reset();
    sm_rw_cancel_reset();
    sm_rw_append_kept_reset();
    sm_rw_props_reset();
    sm_rw_wizard_reset();
    sm_rw_viewer_reset();
    sm_rw_print_reset();
    sm_rw_run_dialog_reset();
    sm_rw_gui_cells() = RwGuiCells{};
    // Message state is cleared last, so that anything reported by the resets above does not
    // linger.
    sm_rw_messages_reset();
    sm_rw_set_last_message(nullptr);
    sm_rw_message_title_set(nullptr);
}
