/*
 * consttab.cpp - makes the source of QPL's symbolic constant table from
 * the constant table: every row, sorted by name in byte order. It refuses a
 * row without a value, a name given twice, rows out of order, and any name
 * still listed as lacking a value.
 *
 *   consttab <constants table> <names without value> <output source>
 */
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {
std::string escaped(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: consttab <constants> <unvalued> <output>\n");
        return 1;
    }
    std::ifstream in(argv[1]), missing(argv[2]);
    if (!in || !missing) {
        std::fprintf(stderr, "consttab: cannot read the tables\n");
        return 1;
    }
    std::string line;
    int bad = 0;
    while (std::getline(missing, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::fprintf(stderr, "consttab: %s has no value\n", line.c_str());
        ++bad;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        std::string name = line.substr(0, tab);
        std::string value = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (value.empty()) {
            std::fprintf(stderr, "consttab: %s has no value\n", name.c_str());
            ++bad;
            continue;
        }
        if (!seen.insert(name).second) {
            std::fprintf(stderr, "consttab: %s is given twice\n", name.c_str());
            ++bad;
        }
        if (!rows.empty() && rows.back().first >= name) {
            std::fprintf(stderr, "consttab: %s is out of order\n", name.c_str());
            ++bad;
        }
        rows.emplace_back(name, value);
    }
    if (bad)
        return 1;
    std::string out = "/* Generated from the constant table; do not edit. */\n"
                      "#include \"qplconst.h\"\n\n"
                      "const QPL_CONSTANT qpl_constants[] = {\n";
    for (auto &[name, value] : rows)
        out += "    {\"" + escaped(name) + "\", \"" + escaped(value) + "\"},\n";
    out += "};\nconst int qpl_constant_count = " + std::to_string(rows.size()) + ";\n";
    std::string tmp = std::string(argv[3]) + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0 ||
        std::rename(tmp.c_str(), argv[3]) != 0) {
        std::fprintf(stderr, "consttab: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
