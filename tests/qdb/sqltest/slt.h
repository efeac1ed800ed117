/*
 * slt.h - a runner of SQL test files in the sqllogictest format, driving the
 * engine directly: "statement ok", "statement error [number]", "query
 * <types> [nosort|rowsort|valuesort]" with results as values or as a hash,
 * "hash-threshold", "skipif"/"onlyif" (this engine is "qdb"), "halt".
 */
#ifndef KORV_TESTS_QDB_SLT_H
#define KORV_TESTS_QDB_SLT_H

#include <iosfwd>
#include <string>

namespace qdbtest {

struct SltCounts {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
};

/* Runs one file on a fresh database; failures are described on `log`. */
SltCounts slt_run_file(const std::string &path, std::ostream &log);
/* Runs test text (for tests of the runner itself). */
SltCounts slt_run_text(const std::string &text, const std::string &name, std::ostream &log);

} // namespace qdbtest

#endif
