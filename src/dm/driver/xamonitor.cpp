/*
 * xamonitor.cpp - the transaction-processing monitor named in the settings
 * file, loaded the way driver libraries are:
 *
 *   [xa monitor]     library = path ($SMBASE as for drivers), args = text
 *
 * The library is handed the driver service table through
 * "dm_dll_set_globals" (nonzero: refused), opened with the args through
 * "xa_monitor_open" (nonzero: refused), and its "xa_monitor_hook" becomes
 * the process's XA hook. It stays loaded until the runtime ends.
 */
#include <string>

#include "dmlibs.h"
#include "korv/dm.h"
#include "korv/emsg.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/settings.h"
#include "korv/messages.h"

namespace {
enum { SM_DLL_VERSION_ERR = 33070 };
constexpr int KEY_SIZE = 79, ARGS_SIZE = 256;
constexpr const char *SECTION = "xa monitor";

struct XaMonitorState {
    DM_LIBRARY *library = nullptr; /* the monitor loaded, or none */
};
XaMonitorState g_monitor;

using set_globals_fn = int (*)(const void *table);
using open_fn = int (*)(const char *args);

std::string message(int number, const std::string &path)
{
    const char *text = sm_msg_get(number);
    std::string out = text ? text : "";
    size_t at = out.find("%s");
    return at == std::string::npos ? out + " " + path : out.replace(at, 2, path);
}

int refuse(DM_LIBRARY *lib, int number, const std::string &path)
{
    dm_dll_close(lib);
    sm_qui_msg(message(number, path).c_str());
    return -1;
}
} // namespace

int dm_xa_monitor_load()
{
    std::string path = settings_value(SECTION, "library", "", KEY_SIZE);
    if (path.empty() || g_monitor.library)
        return -1;
    std::string args = settings_value(SECTION, "args", "", ARGS_SIZE);
    DM_LIBRARY *lib = nullptr;
    if (dm_dll_open(path.c_str(), &lib) != 0)
        return -1;
    std::string shown = dm_dll_path_expand(path.c_str());
    auto set_globals = reinterpret_cast<set_globals_fn>(dm_dll_proc(lib, "_dm_dll_set_globals", path.c_str()));
    auto open = reinterpret_cast<open_fn>(dm_dll_proc(lib, "_xa_monitor_open", path.c_str()));
    auto hook = reinterpret_cast<xa_hook_fn>(dm_dll_proc(lib, "_xa_monitor_hook", path.c_str()));
    if (!set_globals || !open || !hook) {
        dm_dll_close(lib);
        return -1;
    }
    if (set_globals(dm_services()) != 0)
        return refuse(lib, SM_DLL_VERSION_ERR, shown);
    if (open(args.c_str()) != 0)
        return refuse(lib, DM_INIT_ERROR, shown);
    g_monitor.library = lib;
    hook_cells().xa_hook = hook;
    return 0;
}

void dm_xa_monitor_reset()
{
    if (g_monitor.library && hook_cells().xa_hook)
        hook_cells().xa_hook = nullptr;
    dm_dll_close(g_monitor.library);
    g_monitor = XaMonitorState{};
}
