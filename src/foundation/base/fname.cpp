/*
 * fname.cpp - the file-name builder.
 */
#include "korv/foundation/fname.h"

#include <cstring>
#include <string>

#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"

namespace {
// Builds a file name by splitting the given one into directory, base and extension, then joining
// the parts again as the flags and the F_EXT options direct. compose does the work on strings;
// file_name_build copies its result into the caller's memory or a new block.
bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

std::string compose(const char *name, const char *directory, const char *extension, int flags)
{
    // Null, empty and "-" all mean no extension, which cancels the flags that would add one.
    bool no_ext = !extension || !*extension || std::strcmp(extension, "-") == 0;
    bool no_split = false;
    if (no_ext) {
        flags &= ~(FNB_ADD_EXT | FNB_ADD_IF_NONE | FNB_NO_SPLIT);
    } else {
        no_split = flags & FNB_NO_SPLIT;
        flags &= ~FNB_NO_SPLIT;
    }
    int extrec = option_value(F_EXTREC);
    bool prefix = option_value(F_EXTOPT) != 0;
    char sep = static_cast<char>(option_value(F_EXTSEP));
    // Adding alone then replaces: a.b with extension c gives a.c, while a nonzero F_EXTREC gives
    // a.b.c.
    if (flags == FNB_ADD_EXT && extrec == 0)
        flags |= FNB_REMOVE_EXT;

    std::string whole(name);
    size_t base_at = 0;
    if (!no_split)
        for (size_t i = 0; i < whole.size(); ++i)
            if (is_separator(whole[i]))
                base_at = i + 1;
    std::string own_dir = whole.substr(0, base_at);
    std::string base = whole.substr(base_at);

    std::string dir;
    bool has_dir = directory && *directory;
    // A given directory displaces the name's own one, unless it is to serve as the new base: a/b.c
    // with d then gives a/d.
    if (has_dir && !(flags & FNB_REPLACE_BASE)) {
        dir = directory;
        if (!is_separator(dir.back()))
            dir += '/';
    } else {
        dir = own_dir;
    }
    if (flags & FNB_REPLACE_BASE)
        return dir + (directory ? directory : "");

    size_t ext_at = std::string::npos;
    // In prefix mode the extension stands in front, so it ends at the first separator; otherwise
    // it starts at the last.
    if (sep)
        ext_at = prefix ? base.find(sep) : base.rfind(sep);
    bool has_ext = ext_at != std::string::npos;
    if (flags & FNB_REMOVE_EXT && has_ext) {
        if (prefix)
            base.erase(0, ext_at + 1);
        else
            base.erase(ext_at);
    }
    // has_ext describes the name before any removal, so a name just stripped gets nothing added by
    // this flag.
    if (!has_ext && (flags & FNB_ADD_IF_NONE))
        flags |= FNB_ADD_EXT;
    if (!(flags & FNB_ADD_EXT))
        return dir + base;

    std::string ext(extension);
    if (!sep) {
        // With no separator F_EXTREC caps the length: 3 cuts "text" to "tex".
        if (extrec > 0 && static_cast<size_t>(extrec) < ext.size())
            ext.resize(static_cast<size_t>(extrec));
        return dir + base + ext;
    }
    if (!prefix) {
        if (ext.front() != sep)
            ext.insert(ext.begin(), sep);
        return dir + base + ext;
    }
    if (ext.back() != sep)
        ext += sep;
    return dir + ext + base;
}
} // namespace

// Memory passed in must hold the whole result and its NUL. With null memory the block comes from
// sm_fmalloc and passes to the caller; a null name or failed allocation returns null.
char *file_name_build(char *memory, const char *name, const char *directory, const char *extension, int flags)
{
    if (!name)
        return nullptr;
    std::string out = compose(name, directory, extension, flags);
    if (!memory) {
        memory = static_cast<char *>(sm_fmalloc(out.size() + 1));
        if (!memory)
            return nullptr;
    }
    std::memcpy(memory, out.c_str(), out.size() + 1);
    return memory;
}

char *file_name_build_alloc(const char *name, const char *directory, const char *extension, int flags)
{
    return file_name_build(nullptr, name, directory, extension, flags);
}

// A colon does not separate here, unlike in compose; a path ending in a slash gives an empty
// string.
const char *file_base_name(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}
