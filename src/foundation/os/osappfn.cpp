/*
 * osappfn.cpp - the profile-file writer and waited commands for the built-in
 * application functions (their directory calls are in posix/ and win32/).
 */
#include "osappfn.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "korv/foundation/osfile.h"
#include "osrun.h"

namespace {

// Includes '\r' because std::getline removes just the '\n', so lines of a file with CRLF ends
// would otherwise not match.
std::string trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

/* The section name of a "[name]" line, or false. */
bool section_of(const std::string &line, std::string &name)
{
    // Blanks are dropped outside and inside the brackets: " [ Fonts ] " gives "Fonts". The size
    // test protects front() and back() on an empty line. Text behind the ']' means the line is not
    // a header.
    std::string t = trimmed(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    name = trimmed(t.substr(1, t.size() - 2));
    return true;
}

bool same(const std::string &a, const char *b) { return ::strcasecmp(a.c_str(), b) == 0; }

} // namespace

bool os_ini_write(const char *file, const char *section, const char *key, const char *value)
{
    if (!file || !section || !key || !value)
        return false;
    // The whole file is held in lines, edited there and written back. A file that cannot be opened
    // reads as no lines, which is how a new file comes about.
    std::string path = os_native_name(file);
    std::vector<std::string> lines;
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    std::string entry = std::string(key) + "=" + value;
    bool in_section = false, done = false;
    // Stays at the end of the file when no header follows the wanted section.
    size_t section_end = lines.size();
    bool section_found = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name;
        if (section_of(lines[i], name)) {
            if (in_section) {
                // The next header closes the first section of that name, so a later section with
                // the same name is not searched.
                section_end = i;
                break;
            }
            in_section = same(name, section);
            section_found = section_found || in_section;
            continue;
        }
        if (!in_section)
            continue;
        size_t eq = lines[i].find('=');
        if (eq != std::string::npos && same(trimmed(lines[i].substr(0, eq)), key)) {
            // The whole line is replaced, so the key takes the caller's spelling and blanks around
            // the '=' go.
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        if (!section_found) {
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(entry);
        } else {
            /* Behind the section's last non-blank line. */
            size_t at = section_end;
            // For "[A]", "x=1", "", "[B]" the section ends at 3 and the loop steps back to 2, so
            // the entry lands before the blank line. The section's own header is not blank and
            // stops the loop at the latest.
            while (at > 0 && trimmed(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + static_cast<long>(at), entry);
        }
    }
    std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const std::string &line : lines)
            out << line << '\n';
        out.flush();
        // A failed write returns before the rename, leaving the old file as it was. The inner
        // block also closes the stream before the file is renamed.
        if (!out)
            return false;
    }
    /* file_rename replaces the old file on both platforms (rename does not on Windows). */
    return file_rename(temp.c_str(), path.c_str()) == 0;
}

int os_run_command_wait(const char *command_line)
{
    if (!command_line)
        return -1;
    std::vector<std::string> words;
    const char *p = command_line;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string word;
        bool quoted = false;
        // A quote toggles grouping and is dropped, even inside a word: a"b c"d becomes the one
        // word "ab cd", and "" gives an empty word.
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                word += *p;
        }
        words.push_back(word);
    }
    if (words.empty())
        return -1;
    // Holds pointers into words, which must stay unchanged until the program has ended.
    std::vector<const char *> argv;
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    // The program's own exit status is dropped; a failing program still counts as run.
    return os_run_wait(argv.data()) < 0 ? -1 : 0;
}
