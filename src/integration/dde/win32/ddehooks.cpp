/*
 * ddehooks.cpp - the DDE service started and stopped for the Windows
 * layer, with its QPL functions.
 */
#include "ddestate.h"

#include "korv/foundation/installed.h"
#include "korv/integration/dde.h"
#include "korv/mswin/dde.h"

namespace {

void builtins()
{
    static const BuiltinRow rows[] = {
        {"sm_dde_server_on()", builtin_fn(sm_dde_server_on), CALL_PROTO | CALL_NONE},
        {"sm_dde_server_off()", builtin_fn(sm_dde_server_off), CALL_PROTO | CALL_NONE},
    };
    builtins_install(rows);
}

int start(int server_off, int client_off)
{
    if (sm_dde_state_alloc() != 0)
        return -1;
    DDE_STATE *st = dde_state();
    st->server_off = server_off;
    st->client_off = client_off;
    sm_dde_server_init();
    builtins();
    return 0;
}

void stop() { sm_dde_server_term(); }

const MW_DDE_HOOKS hooks = {start, stop, sm_dde_post_advise, sm_dde_topic_active};

} // namespace

const MW_DDE_HOOKS *sm_dde_hooks(void) { return &hooks; }
