/*
 * fipath.cpp - the path of a screen file along the search path, and a
 * path made relative to the working directory.
 */
#include <cstring>
#include <string>

#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/objlookup.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/vofile.h"
#include "korv/model/winint.h"

namespace {
// Finds a screen file by opening it and asking the open file for its name, and shortens a path
// whose directory is the working directory. sm_fi_path keeps its answer in a buffer of the shared
// window state, and sm_fi_open reads it from there.
enum { NAME_BUFFER_MIN = 258, SM_CWD_UNREADABLE = 33033, CWD_MAX = 1024 };
} // namespace

// The result belongs to the window state and is overwritten by the next successful call, so a
// caller must copy it to keep it and must not free it.
char *sm_fi_path(const char *name)
{
    QFILE *f = name && *name ? object_file_open(name, KIND_ANY, 0) : nullptr;
    if (!f)
        return nullptr;
    char *path = vofile_name(f, 0, nullptr);
    vofile_close(f, 0);
    if (!path)
        return nullptr;
    WindowState &w = window_state();
    int need = static_cast<int>(std::strlen(path)) + 1;
    if (need > w.name_buffer_size || !w.name_buffer) {
        int size = need > NAME_BUFFER_MIN ? need : NAME_BUFFER_MIN;
        char *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(size)));
        if (!buffer) {
            sm_ffree(path);
            return nullptr;
        }
        // The old buffer goes only once the new one exists, so a failed allocation leaves the
        // state usable.
        sm_ffree(w.name_buffer);
        w.name_buffer = buffer;
        w.name_buffer_size = size;
    }
    std::memcpy(w.name_buffer, path, static_cast<size_t>(need));
    sm_ffree(path);
    return w.name_buffer;
}

QFILE *sm_fi_open(const char *name)
{
    const char *path = sm_fi_path(name);
    return path ? object_file_open(path, KIND_ANY, 0) : nullptr;
}

// Works in place and returns 1 if shortened, 0 if left alone, -1 for null. With working directory
// /work, /work/a becomes a, while /work/sub/a stays.
int path_strip_cwd(char *path)
{
    if (!path)
        return -1;
    const char *base = file_base_name(path);
    std::string directory(path, static_cast<size_t>(base - path));
    char cwd[CWD_MAX];
    if (!sm_getcwd(cwd, sizeof cwd)) {
        sm_fqui_msg(SM_CWD_UNREADABLE, nullptr);
        cwd[0] = 0;
    }
    std::string here(cwd);
    bool same = !directory.empty() &&
                (directory == here || directory == here + "\\" || directory == here + "/");
    if (!same)
        return 0;
    // The two ranges overlap, hence memmove; the extra byte carries the terminator.
    std::memmove(path, base, std::strlen(base) + 1);
    return 1;
}
