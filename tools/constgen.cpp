/*
 * constgen.cpp - makes the engine's C header of named constants from the
 * constant table: every row whose value text is an integer.
 *
 *   constgen <constants table> <output header>
 */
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
    std::string out =
        "/* Generated from the constant table; do not edit. */\n"
        "#ifndef KORV_SMCONST_H\n#define KORV_SMCONST_H\n\nenum {\n";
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
