/*
 * slt_main.cpp - runs SQL test files: qdb_slt FILE...; prints
 * "N passed, N failed" and exits non-zero when any record failed.
 */
#include <iostream>

#include "slt.h"

int main(int argc, char **argv)
{
    qdbtest::SltCounts total;
    for (int i = 1; i < argc; ++i) {
        qdbtest::SltCounts c = qdbtest::slt_run_file(argv[i], std::cout);
        total.passed += c.passed;
        total.failed += c.failed;
        total.skipped += c.skipped;
    }
    std::cout << total.passed << " passed, " << total.failed << " failed";
    if (total.skipped)
        std::cout << ", " << total.skipped << " skipped";
    std::cout << "\n";
    return total.failed == 0 && argc > 1 ? 0 : 1;
}
