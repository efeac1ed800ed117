/*
 * libmembers.cpp - the member names of an open library listed first and
 * handed out after, so that the function may open members meanwhile.
 */
#include "korv/foundation/libmembers.h"

#include <new>
#include <string>
#include <vector>

#include "korv/foundation/records.h"
#include "korv/foundation/vofile.h"
#include "objpath.h"
#include "volib.h"

int library_members_each(int number, int kind, int (*each)(int number, const char *member, void *data), void *data)
{
    QLIB *lib = volib_by_number(number);
    QEITER *it = lib ? volib_entry_iter_new(lib, kind) : nullptr;
    if (!it)
        return -1;
    std::vector<std::string> names;
    try {
        while (LIB_ENTRY *e = volib_entry_iter_next(it))
            if (e->name)
                names.emplace_back(e->name);
    } catch (const std::bad_alloc &) {
        volib_entry_iter_free(it);
        return -1;
    }
    volib_entry_iter_free(it);
    for (const std::string &name : names)
        if (each(number, name.c_str(), data) != 0)
            break;
    return 0;
}

bool library_file_found(const char *name)
{
    QFILE *f = name && *name ? object_path_open(name, KIND_LIBRARY, 0) : nullptr;
    if (!f)
        return false;
    vofile_close(f, 0);
    return true;
}
