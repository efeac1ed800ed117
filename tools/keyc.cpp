/*
 * keyc.cpp - the key-file writer: turns a key text source into a key file
 * (kind 7), one group of records per key list: 13 the list's name, 11 the
 * translations, 12 the labels.
 *
 *   keyc <constants table> <source> <output>
 *
 * Source lines:
 *   list <name>                          starts a key list
 *   key <logical key> "<sequence>" [label "<text>"]
 * A logical key is a number or a name of the constant table; a sequence has
 * one to six characters. '#' starts a comment.
 */
#include "binsrc.h"

namespace {
const char *const tool = "keyc";

struct Key {
    long logical;
    std::string sequence;
    std::string label;
    bool has_label;
};

struct List {
    std::string name;
    std::vector<Key> keys;
};

std::string list_records(const List &l)
{
    std::string out;
    binsrc::put_record(out, 13, 0, l.name);
    std::string trans;
    for (const Key &k : l.keys) {
        binsrc::put16(trans, static_cast<uint32_t>(k.logical));
        trans += k.sequence + std::string(6 - k.sequence.size(), '\0');
    }
    binsrc::put_record(out, 11, static_cast<uint32_t>(l.keys.size()), trans);
    std::string pairs, pool;
    uint32_t labels = 0;
    for (const Key &k : l.keys) {
        if (!k.has_label)
            continue;
        /* Offsets count from the start of the text pool. */
        binsrc::put16(pairs, static_cast<uint32_t>(k.logical));
        binsrc::put16(pairs, static_cast<uint32_t>(pool.size()));
        pool += k.label + '\0';
        ++labels;
    }
    if (labels)
        binsrc::put_record(out, 12, labels, pairs + pool);
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        binsrc::fail(tool, "usage: keyc <constants> <source> <output>");
    auto constants = binsrc::read_constants(tool, argv[1]);
    std::ifstream in(argv[2]);
    if (!in)
        binsrc::fail(tool, std::string("cannot read ") + argv[2]);
    std::vector<List> lists;
    std::string line;
    std::vector<binsrc::Word> w;
    for (int line_no = 1; std::getline(in, line); ++line_no) {
        std::string where = std::string(argv[2]) + ":" + std::to_string(line_no);
        if (!binsrc::split_words(line, w))
            binsrc::fail(tool, where + ": quote not closed");
        if (w.empty())
            continue;
        if (w[0].text == "list" && w.size() == 2) {
            lists.push_back(List{w[1].text, {}});
            continue;
        }
        if (w[0].text != "key" || (w.size() != 3 && w.size() != 5) || !w[2].quoted ||
            (w.size() == 5 && (w[3].text != "label" || !w[4].quoted)))
            binsrc::fail(tool, where + ": expected key <logical key> \"<sequence>\" [label \"<text>\"]");
        if (lists.empty())
            binsrc::fail(tool, where + ": key before the first list");
        Key k{0, w[2].text, w.size() == 5 ? w[4].text : "", w.size() == 5};
        if (!binsrc::parse_number(w[1].text, k.logical)) {
            auto it = constants.find(w[1].text);
            if (it == constants.end())
                binsrc::fail(tool, where + ": no constant " + w[1].text);
            k.logical = it->second;
        }
        if (k.logical < 0 || k.logical > 65535)
            binsrc::fail(tool, where + ": logical key out of range");
        if (k.sequence.empty() || k.sequence.size() > 6)
            binsrc::fail(tool, where + ": a sequence has one to six characters");
        lists.back().keys.push_back(k);
    }
    std::string out = binsrc::file_header(7);
    for (const List &l : lists)
        out += list_records(l);
    out += binsrc::closing_record();
    binsrc::write_file(tool, argv[3], out);
    return 0;
}
