/*
 * fbstate.cpp - what the file box remembers between calls: the directory
 * last used with each pattern, the recently used directories, and the
 * caller's texts and flags of the current box.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "korv/executive/filebox.h"

namespace {

enum { PATTERN_SLOTS = 10, RECENT_MAX = 20 };

struct FileboxState {
    std::vector<std::pair<std::string, std::string>> patterns; /* {directory, pattern}, in order filled */
    std::vector<std::string> recent;                           /* most recent first */
    std::string text1, text2;                                  /* beside the check buttons */
    int flags = 0;                                             /* of the current box */
};

FileboxState &fb()
{
    static FileboxState state;
    return state;
}

} // namespace

const char *filebox_pattern_directory(const char *pattern)
{
    std::string p = pattern ? pattern : "";
    for (const auto &[directory, pat] : fb().patterns)
        if (pat == p)
            return directory.c_str();
    return nullptr;
}

/* A pattern's directory is replaced when it is used again; a new pattern
   is not remembered when every slot is taken. */
void filebox_pattern_remember(const char *pattern, const char *directory)
{
    std::string p = pattern ? pattern : "", d = directory ? directory : "";
    for (auto &slot : fb().patterns)
        if (slot.second == p) {
            slot.first = d;
            return;
        }
    if (fb().patterns.size() < PATTERN_SLOTS)
        fb().patterns.emplace_back(d, p);
}

void filebox_recent_add(const char *directory)
{
    if (!directory || !*directory)
        return;
    std::vector<std::string> &r = fb().recent;
    auto at = std::find(r.begin(), r.end(), std::string(directory));
    if (at == r.begin() && at != r.end())
        return;
    if (at != r.end())
        r.erase(at);
    r.insert(r.begin(), directory);
    if (r.size() > RECENT_MAX)
        r.resize(RECENT_MAX);
}

int filebox_recent_count() { return static_cast<int>(fb().recent.size()); }

const char *filebox_recent(int n)
{
    return n >= 0 && n < filebox_recent_count() ? fb().recent[static_cast<size_t>(n)].c_str() : nullptr;
}

void filebox_texts_set(const char *first, const char *second)
{
    fb().text1 = first ? first : "";
    fb().text2 = second ? second : "";
}

void filebox_texts_get(const char **first, const char **second)
{
    if (first)
        *first = fb().text1.c_str();
    if (second)
        *second = fb().text2.c_str();
}

void filebox_flags_set(int flags) { fb().flags = flags; }
int filebox_flags_get() { return fb().flags; }

void filebox_reset()
{
    fb() = FileboxState{};
    filebox_filter_reset();
}
