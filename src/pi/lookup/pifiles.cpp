/*
 * pifiles.cpp - file names for the platform, through the foundation's
 * name builder and the file box's state.
 */
#include "pifiles.h"

#include "korv/executive/filebox.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/records.h"

const char *sm_pi_screen_extension() { return kind_default_ext(KIND_SCREEN); }

char *sm_pi_file_name(const char *name, const char *default_extension)
{
    return file_name_build_alloc(name, "", default_extension, FNB_ADD_IF_NONE);
}

const char *sm_pi_wildcard_extension(const char *pattern)
{
    if (!pattern || *pattern != '*')
        return nullptr;
    const char *p = pattern + 1;
    while (*p == '.')
        ++p;
    return p;
}

void sm_pi_filebox_texts(const char **first, const char **second) { filebox_texts_get(first, second); }
