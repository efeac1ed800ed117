/*
 * setuplibs.cpp - what the setup names for the whole run, applied once it
 * has been read: the string options resolved for the terminal, the
 * application's libraries and the colour map.
 */
#include <string>

#include "colmap.h"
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
} // namespace

int setup_libraries_open()
{
    int result = 0;
    if (const char *list = terminal_type_choose(setup_var(SI_FLIBS), 0)) {
        std::string names = list;
        result = name_list_each(names.data(), open_one, nullptr);
    }
    if (const char *map = terminal_type_choose(setup_var(SI_COLMAP), 1))
        colour_map_load(map);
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
