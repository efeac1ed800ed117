/*
 * startcells.cpp - what start-up and close-down call of the layers above the
 * foundation, for the layers this build has. A cell left empty here is a
 * layer not built yet; its step is passed over.
 */
#include "startcells.h"

#include "korv/display.h"
#include "korv/display/dispstart.h"
#include "korv/dm.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/startup.h"
#include "korv/ldb.h"
#include "korv/model.h"
#include "korv/props.h"
#include "korv/qdb.h"
#include "korv/model/modelstate.h"
#include "korv/scroll.h"

namespace {

int current_screen_present() { return model().current_screen != nullptr; }

int memory_scroll(void *array, int operation) { return sm_mbscroll(static_cast<SCROLL_REQ *>(array), operation); }

/* The engines built into the engine: only the SQL engine "qdb". */
const ENGINE_LIST_ROW k_engines[] = {
    {"qdb", qdb_driver, 0, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const ENGINE_LIST_ROW *engine_list() { return k_engines; }

const char *prop_text(const char *spec, int prop)
{
    int id = sm_prop_id(spec);
    return id > 0 ? sm_prop_get_str(id, prop) : nullptr;
}

} // namespace

void startup_cells_fill()
{
    StartupCells &c = startup_cells();
    c.dm_dbi_init = dm_dbi_init;
    c.dm_dbi_init_2 = dm_dbi_init_2;
    c.dm_init = dm_init;
    c.engine_list = engine_list;
    c.current_screen_present = current_screen_present;
    c.memory_scroll = memory_scroll;
    c.app_functions_install = app_functions_install;
    c.ldb_init = sm_ldb_init;

    /* The character display's steps of run-time start and reset. Its line
       table is static, so close-down has nothing of it to free. */
    c.display_buffers_alloc = display_run_buffers;
    c.display_start = display_run_start;
    c.display_clear = display_run_clear;
    c.display_stop = display_run_stop;
    c.output_attribute_reset = display_output_attribute_reset;

    AppFuncCells &a = app_func_cells();
    a.prop_text = prop_text;
    a.put_occurrence = sm_i_putfield;
    a.bell = sm_bel;
}
