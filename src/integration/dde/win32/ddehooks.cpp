/*
 * ddehooks.cpp - the DDE service started and stopped for the Windows
 * layer, with its QPL functions, and a field's link kept with its
 * Windows record.
 */
#include "ddestate.h"

#include <cstdlib>

#include "korv/foundation/installed.h"
#include "korv/integration/dde.h"
#include "korv/mswin/dde.h"
#include "korv/pi/access.h"
#include "mwoptions.h"
#include "mwstate.h"
#include "nametable.h"

namespace {

// Connects the DDE service to the Windows layer through a table of function pointers that
// sm_dde_hooks hands out. start allocates the shared state, reads the settings' link table and
// registers the QPL functions; stop ends the server and frees the table. Between the two,
// link_restore and link_remove make and drop a field's link as its Windows record comes and goes,
// with the link's names kept in that record.
void builtins()
{
    // Each "s" in a signature stands for one string parameter of the C function, so the two must
    // be changed together.
    static const BuiltinRow rows[] = {
        {"sm_dde_server_on()", builtin_fn(sm_dde_server_on), CALL_PROTO | CALL_NONE},
        {"sm_dde_server_off()", builtin_fn(sm_dde_server_off), CALL_PROTO | CALL_NONE},
        {"sm_dde_client_on()", builtin_fn(sm_dde_client_on), CALL_PROTO | CALL_NONE},
        {"sm_dde_client_off()", builtin_fn(sm_dde_client_off), CALL_PROTO | CALL_NONE},
        {"sm_dde_client_connect_cold(s,s,s,s)", builtin_fn(sm_dde_client_connect_cold), CALL_PROTO},
        {"sm_dde_client_connect_warm(s,s,s,s)", builtin_fn(sm_dde_client_connect_warm), CALL_PROTO},
        {"sm_dde_client_connect_hot(s,s,s,s)", builtin_fn(sm_dde_client_connect_hot), CALL_PROTO},
        {"sm_dde_client_disconnect(s,s,s,s)", builtin_fn(sm_dde_client_disconnect), CALL_PROTO},
        {"sm_dde_client_request(s,s,s,s)", builtin_fn(sm_dde_client_request), CALL_PROTO},
        {"sm_dde_client_paste_link_cold(s)", builtin_fn(sm_dde_client_paste_link_cold), CALL_PROTO},
        {"sm_dde_client_paste_link_warm(s)", builtin_fn(sm_dde_client_paste_link_warm), CALL_PROTO},
        {"sm_dde_client_paste_link_hot(s)", builtin_fn(sm_dde_client_paste_link_hot), CALL_PROTO},
        {"sm_dde_execute(s,s,s)", builtin_fn(sm_dde_execute), CALL_PROTO},
        {"sm_dde_poke(s,s,s,s)", builtin_fn(sm_dde_poke), CALL_PROTO},
    };
    builtins_install(rows);
}

// The state has to exist before the switches can be set, and they are set before the server
// starts. If the allocation fails, -1 is returned and nothing else has been started.
int start(int server_off, int client_off)
{
    if (sm_dde_state_alloc() != 0)
        return -1;
    DDE_STATE *st = dde_state();
    st->server_off = server_off;
    st->client_off = client_off;
    mw_state().dde_links = sm_pi_key_tables_read(MW_TABLE_DDE);
    sm_dde_server_init();
    sm_mw_ole_init();
    builtins();
    return 0;
}

void stop()
{
    sm_dde_server_term();
    sm_pi_key_table_free(static_cast<PI_NAME_TABLE *>(mw_state().dde_links));
    // A null table makes sm_dde_link_from_settings return early instead of reading freed rows.
    mw_state().dde_links = nullptr;
}

/* A re-created field window takes up its link, hot, from its record or
   else from the settings' link table. */
void link_restore(MW_WIDGET *mw, SCREEN_REC *screen)
{
    PI_ELEMENT *e = mw->element;
    const char *field = e && e->widget ? sm_pi_widget_ext1_text(sm_pi_widget_object(e->widget)) : nullptr;
    if (!field || !*field || !dde_state())
        return;
    if (!mw->dde_link)
        mw->dde_link = std::calloc(1, sizeof(DDE_LINK_SPEC));
    auto *spec = static_cast<DDE_LINK_SPEC *>(mw->dde_link);
    if (!spec)
        return;
    // Set before both attempts, because sm_dde_link_from_settings keeps the mode it finds.
    spec->mode = DDE_HOT;
    HCONVLIST list = nullptr;
    if (spec->service && spec->topic && spec->item)
        list = sm_dde_link_connect(spec, field, screen);
    // A failed first attempt has cleared the names, so the settings can fill the same spec again.
    if (!list)
        list = sm_dde_link_from_settings(spec, field, screen);
    mw->dde_list = list;
}

// The link goes first, while the spec still holds the names that sm_dde_link_remove searches by.
// The spec is freed even without a list, since a failed connection leaves one behind.
void link_remove(MW_WIDGET *mw)
{
    PI_ELEMENT *e = mw->element;
    if (e && mw->dde_list)
        sm_dde_link_remove(e, sm_pi_element_fieldno(e), mw->screen && mw->screen->owner
                                                          ? sm_pi_screen_object(mw->screen->owner)
                                                          : nullptr);
    if (auto *spec = static_cast<DDE_LINK_SPEC *>(mw->dde_link)) {
        std::free(spec->service);
        std::free(spec->topic);
        std::free(spec->item);
        std::free(spec);
        mw->dde_link = nullptr;
    }
}

const MW_DDE_HOOKS hooks = {start, stop, sm_dde_post_advise, sm_dde_topic_active, link_restore, link_remove};

} // namespace

const MW_DDE_HOOKS *sm_dde_hooks(void) { return &hooks; }
