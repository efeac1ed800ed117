/*
 * objpath.cpp - finding a binary object as a file: the name and its kind's
 * extension tried in each directory of the application's path and SMPATH.
 * Below the library table, which opens library files this way.
 */
#include "objpath.h"

#include <string>
#include <vector>

#include "korv/foundation/fname.h"
#include "korv/foundation/options.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "vodisk.h"

namespace {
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

} // namespace

/* The name as given, then with the kind's extension when that differs;
 * screens try the extension first in compatibility mode. */
std::vector<std::string> object_name_variants(const char *name, int kind)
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
bool object_holds_kind(QFILE *f, int kind)
{
    if (kind == KIND_ANY)
        return true;
    FILE_HEADER fh;
    if (vofile_seek(f, 0, 0) != 0 || file_header_read(f, &fh) != 0 || !kind_accepts(fh.kind, kind))
        return false;
    return vofile_seek(f, 0, 0) == 0;
}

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

QFILE *object_path_open(const char *name, int kind, int mode)
{
    if (!name || !*name)
        return nullptr;
    std::vector<std::string> dirs{""};
    add_dirs(dirs, object_search_state().app_path);
    add_dirs(dirs, setup_value("SMPATH"));
    std::vector<std::string> names = object_name_variants(name, kind);
    for (const std::string &dir : dirs) {
        for (const std::string &n : names) {
            std::string path = dir.empty() ? n : joined(dir, n);
            QFILE *f = vodisk_open(path.c_str(), mode);
            if (!f)
                continue;
            if (kind == KIND_ANY)
                return f;
            if (object_holds_kind(f, kind)) {
                vofile_name(f, 1, const_cast<char *>(file_base_name(n.c_str())));
                return f;
            }
            vofile_close(f, 0);
        }
    }
    return nullptr;
}

