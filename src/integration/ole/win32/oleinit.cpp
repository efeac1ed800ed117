/*
 * oleinit.cpp - OLE for the Windows layer's clipboard: started through
 * the COM layer, and the layer told whether it is there.
 */
#include "comcall.h"
#include "korv/integration/comstart.h"
#include "korv/integration/dde.h"
#include "mwstate.h"

namespace {
enum { OLE_STARTED = 0, OLE_REFUSED = 2 };
}

extern "C" int sm_mw_ole_init(void)
{
    int started = com_service() ? OLE_STARTED : sm_com_ole_start();
    if (started == OLE_REFUSED) {
        mw_state().flags &= ~MWF_OLE;
        return OLE_REFUSED;
    }
    mw_state().flags |= MWF_OLE;
    return OLE_STARTED;
}
