/*
 * objsearch.cpp - the object search: memory-resident forms, then the members
 * of the open libraries, then files along the search path; and the readers
 * run over an object found by name or held in memory.
 */
#include "objsearch.h"

#include "objpath.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation/hookcells.h"
#include "korv/foundation/libcells.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "volib.h"
#include "volibmem.h"
#include "vomem.h"

namespace {
// Looks an object up by name and kind in three places and hands the open stream to the caller.
// Each variant of the name is tried among the resident forms and then in the open libraries before
// the next variant gets its turn; the path search runs only when no variant matched. The two apply
// functions wrap an open, one reader call and the close.
enum { MEMORY_OBJECT_SIZE = 65520 };


QFILE *from_form_list(const std::string &name, int kind)
{
    auto open = library_cells().formlist_open;
    QFILE *f = open ? open(name.c_str()) : nullptr;
    if (f && !object_holds_kind(f, kind)) {
        vofile_close(f, 1);
        f = nullptr;
    }
    return f;
}

QFILE *from_libraries(const std::string &name, int kind, int mode, bool *found)
{
    QLITER *it = volib_iter_new();
    if (!it)
        return nullptr;
    QFILE *f = nullptr;
    while (QLIB *lib = volib_iter_next(it)) {
        // A detached library has no stream and one with a recorded error refuses read locks, so
        // both are passed over.
        if (!lib->stream || lib->error.code)
            continue;
        LIB_ENTRY *e = volib_member_find(lib, name.c_str());
        // The flag is set before the member is opened, so a failed open ends the whole search with
        // null instead of going on to a file of the same name.
        if (e && kind_accepts(e->kind, kind)) {
            *found = true;
            f = volib_member_open(lib, name.c_str(), mode, -1);
            break;
        }
    }
    volib_iter_free(it);
    return f;
}

} // namespace

QFILE *object_file_open(const char *name, int kind, int mode)
{
    if (!name || !*name)
        return nullptr;
    for (const std::string &v : object_name_variants(name, kind)) {
        QFILE *f = from_form_list(v, kind);
        bool found = f != nullptr;
        if (!f)
            f = from_libraries(v, kind, mode, &found);
        if (found) {
            if (f)
                vofile_name(f, 1, const_cast<char *>(v.c_str()));
            return f;
        }
    }
    return object_path_open(name, kind, mode);
}

int object_file_apply(object_reader_fn reader, const char *name, int kind, void *user)
{
    QFILE *f = object_file_open(name, kind, 0);
    if (!f)
        return -1;
    // The reader's result is passed on unchanged, so a reader that returns -1 looks like an object
    // not found.
    int r = reader(f, user);
    vofile_close(f, 0);
    return r;
}

int object_memory_apply(object_reader_fn reader, const void *data, void *user)
{
    QFILE *f = cfile_memory_open(data, MEMORY_OBJECT_SIZE);
    if (!f)
        return -1;
    int r = reader(f, user);
    vofile_close(f, 1);
    return r;
}
