/*
 * objsearch.cpp - the object search: memory-resident forms, then the members
 * of the open libraries, then files along the search path; and the readers
 * run over an object found by name or held in memory.
 */
#include "objsearch.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation/fname.h"
#include "korv/foundation/hookcells.h"
#include "libcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "volib.h"
#include "volibmem.h"
#include "vodisk.h"
#include "vomem.h"

namespace {
enum { MEMORY_OBJECT_SIZE = 65520 };

/* The name as given, then with the kind's extension when that differs;
 * screens try the extension first in compatibility mode. */
std::vector<std::string> variants(const char *name, int kind)
{
    std::vector<std::string> out{name};
    if (kind != KIND_ANY) {
        char *full = file_name_build_alloc(name, "", kind_default_ext(kind), FNB_ADD_EXT | FNB_ADD_IF_NONE);
        if (full && out[0] != full)
            out.emplace_back(full);
        sm_ffree(full);
    }
    if (kind == KIND_SCREEN && out.size() == 2 && option_value(QOR5_COMPATIBLE) == QOR5_ON)
        std::swap(out[0], out[1]);
    return out;
}

/* Whether the stream holds an object of the kind; rewound when it does. */
bool holds_kind(QFILE *f, int kind)
{
    if (kind == KIND_ANY)
        return true;
    FILE_HEADER fh;
    if (vofile_seek(f, 0, 0) != 0 || file_header_read(f, &fh) != 0 || !kind_accepts(fh.kind, kind))
        return false;
    return vofile_seek(f, 0, 0) == 0;
}

QFILE *from_form_list(const std::string &name, int kind)
{
    auto open = library_cells().formlist_open;
    QFILE *f = open ? open(name.c_str()) : nullptr;
    if (f && !holds_kind(f, kind)) {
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
        if (!lib->stream || lib->error.code)
            continue;
        LIB_ENTRY *e = volib_member_find(lib, name.c_str());
        if (e && kind_accepts(e->kind, kind)) {
            *found = true;
            f = volib_member_open(lib, name.c_str(), mode, -1);
            break;
        }
    }
    volib_iter_free(it);
    return f;
}

/* Splits a path list at "|" and ";", blanks before and white space after
 * each directory dropped. */
void add_dirs(std::vector<std::string> &dirs, const char *list)
{
    if (!list)
        return;
    std::string cur;
    for (const char *p = list;; ++p) {
        if (!*p || *p == '|' || *p == ';') {
            size_t b = cur.find_first_not_of(' ');
            size_t e = cur.find_last_not_of(" \t\r\n\f\v");
            if (b != std::string::npos && e != std::string::npos && e >= b)
                dirs.push_back(cur.substr(b, e - b + 1));
            cur.clear();
            if (!*p)
                return;
        } else {
            cur += *p;
        }
    }
}

std::string joined(const std::string &dir, const std::string &name)
{
    /* Directory and name together stay within the limit; the directory
     * gives way. */
    size_t room = SEARCH_NAME_MAX > name.size() + 1 ? SEARCH_NAME_MAX - name.size() - 1 : 0;
    return dir.substr(0, room) + "/" + name;
}

const char *base_name(const char *path)
{
    const char *b = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            b = p + 1;
    return b;
}
} // namespace

ObjectSearchState &object_search_state()
{
    static ObjectSearchState state;
    return state;
}

int object_search_set_app_path(const char *path)
{
    char *copy = path ? sm_strdup(path) : nullptr;
    if (path && !copy)
        return -1;
    sm_ffree(object_search_state().app_path);
    object_search_state().app_path = copy;
    return 0;
}

void object_search_reset()
{
    sm_ffree(object_search_state().app_path);
    object_search_state() = ObjectSearchState{};
}

QFILE *object_file_open(const char *name, int kind, int mode)
{
    if (!name || !*name)
        return nullptr;
    for (const std::string &v : variants(name, kind)) {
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

QFILE *object_path_open(const char *name, int kind, int mode)
{
    if (!name || !*name)
        return nullptr;
    std::vector<std::string> dirs{""};
    add_dirs(dirs, object_search_state().app_path);
    add_dirs(dirs, setup_value("SMPATH"));
    std::vector<std::string> names = variants(name, kind);
    for (const std::string &dir : dirs) {
        for (const std::string &n : names) {
            std::string path = dir.empty() ? n : joined(dir, n);
            QFILE *f = vodisk_open(path.c_str(), mode);
            if (!f)
                continue;
            if (kind == KIND_ANY)
                return f;
            if (holds_kind(f, kind)) {
                vofile_name(f, 1, const_cast<char *>(base_name(n.c_str())));
                return f;
            }
            vofile_close(f, 0);
        }
    }
    return nullptr;
}

int object_file_apply(object_reader_fn reader, const char *name, int kind, void *user)
{
    QFILE *f = object_file_open(name, kind, 0);
    if (!f)
        return -1;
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
