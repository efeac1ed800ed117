/*
 * fbpath.cpp - the file box's patterns and paths.
 */
#include "fbpath.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// Works on file names and paths as plain text, without touching the file system. fb_path joins a
// typed name to the directory shown, then uses fb_split to shorten the result when it lies in the
// current directory. The other functions match patterns, build the directory list and prepare
// labels.
bool fb_has_wildcard(const std::string &text) { return text.find_first_of("*?") != std::string::npos; }

void fb_split(const std::string &text, std::string *directory, std::string *file)
{
    // Both separators count. "/etc" gives "/" and "etc", while "a/b/" gives "a/b" and an empty
    // file part.
    size_t cut = text.find_last_of("/\\");
    if (cut == std::string::npos) {
        directory->clear();
        *file = text;
        return;
    }
    *directory = cut == 0 ? std::string("/") : text.substr(0, cut);
    *file = text.substr(cut + 1);
}

bool fb_match(const char *name, const char *pattern)
{
    if (!pattern || !*pattern)
        return true;
    const char *star = nullptr, *resume = nullptr;
    while (*name) {
        if (*pattern == '?' || *pattern == *name) {
            ++name;
            ++pattern;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            // On a mismatch the last star takes in one more character and matching resumes after
            // it. "ab.b" against "*b" first matches at the inner b, fails at the dot and succeeds
            // at the final b.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return !*pattern;
}

namespace {
std::string without_trailing_separator(std::string s)
{
    // A lone "/" is kept, as it is the root.
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}
} // namespace

std::string fb_path(const std::string &name, const std::string &directory, const std::string &start,
                    const std::string &current)
{
    if (name.empty())
        return {};
    std::string path = name;
    bool absolute = name[0] == '/' || name[0] == '\\';
    std::string dir = without_trailing_separator(directory);
    // With "/data" shown and "/home" as start, "x.txt" becomes "/data/x.txt", and is cut back to
    // "x.txt" below if "/data" is the current directory.
    if (!absolute && !dir.empty() && dir != without_trailing_separator(start))
        path = dir + (dir.back() == '/' ? "" : "/") + name;
    std::string here = without_trailing_separator(current);
    std::string in_dir, file;
    fb_split(path, &in_dir, &file);
    if (!in_dir.empty() && without_trailing_separator(in_dir) == here)
        return file;
    return path;
}

int fb_copy_result(char *buffer, int size, const std::string &path)
{
    if (!buffer || size <= 0)
        return -1;
    size_t n = path.size();
    // Equality is already too long, because the NUL needs a byte: a size of 4 holds 3 characters.
    if (n >= static_cast<size_t>(size)) {
        std::memcpy(buffer, path.data(), static_cast<size_t>(size) - 1);
        buffer[size - 1] = '\0';
        return -1;
    }
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return 1;
}

std::vector<std::string> fb_directory_items(std::vector<std::string> directories, const char *drives)
{
    std::sort(directories.begin(), directories.end());
    // Inserted after the sort, so that ".." stays first whatever the names are.
    directories.insert(directories.begin(), "..");
    for (const char *d = drives; d && *d; ++d)
        directories.push_back(std::string(1, *d) + ":");
    return directories;
}

std::string fb_label(const std::string &text, int *mnemonic)
{
    *mnemonic = -1;
    size_t amp = text.find('&');
    if (amp == std::string::npos || amp + 1 >= text.size() ||
        !std::isalnum(static_cast<unsigned char>(text[amp + 1])))
        return text;
    *mnemonic = static_cast<int>(amp);
    // Removing the "&" moves the marked letter into its place: "Show &hidden" gives "Show hidden"
    // and offset 5.
    return text.substr(0, amp) + text.substr(amp + 1);
}
