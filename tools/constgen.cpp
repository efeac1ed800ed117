/*
 * constgen.cpp - makes a C header of named constants from a constant table
 * (the engine's own, or the table of one numbered protocol): every row whose
 * value text is an integer. The header's guard follows its file name.
 *
 *   constgen <constants table> <output header>
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "binsrc.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: constgen <constants> <header>\n");
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "constgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string base = argv[2];
    base = base.substr(base.find_last_of("/\\") + 1);
    base = base.substr(0, base.find('.'));
    std::string guard = "KORV_";
    for (unsigned char c : base)
        guard += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
    guard += "_H";
    std::string table = argv[1];
    table = table.substr(table.find_last_of("/\\") + 1);
    std::string out = "/* Generated from " + table + "; do not edit. */\n#ifndef " + guard + "\n#define " + guard +
                      "\n\nenum {\n";
    std::string line, name, value;
    long number;
    /* a text value has no place in an enumeration */
    while (std::getline(in, line))
        if (binsrc::constant_line(line, name, value, number))
            out += "    " + name + " = " + value + ",\n";
    out += "};\n\n#endif\n";
    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0 ||
        std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "constgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
