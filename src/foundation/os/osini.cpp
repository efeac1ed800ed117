/*
 * osini.cpp - reads one key of an INI settings file.
 */
#include "osini.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
// Includes '\n' and '\r', since the lines come from fgets on a binary stream with their ends still
// on.
std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

/* Names compare without regard to ASCII case, as the profile-string calls do. */
bool same(const std::string &a, const char *b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y && std::tolower(x) != std::tolower(y))
            return false;
    }
    // Both names must end together; otherwise "Font" would match "Fonts".
    return i == a.size() && !b[i];
}
} // namespace

bool ini_lookup(const char *file, const char *section, const char *key, std::string &value)
{
    // On every false return value is left untouched, which os_profile_string relies on to put its
    // default there.
    if (!file || !section || !key)
        return false;
    FILE *in = std::fopen(file, "rb");
    if (!in)
        return false;
    bool in_section = false, seen_section = false, found = false;
    std::string line;
    char chunk[512];
    // Answers true when reading can stop, which is not the same as success: the header after the
    // wanted section also stops it, with found still false.
    auto handle = [&](std::string text) -> bool {
        text = trim(text);
        if (text.empty() || text[0] == ';')
            return false;
        if (text[0] == '[') {
            size_t close = text.find(']');
            // For "[Fonts]" close is 6, so 5 characters from index 1 are taken. Without a ']' the
            // rest of the line is the name.
            std::string name = trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            /* Only the first section of a name is read. */
            if (in_section)
                return true;
            in_section = !seen_section && same(name, section);
            seen_section = seen_section || in_section;
            return false;
        }
        if (!in_section)
            return false;
        size_t eq = text.find('=');
        // Without an '=' eq is npos, so the whole line is the key and its value is empty.
        std::string name = trim(text.substr(0, eq));
        if (!same(name, key))
            return false;
        std::string v = eq == std::string::npos ? std::string() : trim(text.substr(eq + 1));
        // Blanks inside the quotes survive because trimming came first. The size test keeps a lone
        // quote from matching itself.
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
        value = v;
        found = true;
        return true;
    };
    bool done = false;
    while (!done && std::fgets(chunk, sizeof chunk, in)) {
        // A line longer than the chunk arrives in pieces, which are joined until the '\n' shows
        // up.
        line += chunk;
        if (!line.empty() && line.back() == '\n') {
            done = handle(line);
            line.clear();
        }
    }
    // The last line may have no '\n' and is still waiting here.
    if (!done && !line.empty())
        handle(line);
    std::fclose(in);
    return found;
}

int os_profile_string(const char *section, const char *key, const char *dflt, char *buffer, int size,
                      const char *file)
{
    if (!buffer || size <= 0)
        return 0;
    std::string value;
    if (!ini_lookup(file, section, key, value)) {
        // Trailing spaces are cut from the default alone; a value found in the file may keep those
        // that stood inside quotes.
        value = dflt ? dflt : "";
        size_t e = value.find_last_not_of(' ');
        value.resize(e == std::string::npos ? 0 : e + 1);
    }
    // One byte is kept for the null: size 5 copies at most 4 characters, and size 1 gives an empty
    // string.
    size_t n = value.size() < static_cast<size_t>(size - 1) ? value.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
