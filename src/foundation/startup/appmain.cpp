/*
 * appmain.cpp - the process's main sequence: start every layer in a fixed
 * order, run the application from its first screen, close down.
 */
#include <cstdio>
#include <cstring>

#include "korv/emsg.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/smmem.h"
#include "korv/library.h"
#include "korv/messages.h"
#include "setupint.h"
#include "startstate.h"

namespace {

// Runs the process from start to end: app_main lets the platform adjust the arguments, starts the
// layers through app_startup, installs the application functions, hands the first screen to the
// jtop cell and then shuts down. Optional layers are reached through the cells of startup_cells,
// and an empty cell means its step is skipped. A failure of the system library or of an engine
// ends the start early, yet app_shutdown still runs.
const char SYSLIB_NAME[] = "korrun4.lib";
/* The first screen's name, fixed for this build. */
const char START_SCREEN_NAME[] = "start_screen";
enum { LIBRARY_NOT_FOUND = -3 };

void call(void (*fn)())
{
    if (fn)
        fn();
}

/* "%s (%s)" or "%s %s" of two texts, in the quiet form. */
void quiet_pair(const char *format, const char *first, const char *second)
{
    // Null texts become empty, since %s must not get a null pointer, and a message is cut at 511
    // characters.
    char text[512];
    std::snprintf(text, sizeof text, format, first ? first : "", second ? second : "");
    sm_qui_msg(text);
}

int engines_start()
{
    StartupCells &c = startup_cells();
    const ENGINE_LIST_ROW *rows = engine_list_get();
    // Having no list or no dm_init counts as success.
    if (!rows || !c.dm_init)
        return 0;
    // The table ends at a row with a null name. The first nonzero result stops the walk, and the
    // rows already initialised are not undone here.
    for (const ENGINE_LIST_ROW *row = rows; row->name; ++row) {
        int r = c.dm_init(row->name, row->driver, row->value, row->text);
        if (r) {
            quiet_pair("%s %s", sm_msgfind(DM_INIT_ERROR), sm_msgfind(r));
            return START_FAILED;
        }
    }
    return 0;
}

/* The first screen: the build's name, else the start-screen option, else the
 * first argument. */
const char *first_screen(int argc, char **argv)
{
    if (*START_SCREEN_NAME)
        return START_SCREEN_NAME;
    const char *option = soption_get(SO_STARTSCREEN);
    if (option && *option)
        return option;
    return argc > 1 ? argv[1] : nullptr;
}

} // namespace

const ENGINE_LIST_ROW *engine_list_get()
{
    StartupCells &c = startup_cells();
    return c.engine_list ? c.engine_list() : nullptr;
}

void syslib_error_report(const char *library, int code)
{
    // Code -3 picks the SM_NOFILE text, and other codes pick SM_FILEIO.
    quiet_pair("%s (%s)", sm_msgfind(code == LIBRARY_NOT_FOUND ? SM_NOFILE : SM_FILEIO), library);
}

int syslib_open()
{
    int r = sm_l_open_syslib(SYSLIB_NAME);
    if (r >= 0)
        return 0;
    syslib_error_report(SYSLIB_NAME, r);
    // Nonzero means failure, so app_startup can test the result directly as a condition.
    return 1;
}

int app_startup()
{
    StartupCells &c = startup_cells();
    if (c.dm_dbi_init) {
        c.dm_dbi_init();
        startup_state().flags |= START_DM_PRESENT;
    }
    engine_list_get();
    call(c.menu_dispatcher_init);
    sm_jinitcrt("");
    if (syslib_open())
        return START_FAILED;
    if (c.menu_script_load)
        c.menu_script_load(1, "smsysmen");
    call(c.mouse_init);
    if (engines_start())
        return START_FAILED;
    call(c.report_writer_start);
    return START_OK;
}

void app_shutdown()
{
    sm_jresetcrt();
    sm_l_close_all();
}

int app_main(int argc, char **argv)
{
    StartupCells &c = startup_cells();
    // The hook gets the addresses and may change both values, so it runs before first_screen reads
    // them.
    if (c.platform_setup)
        c.platform_setup(&argc, &argv);
    int status = app_startup();
    if (status == START_OK) {
        StartupState &s = startup_state();
        // The flag keeps a repeated run from installing the functions twice.
        if (!s.app_functions_done) {
            app_functions_install();
            s.app_functions_done = 1;
        }
        if (c.ldb_init)
            c.ldb_init();
        if (c.dm_dbi_init_2)
            c.dm_dbi_init_2();
        if (c.dm_dbi6_init)
            c.dm_dbi6_init();
        const char *screen = first_screen(argc, argv);
        if (c.load_init_qpl)
            c.load_init_qpl();
        if (c.jtop)
            c.jtop(screen);
    }
    app_shutdown();
    // The status tells only how the start went, not what happened in jtop.
    return status;
}
