/*
 * qpljoin.cpp - QPL's message, query, flush and shell statements reach the
 * display through cells; start-up fills them here, where both layers meet.
 * The database manager's procedure calls reach QPL the same way.
 */
#include "qpljoin.h"

#include "korv/display.h"
#include "korv/display/msgbox.h"
#include "korv/display/status.h"
#include "korv/dm/dmcells.h"
#include "korv/qpl.h"
#include "korv/qpl/qplhooks.h"

void qpl_display_join()
{
    QplHooks &h = qpl_hooks();
    h.d_msg_line = sm_d_msg_line;
    h.m_flush = sm_m_flush;
    h.setbkstat = sm_setbkstat;
    h.query_msg = sm_query_msg;
    h.flush = sm_flush;
    h.leave = sm_leave;
    h.back = sm_return;
    h.rescreen = sm_rescreen;
    dm_cells().qpl_call = sm_qplcall;
}
