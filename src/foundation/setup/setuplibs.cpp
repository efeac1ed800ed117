/*
 * setuplibs.cpp - what the setup names for the whole run, applied once it
 * has been read: the string options resolved for the terminal, the
 * application's libraries and the colour map, the units of measure to the
 * platform.
 */
#include <string>

#include "colmap.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/startup.h"
#include "korv/setup.h"
#include "korv/library.h"
#include "setupcodes.h"
#include "setupint.h"

namespace {
/* A failed open is told apart from setup_read's own results. */
enum { OPEN_RESULT_SHIFT = 2, SETUP_READ_FATAL = -1 };

int open_one(const char *name, void *)
{
    int r = sm_l_open(name);
    return r < 0 ? r - OPEN_RESULT_SHIFT : 0;
}

/* Each string option set for several terminals keeps the value of this one. */
void string_options_resolve()
{
    for (int index = 0; index < SOPTION_COUNT; ++index) {
        const char *value = soption_get(index);
        const char *chosen = value ? terminal_type_choose(value, 1) : nullptr;
        if (!chosen || chosen == value)
            continue;
        std::string copy = chosen;
        sm_soption(index, copy.c_str());
    }
}

/* The search path is kept resolved for this terminal, never asking; a value
 * with no entry for it is unset. */
void search_path_restore()
{
    const char *value = soption_get(SO_PATH);
    if (!value)
        return;
    const char *chosen = terminal_type_choose(value, 1);
    if (chosen == value)
        return;
    std::string copy = chosen ? chosen : "";
    sm_soption(SO_PATH, chosen ? copy.c_str() : nullptr);
}
} // namespace

int setup_libraries_open()
{
    int result = 0;
    search_path_restore();
    if (auto appmgr = startup_cells().appmgr_hook)
        appmgr(APPMGR_SETUP_LOADED);
    if (const char *list = terminal_type_choose(setup_var(SI_FLIBS), 0)) {
        std::string names = list;
        result = name_list_each(names.data(), open_one, nullptr);
    }
    if (const char *map = terminal_type_choose(setup_var(SI_COLMAP), 1))
        colour_map_load(map);
    const char *units = setup_var(SI_UNITS);
    if (ws_hook_fn ws = foundation_cells().ws_hook; ws && units && *units)
        ws(WSR_LIBRARY_OPEN, 0, const_cast<char *>(units));
    return result;
}

int setup_options_apply()
{
    int status = setup_read();
    if (status < SETUP_READ_FATAL)
        return status;
    if (int r = setup_libraries_open())
        return r;
    string_options_resolve();
    return status;
}
