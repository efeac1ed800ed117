/*
 * msgc.cpp - the message compiler: turns message text sources into a message
 * file (kind 5 of the binary record format), one record per class.
 *
 *   msgc <constants table> <output file> <source>...
 *
 * A source starts with "class <code> <number>" ("-" for no code); each further
 * line holds a message's constant name (or its index in the class), white
 * space and the text. Lines beginning with '#' are comments.
 */
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "binsrc.h"

namespace {
// Does not return, and callers rely on that: read_source uses an iterator straight after the check
// that fails on end().
[[noreturn]] void fail(const std::string &what) { binsrc::fail("msgc", what); }

std::string unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct MsgClass {
    std::string code; /* two letters, or empty */
    int number = 0;
    // Keyed by index within the class and kept sorted, so class_record can take the highest index
    // from the last entry.
    std::map<int, std::string> texts;
};

MsgClass read_source(const char *file, const std::map<std::string, long> &constants)
{
    std::ifstream in(file);
    if (!in)
        fail(std::string("cannot read ") + file);
    MsgClass cls;
    bool have_class = false;
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        // A source with CRLF line ends would otherwise carry the CR into its message text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string where = std::string(file) + ":" + std::to_string(line_no);
        if (!have_class) {
            std::istringstream words(line);
            std::string word, code;
            if (!(words >> word >> code >> cls.number) || word != "class")
                fail(where + ": expected class <code> <number>");
            cls.code = code == "-" ? "" : code;
            if (cls.code.size() != 0 && cls.code.size() != 2)
                fail(where + ": a class code has two letters");
            // Class and index share one value, class * 4096 + index, so 15 is the highest class
            // that fits 16 bits: 15 * 4096 + 4095 = 65535.
            if (cls.number < 0 || cls.number > 15)
                fail(where + ": class number out of range");
            have_class = true;
            continue;
        }
        // A line with no white space is all key and gives an empty text. Blanks before the text
        // are dropped, those after it kept.
        size_t cut = line.find_first_of(" \t");
        std::string key = line.substr(0, cut);
        std::string text;
        if (cut != std::string::npos) {
            size_t start = line.find_first_not_of(" \t", cut);
            if (start != std::string::npos)
                text = unescape(line.substr(start));
        }
        long index;
        if (!key.empty() && (std::isdigit(static_cast<unsigned char>(key[0])))) {
            index = std::strtol(key.c_str(), nullptr, 10);
        } else {
            auto it = constants.find(key);
            if (it == constants.end())
                fail(where + ": no constant " + key);
            // A constant of 8195 belongs to class 2 (8195 / 4096) and has index 3 (8195 % 4096).
            if (it->second / 4096 != cls.number)
                fail(where + ": " + key + " is not of class " + std::to_string(cls.number));
            index = it->second % 4096;
        }
        if (index < 0 || index > 4095)
            fail(where + ": index out of range");
        // Catches a message given once by name and once by number too, since both end as the same
        // index.
        if (cls.texts.count(static_cast<int>(index)))
            fail(where + ": message given twice");
        cls.texts[static_cast<int>(index)] = text;
    }
    if (!have_class)
        fail(std::string(file) + ": no class line");
    return cls;
}

// High byte first, whatever the host's byte order; bits above the low 16 are dropped.
void put16(std::string &out, uint32_t v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void put32(std::string &out, uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

/* One class record: n offsets, then the pool; every message keeps its own
 * NUL, so an absent one reads as an empty text. */
std::string class_record(const MsgClass &cls)
{
    // Gaps count too: texts "Hi" at 0 and "No" at 3 give n = 4, offsets 0, 3, 4, 5 and a pool of 8
    // bytes.
    int n = cls.texts.empty() ? 0 : cls.texts.rbegin()->first + 1;
    std::string offsets, pool;
    for (int i = 0; i < n; ++i) {
        put16(offsets, static_cast<uint32_t>(pool.size()));
        auto it = cls.texts.find(i);
        if (it != cls.texts.end())
            pool += it->second;
        pool += '\0';
        // Tested after each message, so the next offset still fits its 16 bits.
        if (pool.size() > 0xFFFF)
            fail("text pool of class " + std::to_string(cls.number) + " exceeds 65535 bytes");
    }
    std::string payload = offsets + pool;
    std::string rec;
    char type = cls.code.empty() ? '\0' : cls.code[0];
    char subtype = cls.code.empty() ? '\0' : cls.code[1];
    rec += type;
    rec += subtype;
    // The length counts the 6-byte header, so the short form holds a payload of up to 65529 bytes.
    // Beyond that a zero length marks the long form, whose 12-byte header carries a 32-bit length
    // after the count.
    if (payload.size() + 6 <= 0xFFFF) {
        put16(rec, static_cast<uint32_t>(payload.size() + 6));
        put16(rec, static_cast<uint32_t>(n));
    } else {
        put16(rec, 0);
        put16(rec, static_cast<uint32_t>(n));
        put32(rec, static_cast<uint32_t>(payload.size() + 12));
        put16(rec, 0);
    }
    return rec + payload;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        fail("usage: msgc <constants> <output> <source>...");
    auto constants = binsrc::read_constants("msgc", argv[1]);
    std::string out;
    // The header fields up to the loop add up to 12 bytes, the number written after "VO".
    out += "VO";
    put16(out, 12);
    put16(out, 0);
    put16(out, 0x0700); /* version 7.0 */
    out += static_cast<char>(5); /* kind: message file */
    out += static_cast<char>(0);
    put16(out, 0);
    for (int i = 3; i < argc; ++i)
        out += class_record(read_source(argv[i], constants));
    // Laid out like a short record: length 6, count 0. The explicit size is needed because the
    // literal contains NULs.
    out += std::string("\xFF\x00\x00\x06\x00\x00", 6);
    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    // fclose is checked as well, since buffered data may fail to reach the disk only then. The
    // output name is touched only by the rename, after a complete write.
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0)
        fail(std::string("cannot write ") + argv[2]);
    if (std::rename(tmp.c_str(), argv[2]) != 0)
        fail(std::string("cannot write ") + argv[2]);
    return 0;
}
