/*
 * fuzz_parse.cpp - libFuzzer target: any text through the scanner and parser
 * must end in a tree or an engine error, with nothing left allocated after a
 * failure. Built with clang.
 */
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qdbstate.h"
#include "qdbstmt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str(); /* the engine reads up to the first NUL */
    qdb_state_reset();
    QDB_STMT *stmt = qdb_statement_record_new("fuzz");
    if (!stmt)
        std::abort();
    int error = qdb_statement_parse(stmt, text.c_str());
    if (error != 0 && (stmt->tree || stmt->context.next))
        std::abort();
    if (error == 0 && !stmt->tree)
        std::abort();
    qdb_state_reset();
    return 0;
}
