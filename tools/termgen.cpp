/*
 * termgen.cpp - makes the key and video text sources of a terminal from its
 * terminfo description, by the capability maps under data/terminals.
 *
 *   termgen <terminal> <video map> <key map> <video source out> <key source out>
 *
 * Video map lines ("<entry> <how> ..."):
 *   str <cap>...      the terminfo strings, joined; left out when none exists
 *   num <cap> <dflt>  one byte: the terminfo number, or the default
 *   attrs             attribute capabilities: supported mask, then one byte
 *                     per attribute the terminal can show
 *   colours           colour codes of the eight colours, when it has colours
 *   colourflags       foreground and background colours, when it has them
 *   fixed <items>     the items as they stand, in the video writer's syntax
 *   linedraw          the line-drawing table, when the terminal draws lines
 *   linedrawattrs     the line-drawing class attributes, likewise
 *   borders <text>    border characters and attributes: lines where the
 *                     terminal draws them, else the text (and zero attributes)
 *   boxes <text>      box and line characters and attributes, likewise
 * Key map lines: "<logical key> <cap> [<label>]"; a cap written "^X" is
 * that control character itself ("^?" is DEL), one beginning "\E" is that
 * sequence as it stands (what terminals of many kinds send besides their
 * terminfo string).
 */
#include <cstring>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

#include "binsrc.h"

#include <curses.h>
#include <term.h>

namespace {
const char *const tool = "termgen";

std::string string_cap(const std::string &name)
{
    char *s = tigetstr(const_cast<char *>(name.c_str()));
    if (!s || s == reinterpret_cast<char *>(-1))
        return {};
    return s;
}

int number_cap(const std::string &name)
{
    return tigetnum(const_cast<char *>(name.c_str()));
}

bool has_colours()
{
    return number_cap("colors") >= 8 && !string_cap("setaf").empty() && !string_cap("setab").empty();
}

/* Attribute bits and where their value goes in the attribute capabilities. */
struct AttrCap {
    const char *cap;
    unsigned mask;
    int byte;
};
const AttrCap attr_caps[] = {
    {"rev", 0x10, 2},   {"blink", 0x40, 3}, {"smul", 0x20, 4},  {"bold", 0x80, 5},
    {"dim", 0x1000, 6}, {"invis", 0x08, 9}, {"smso", 0x800, 10}, {"smacs", 0x2000, 11},
};

std::string attrs_entry()
{
    unsigned mask = 0;
    unsigned char bytes[13] = {};
    for (const AttrCap &a : attr_caps)
        if (!string_cap(a.cap).empty()) {
            mask |= a.mask;
            bytes[a.byte] = 1;
        }
    std::ostringstream out;
    out << "byte " << (mask >> 8) << ' ' << (mask & 0xFF);
    for (int i = 2; i < 13; ++i)
        out << ' ' << static_cast<int>(bytes[i]);
    return out.str();
}

/* The engine's codes for the pieces of a line, C1 codes that no text holds,
   and the line character (in the vt100 alternate set) each stands for. */
const char line_pieces[] = "lqkxmjtuvwn";
const int first_line_code = 0x80;

/* Lines are drawn where the terminal switches to its alternate set and has
   every piece in it; a UTF-8 terminal is given the same pieces as text. */
bool draws_lines()
{
    std::string acsc = string_cap("acsc");
    if (string_cap("smacs").empty() || acsc.empty())
        return false;
    for (const char *p = line_pieces; *p; ++p) {
        bool found = false;
        for (size_t i = 0; i + 1 < acsc.size(); i += 2)
            found = found || acsc[i] == *p;
        if (!found)
            return false;
    }
    return true;
}

char line_code(char piece)
{
    return static_cast<char>(first_line_code + (std::strchr(line_pieces, piece) - line_pieces));
}

std::string line_draw_entry()
{
    if (!draws_lines())
        return {};
    std::ostringstream out;
    out << "byte";
    for (int c = 0; c < 256; ++c) {
        int piece = c - first_line_code;
        bool line = piece >= 0 && piece < static_cast<int>(sizeof line_pieces - 1);
        out << ' ' << (line ? 1 : 0) << ' ' << (line ? static_cast<int>(line_pieces[piece]) : 0);
    }
    return out.str();
}

/* Class 1, the line pieces, shows in the alternate character set. */
std::string line_attrs_entry()
{
    return draws_lines() ? "be16 0 0x2000 0 0 0 0 0" : "";
}

/* Ten styles of border (8 characters: corners, top, sides, bottom) or box
   characters (13: five joins, then as a border); styles drawn "+-+" become
   lines, others such as "+=+" keep their characters. Attributes are zero. */
std::string styles_entry(std::istringstream &words, const std::string &where, size_t size)
{
    std::string text;
    if (!(words >> std::quoted(text)) || text.size() != 10 * size)
        binsrc::fail(tool, where + ": expected ten styles of " + std::to_string(size) + " characters");
    /* (term.h defines "lines" and "columns" as macros.) */
    const std::string border = "+-+||+-+", drawn = "lqkxxmqj", joins = "ntuwv";
    if (draws_lines())
        for (size_t style = 0; style < 10; ++style) {
            size_t at = style * size, border_at = at + size - border.size();
            if (text.compare(border_at, border.size(), border) != 0)
                continue;
            for (size_t i = 0; i < border.size(); ++i)
                text[border_at + i] = line_code(drawn[i]);
            for (size_t i = 0; i < size - border.size() && i < joins.size(); ++i)
                if (text[at + i] == '+')
                    text[at + i] = line_code(joins[i]);
        }
    return binsrc::quote(text) + " be16 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
}

std::string video_line(std::istringstream &words, const std::string &how, const std::string &where)
{
    if (how == "str") {
        std::string text, cap;
        while (words >> cap)
            text += string_cap(cap);
        return text.empty() ? "" : binsrc::quote(text);
    }
    if (how == "num") {
        std::string cap;
        int fallback = 0;
        if (!(words >> cap >> fallback))
            binsrc::fail(tool, where + ": num <cap> <default>");
        int n = number_cap(cap);
        if (n <= 0 || n > 255)
            n = fallback;
        return "byte " + std::to_string(n);
    }
    if (how == "attrs")
        return attrs_entry();
    if (how == "colours")
        /* Colours in the engine's order: black, blue, green, cyan, red,
         * magenta, yellow, white; terminfo numbers them differently. */
        return has_colours() ? "byte 0 4 2 6 1 5 3 7" : "";
    if (how == "colourflags")
        return has_colours() ? "byte 3" : "";
    if (how == "linedraw")
        return line_draw_entry();
    if (how == "linedrawattrs")
        return line_attrs_entry();
    if (how == "borders")
        return styles_entry(words, where, 8);
    if (how == "boxes")
        return styles_entry(words, where, 13);
    if (how == "fixed") {
        std::string rest;
        std::getline(words, rest);
        return rest;
    }
    binsrc::fail(tool, where + ": unknown kind " + how);
}
/* The sequence a key map's cap stands for. */
std::string key_sequence(const std::string &cap)
{
    if (cap.size() == 2 && cap[0] == '^')
        return std::string(1, cap[1] == '?' ? '\x7f' : static_cast<char>(cap[1] & 0x1f));
    if (cap.rfind("\\E", 0) == 0)
        return "\x1b" + cap.substr(2);
    return string_cap(cap);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 6)
        binsrc::fail(tool, "usage: termgen <terminal> <video map> <key map> <video out> <key out>");
    int err = 0;
    use_env(FALSE);
    if (setupterm(argv[1], -1, &err) != OK)
        binsrc::fail(tool, std::string("no terminfo description of ") + argv[1]);

    std::ifstream vmap(argv[2]);
    if (!vmap)
        binsrc::fail(tool, std::string("cannot read ") + argv[2]);
    std::ostringstream vid;
    vid << "# video source of " << argv[1] << ", made from terminfo\n";
    std::string line;
    for (int line_no = 1; std::getline(vmap, line); ++line_no) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        int entry;
        std::string how;
        std::string where = std::string(argv[2]) + ":" + std::to_string(line_no);
        if (!(words >> entry >> how))
            binsrc::fail(tool, where + ": expected <entry> <how>");
        std::string items = video_line(words, how, where);
        if (!items.empty())
            vid << "entry " << entry << ' ' << items << '\n';
    }

    std::ifstream kmap(argv[3]);
    if (!kmap)
        binsrc::fail(tool, std::string("cannot read ") + argv[3]);
    std::ostringstream keys;
    keys << "# key source of " << argv[1] << ", made from terminfo\nlist " << argv[1] << '\n';
    std::set<std::string> seen;
    for (int line_no = 1; std::getline(kmap, line); ++line_no) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string logical, cap, label;
        if (!(words >> logical >> cap))
            binsrc::fail(tool, std::string(argv[3]) + ":" + std::to_string(line_no) + ": expected <key> <cap>");
        words >> label;
        std::string seq = key_sequence(cap);
        /* A key file holds sequences of at most six characters; the first
           key given a sequence keeps it. */
        if (seq.empty() || seq.size() > 6 || !seen.insert(seq).second)
            continue;
        keys << "key " << logical << ' ' << binsrc::quote(seq);
        if (!label.empty())
            keys << " label " << binsrc::quote(label);
        keys << '\n';
    }
    std::ofstream vout(argv[4]), kout(argv[5]);
    vout << vid.str();
    kout << keys.str();
    del_curterm(cur_term);
    if (!vout.flush() || !kout.flush())
        binsrc::fail(tool, "cannot write the sources");
    return 0;
}
