/*
 * dirs.cpp - the application's directory functions: creating a path,
 * removing a directory, and listing a directory's files into an array.
 */
#include <cstring>
#include <string>

#include "appstate.h"
#include "korv/emsg.h"
#include "korv/foundation/osfile.h"
#include "osappfn.h"

namespace {

bool separator(char c) { return c == '/' || c == '\\'; }

/* Creates one directory; an existing one is no error. */
bool make_one(const std::string &path)
{
    int error = os_mkdir(path.c_str());
    if (error == 0 || error == os_error_exists())
        return true;
    std::string text = "Error " + std::to_string(error) + " creating directory: " + path +
                       ". Please call support for help.";
    sm_femsg(0, text.c_str());
    return false;
}

} // namespace

int mkdirs(char *path)
{
    if (!path || !*path)
        return -1;
    std::string whole(path);
    size_t start = 0;
    if (size_t colon = whole.find(':'); colon != std::string::npos) {
#ifdef _WIN32
        /* The drive stays part of every level; creation starts behind it. */
        start = colon + 1;
#else
        /* A drive prefix means nothing here: the path starts behind it. */
        whole.erase(0, colon + 1);
#endif
    }
    /* A leading separator is the root, which exists: nothing to create before it. */
    for (size_t i = start + 1; i < whole.size(); ++i)
        if (separator(whole[i]) && !separator(whole[i - 1]) && !make_one(whole.substr(0, i)))
            return -1;
    return make_one(whole) ? 0 : -1;
}

int wtk_rmdir(char *path) { return path && os_rmdir(path) == 0 ? 0 : -1; }

int listDirectory(char *directory, char *field)
{
    AppFuncCells &c = app_state().cells;
    if (!directory || !field || !c.put_occurrence)
        return 0;
    DIR_SEARCH *search = dir_search_open(directory);
    if (!search)
        return 0;
    std::string prefix(directory);
    if (prefix.empty() || !separator(prefix.back()))
        prefix += '/';
    int occurrence = 0;
    while (dir_search_next(search)) {
        const char *name = search->name;
        if (search->is_directory || name[0] == '.')
            continue;
        c.put_occurrence(field, ++occurrence, (prefix + name).c_str());
    }
    bool searched = search->handle != nullptr;
    dir_search_close(search);
    return searched ? 1 : 0;
}
