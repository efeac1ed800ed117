/*
 * xamonlog.cpp - the monitor's decision log: read at opening, one forced
 * line per step of a transaction, emptied once nothing is pending.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xamon.h"

namespace {
// Keeps the unfinished transactions in pending_ in step with the lines of the log file. Opening
// replays the file into that list; afterwards intend, decide and done each change both, in that
// order for a committed transaction. The first two write the line before they touch the list, so a
// failed write leaves the list as it was.
std::vector<std::string> fields(const std::string &line)
{
    // Starts with one empty field, so even an empty line gives one, and fields between adjacent
    // tabs are kept as empty.
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Reads errno as it stands at the call.
std::string reason(const char *step)
{
    return std::string(step) + ": " + std::strerror(errno);
}
} // namespace

bool XaLog::open(const std::string &path, std::string *why)
{
    path_ = path;
    pending_.clear();
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        f = std::fopen(path.c_str(), "ab");
        bool ok = f && xa_force_file(f);
        if (f)
            std::fclose(f);
        // The directory is forced too, so that the new file's name is on disk as well as the file.
        if (!ok || !xa_force_directory(path)) {
            *why = reason("the decision log cannot be made");
            return false;
        }
        return true;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        *why = reason("the decision log cannot be read");
        return false;
    }
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::vector<std::string> f2 = fields(text.substr(at, end - at));
        if (f2.size() < 2 || f2[1].empty())
            continue;
        // Replays one step: W with x1, qa and qb adds x1 with two databases, C marks it committed,
        // D removes it. A C or D for an unknown name, or a second W for a pending one, changes
        // nothing.
        auto entry = std::find_if(pending_.begin(), pending_.end(), [&](const XaEntry &e) { return e.xid == f2[1]; });
        if (f2[0] == "W" && entry == pending_.end())
            pending_.push_back(XaEntry{f2[1], std::vector<std::string>(f2.begin() + 2, f2.end()), false});
        else if (f2[0] == "C" && entry != pending_.end())
            entry->commit = true;
        else if (f2[0] == "D" && entry != pending_.end())
            pending_.erase(entry);
    }
    return true;
}

bool XaLog::append(const std::string &line, std::string *why)
{
    std::FILE *f = std::fopen(path_.c_str(), "ab");
    bool ok = f && std::fwrite(line.data(), 1, line.size(), f) == line.size() && xa_force_file(f);
    // The close runs whatever happened before, and its own failure also fails the append.
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        *why = reason("the decision log cannot be written");
    return ok;
}

bool XaLog::intend(const std::string &xid, const std::vector<std::string> &databases, std::string *why)
{
    std::string line = "W\t" + xid;
    // Names go in unescaped, so they must hold no tab or line break; commit() checks this first.
    for (const std::string &d : databases)
        line += "\t" + d;
    if (!append(line + "\n", why))
        return false;
    pending_.push_back(XaEntry{xid, databases, false});
    return true;
}

bool XaLog::decide(const std::string &xid, std::string *why)
{
    if (!append("C\t" + xid + "\n", why))
        return false;
    // finish_pending reads this mark to choose between commit and rollback.
    for (XaEntry &e : pending_)
        if (e.xid == xid)
            e.commit = true;
    return true;
}

bool XaLog::done(const std::string &xid, std::string *why)
{
    // The entry leaves the list even if the write below fails; a later open may then read it
    // again. The name must not refer into pending_, since it is still used after the erase.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const XaEntry &e) { return e.xid == xid; }),
                   pending_.end());
    if (!pending_.empty())
        return append("D\t" + xid + "\n", why);
    /* nothing pending: the log starts empty again */
    std::FILE *f = std::fopen(path_.c_str(), "wb");
    bool ok = f && xa_force_file(f);
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        *why = reason("the decision log cannot be emptied");
    return ok;
}
