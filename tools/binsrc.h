/*
 * binsrc.h - helpers shared by the tools that write binary files: reading the words
 * and quoted texts of a source line, the constant table, and building records
 * of the binary record format in memory.
 */
#ifndef KORV_TOOLS_BINSRC_H
#define KORV_TOOLS_BINSRC_H

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace binsrc {

[[noreturn]] inline void fail(const char *tool, const std::string &what)
{
    std::fprintf(stderr, "%s: %s\n", tool, what.c_str());
    std::exit(1);
}

/* One word of a source line: a bare word, or a quoted text with its escapes
 * resolved (\E and \e escape, \n, \r, \t, \0, \\, \", \xNN, \^X control). */
struct Word {
    std::string text;
    bool quoted = false;
};

/* Splits a line into words; '#' outside quotes starts a comment. False when a
 * quote is not closed. */
inline bool split_words(const std::string &line, std::vector<Word> &out)
{
    out.clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        Word w;
        if (c != '"') {
            while (i < n && !std::isspace(static_cast<unsigned char>(line[i])))
                w.text += line[i++];
            out.push_back(w);
            continue;
        }
        w.quoted = true;
        ++i;
        for (;;) {
            if (i >= n)
                return false;
            char ch = line[i++];
            if (ch == '"')
                break;
            if (ch != '\\' || i >= n) {
                w.text += ch;
                continue;
            }
            char e = line[i++];
            switch (e) {
            case 'E':
            case 'e': w.text += '\x1b'; break;
            case 'n': w.text += '\n'; break;
            case 'r': w.text += '\r'; break;
            case 't': w.text += '\t'; break;
            case '0': w.text += '\0'; break;
            case '^':
                if (i >= n)
                    return false;
                w.text += static_cast<char>(line[i++] & 0x1F);
                break;
            case 'x': {
                int v = 0, digits = 0;
                while (digits < 2 && i < n && std::isxdigit(static_cast<unsigned char>(line[i]))) {
                    char h = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i++])));
                    v = v * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
                    ++digits;
                }
                if (!digits)
                    return false;
                w.text += static_cast<char>(v);
                break;
            }
            default: w.text += e; break;
            }
        }
        out.push_back(w);
    }
    return true;
}

/* Writes a text so that split_words reads it back as one quoted word. */
inline std::string quote(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

inline bool parse_number(const std::string &s, long &value)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    value = std::strtol(s.c_str(), &end, 0);
    return end && *end == '\0';
}

/* One line of the constant table: a name, a tab and a numeric value; false
 * for comments, blank lines and text values. */
inline bool constant_line(const std::string &line, std::string &name, std::string &value_text, long &value)
{
    if (line.empty() || line[0] == '#')
        return false;
    size_t tab = line.find('\t');
    if (tab == std::string::npos)
        return false;
    value_text = line.substr(tab + 1);
    if (!parse_number(value_text, value))
        return false;
    name = line.substr(0, tab);
    return true;
}

inline std::map<std::string, long> read_constants(const char *tool, const char *file)
{
    std::ifstream in(file);
    if (!in)
        fail(tool, std::string("cannot read ") + file);
    std::map<std::string, long> table;
    std::string line, name, value_text;
    long v;
    while (std::getline(in, line))
        if (constant_line(line, name, value_text, v))
            table[name] = v;
    return table;
}

inline void put16(std::string &out, uint32_t v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

/* One record: short header when it fits, long header otherwise. */
inline void put_record(std::string &out, int type, uint32_t count, const std::string &payload)
{
    out += static_cast<char>(type);
    out += '\0';
    if (payload.size() + 6 <= 65535) {
        put16(out, static_cast<uint32_t>(payload.size() + 6));
        put16(out, count);
    } else {
        put16(out, 0);
        put16(out, count);
        uint32_t len = static_cast<uint32_t>(payload.size() + 12);
        put16(out, len >> 16);
        put16(out, len & 0xFFFF);
        put16(out, 0);
    }
    out += payload;
}

/* The file header of a kind, version 1.0. */
inline std::string file_header(int kind)
{
    std::string out = "VO";
    put16(out, 12);
    put16(out, 0);
    put16(out, 0x0100);
    out += static_cast<char>(kind);
    out += '\0';
    put16(out, 0);
    return out;
}

inline std::string closing_record() { return std::string("\xFF\0\0\x06\0\0", 6); }

inline void write_file(const char *tool, const char *name, const std::string &data)
{
    std::FILE *f = std::fopen(name, "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0)
        fail(tool, std::string("cannot write ") + name);
}

} // namespace binsrc

#endif
