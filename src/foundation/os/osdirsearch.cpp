/*
 * osdirsearch.cpp - a directory listing's record, the same on every
 * platform; the listing itself is the platform's.
 */
#include "korv/emsg.h"
#include "korv/foundation/osfile.h"

#include <cstring>

#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"

DIR_SEARCH *dir_search_open(const char *directory)
{
    auto *s = static_cast<DIR_SEARCH *>(malloc_or_warn(sizeof(DIR_SEARCH)));
    if (!s)
        return nullptr;
    std::memset(s, 0, sizeof *s);
    s->directory = sm_strdup(directory ? directory : "");
    if (!s->directory) {
        sm_ffree(s);
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    return s;
}
