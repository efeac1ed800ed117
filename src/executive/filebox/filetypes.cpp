/*
 * filetypes.cpp - the file-type filters an application sets for the
 * native file dialog: pairs of description and pattern in one buffer of
 * NUL-terminated texts with one more NUL at the end.
 */
#include <cstring>
#include <new>
#include <string>

#include "korv/executive/filebox.h"

namespace {

enum { NO_MEMORY = -1 };

struct FileTypes {
    std::string list; /* the texts with their NULs, without the final one; empty: none */
    std::string whole; /* list plus the final NUL, as handed out */
};

FileTypes &types()
{
    static FileTypes state;
    return state;
}

} // namespace

extern "C" int sm_filetypes(const char *description, const char *pattern)
{
    const bool no_description = !description || !*description, no_pattern = !pattern || !*pattern;
    FileTypes &t = types();
    if (no_description && no_pattern) {
        filebox_filter_reset();
        return 0;
    }
    try {
        std::string grown = t.list;
        if (!no_description)
            grown.append(description).push_back('\0');
        if (!no_pattern)
            grown.append(pattern).push_back('\0');
        std::string whole = grown;
        whole.push_back('\0');
        t.list.swap(grown);
        t.whole.swap(whole);
    } catch (const std::bad_alloc &) {
        return NO_MEMORY;
    }
    return 0;
}

const char *filebox_filter_list(int *length)
{
    FileTypes &t = types();
    if (length)
        *length = static_cast<int>(t.whole.size());
    return t.whole.empty() ? nullptr : t.whole.data();
}

void filebox_filter_reset()
{
    types().list.clear();
    types().whole.clear();
}
