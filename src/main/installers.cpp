/*
 * installers.cpp - the one place that lists the installers of every layer,
 * in the order start-up runs them. A layer that lands adds its row here.
 */
#include "installers.h"

#include "korv/display.h"
#include "korv/display/display_install.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/keys.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/startup.h"
#include "korv/integration/comstart.h"
#ifdef KORV_JAVA
#include "korv/java/events.h"
#endif
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/ldb.h"
#include "korv/model/wrap.h"
#include "korv/props/cells.h"
#include "korv/props/objops.h"
#include "korv/qpl/calc.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplinstall.h"
#include "korv/props/fio.h"
#include "korv/qpl/qplscreen.h"
#include "korv/qdb.h"
#include "celllist.h"
#include "menujoin.h"
#include "korv/winstack/wopen.h"

namespace {

void props_layer_install()
{
    props_install();
    obj_builtins_install();
    fio_builtins_install();
}
/* The application-wide key bindings of SMINICTRL replace the defaults later,
 * once the setup has been read. */
void exec_layer_install() { exec_install(nullptr); }
const LAYER_INSTALLER installers[] = {
    /* The foundation's helpers that QPL calls. */
    {"foundation", file_builtins_install},
    /* The settings file's start-up keys, before the setup is read. */
    {"settings", settings_startup_read},
    /* Word-wrapped arrays take their storage from the engine. */
    {"word wrap", model_wrap_install},
    {"calculator", qpl_install},
    {"key input", keys_install},
    /* After key input: the display fills the key wait's refresh cells. */
    {"display", display_install},
    {"executive", exec_layer_install},
    {"data entry", data_entry_install},
    {"properties", props_layer_install},
    /* The SQL engine's transaction model as a builtin. */
    {"sql engine", qdb_install},
    /* Local data blocks: transfer on the window stack. */
    {"local data blocks", ldb_install},
    /* After the executive, key input and the window stack: their menu cells. */
    {"menus", menus_join},
#ifdef KORV_JAVA
    /* QPL starts and stops the Java bridge. */
    {"java", java_builtins_install},
#endif
    /* QPL's COM functions; they answer "not available" until OLE starts. */
    {"com", com_builtins_install},
    /* Last: the upward cells of cells.def, among them what start-up and
       close-down call of the layers above. */
    {"cell list", cell_list_fill},
    {nullptr, nullptr},
};

} // namespace

const LAYER_INSTALLER *layer_installers() { return installers; }

void installers_run()
{
    for (const LAYER_INSTALLER *row = installers; row->layer; ++row)
        row->install();
}
