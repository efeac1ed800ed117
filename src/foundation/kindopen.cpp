/*
 * kindopen.cpp - opening a binary file of a kind by name.
 */
#include "kindopen.h"

#include <cstring>

#include "fname.h"
#include "records.h"
#include "smmem.h"
#include "vodisk.h"

// Tries the name as given, then the built name only if that differs, which avoids a second
// identical attempt. A null or empty name opens nothing.
QFILE *kind_file_open(const char *name, int kind)
{
    if (!name || !*name)
        return nullptr;
    QFILE *f = vodisk_open(name, 0);
    if (f)
        return f;
    char *full = file_name_build_alloc(name, "", kind_default_ext(kind), FNB_ADD_EXT | FNB_ADD_IF_NONE);
    if (full && std::strcmp(full, name) != 0)
        f = vodisk_open(full, 0);
    sm_ffree(full);
    return f;
}
