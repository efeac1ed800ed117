#include "rwalloc.h"
#include "rwdriver.h"
#include "rwexec.h"
#include "runtext.h"

#include "rwhandle.h"
#include "rwmsg.h"
#include "rwprops.h"
#include "rwsource.h"
#include "rwwizard.h"

void sm_rw_state_reset()
{

    sm_rw_handles_reset();
    sm_rw_sources_reset();
    sm_rw_cancel_reset();
    sm_rw_props_reset();
    sm_rw_wizard_reset();
    sm_rw_messages_reset();
    sm_rw_set_last_message(nullptr);
    sm_rw_message_title_set(nullptr);
}
