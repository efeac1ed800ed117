/*
 * dmtm.cpp - the current engine's family and the status variables, as the
 * transaction manager reaches them.
 */
#include "korv/dm/dmtm.h"

#include <cstring>

#include "dmstate.h"
#include "statusvars.h"

namespace {
// Reads and sets status variables by name and tells the current engine's family. The setters and
// the getter turn the name into an index by a linear search, then pass it on with DM_SV_FIRST. A
// null or unknown name gives -1, which the setters return and the getter turns into an empty text.
int index_of(const char *name)
{
    for (int i = 0; name && i < DM_SV_COUNT; ++i) {
        const char *n = dm_status_var_name(i);
        if (n && std::strcmp(n, name) == 0)
            return i;
    }
    return -1;
}
} // namespace

const char *dm_current_family()
{
    DM_ENGINE *e = dm_current();
    // No engine, a null family and an empty one all answer null, so callers need one test.
    return e && e->family && *e->family ? e->family : nullptr;
}

int dm_status_set_int(const char *name, long value)
{
    int i = index_of(name);
    return i < 0 ? -1 : dm_status_var_set_int(i, DM_SV_FIRST, value);
}

int dm_status_set_text(const char *name, const char *text)
{
    int i = index_of(name);
    return i < 0 ? -1 : dm_status_var_set_str(i, DM_SV_FIRST, text);
}

const char *dm_status_text(const char *name)
{
    int i = index_of(name);
    const char *t = i < 0 ? nullptr : dm_status_var_get_str(i, DM_SV_FIRST);
    return t ? t : "";
}
