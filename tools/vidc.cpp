/*
 * vidc.cpp - the video-file writer: turns a video text source into a video
 * file (kind 8): record 1 holds the capability data, record 2 one offset per
 * entry.
 *
 *   vidc <source> <output>
 *
 * Source lines:
 *   entry <n> <item>...   entry n; items follow one another in the data:
 *                         a quoted text, "byte" and numbers (one byte each),
 *                         "be16" and numbers (two bytes each, big-endian).
 *                         Each entry ends with a NUL.
 *   count <n>             offsets written in record 2 (default: last entry + 1)
 * '#' starts a comment.
 */
#include <map>

#include "binsrc.h"

namespace {
const char *const tool = "vidc";

std::string read_entry(const std::vector<binsrc::Word> &w, const std::string &where)
{
    std::string data;
    enum { TEXT, BYTES, WORDS } mode = TEXT;
    for (size_t i = 2; i < w.size(); ++i) {
        if (w[i].quoted) {
            data += w[i].text;
            continue;
        }
        if (w[i].text == "byte") {
            mode = BYTES;
            continue;
        }
        if (w[i].text == "be16") {
            mode = WORDS;
            continue;
        }
        long v;
        if (mode == TEXT || !binsrc::parse_number(w[i].text, v))
            binsrc::fail(tool, where + ": bad item " + w[i].text);
        if (mode == BYTES) {
            if (v < 0 || v > 255)
                binsrc::fail(tool, where + ": byte out of range");
            data += static_cast<char>(v);
        } else {
            if (v < 0 || v > 65535)
                binsrc::fail(tool, where + ": be16 out of range");
            binsrc::put16(data, static_cast<uint32_t>(v));
        }
    }
    return data + '\0';
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        binsrc::fail(tool, "usage: vidc <source> <output>");
    std::ifstream in(argv[1]);
    if (!in)
        binsrc::fail(tool, std::string("cannot read ") + argv[1]);
    std::map<long, std::string> entries;
    long count = -1;
    std::string line;
    std::vector<binsrc::Word> w;
    for (int line_no = 1; std::getline(in, line); ++line_no) {
        std::string where = std::string(argv[1]) + ":" + std::to_string(line_no);
        if (!binsrc::split_words(line, w))
            binsrc::fail(tool, where + ": quote not closed");
        if (w.empty())
            continue;
        long n;
        if (w.size() < 2 || !binsrc::parse_number(w[1].text, n) || n < 0 || n > 65535)
            binsrc::fail(tool, where + ": expected entry <n> or count <n>");
        if (w[0].text == "count" && w.size() == 2)
            count = n;
        else if (w[0].text == "entry" && !entries.count(n))
            entries[n] = read_entry(w, where);
        else
            binsrc::fail(tool, where + ": bad or repeated line");
    }
    if (count < 0)
        count = entries.empty() ? 0 : entries.rbegin()->first + 1;

    /* Offset 0 means an empty entry, so the data starts with a pad byte. */
    std::string data(1, '\0');
    std::string offsets;
    for (long i = 0; i < count; ++i) {
        auto it = entries.find(i);
        if (it == entries.end()) {
            binsrc::put16(offsets, 0);
            continue;
        }
        if (data.size() > 65535)
            binsrc::fail(tool, "capability data beyond 65535 bytes");
        binsrc::put16(offsets, static_cast<uint32_t>(data.size()));
        data += it->second;
    }
    std::string out = binsrc::file_header(8);
    binsrc::put_record(out, 1, 0, data);
    binsrc::put_record(out, 2, static_cast<uint32_t>(count), offsets);
    out += binsrc::closing_record();
    binsrc::write_file(tool, argv[2], out);
    return 0;
}
