/*
 * qpl_form_writer.h - writes the two compiled forms of a QPL module for
 * tests: compact numbers, the edit records of a QPL text (form A) and a
 * compiled module object (form B).
 */
#ifndef KORV_TEST_QPL_FORM_WRITER_H
#define KORV_TEST_QPL_FORM_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> qpl_compact(int value);

/* One compiled statement: kind, line, last colon, colons, text length and
   offset (form A) or text (form B). */
struct FormStatement {
    int kind, line, last_colon, colons, length, offset;
    std::string text;
};
struct FormProc {
    bool named = false;
    int line = 0, length = 0, offset = 0; /* form A header text place */
    std::string header;                    /* form B header text */
    int flags = 0;                         /* form B flag byte */
    std::vector<FormStatement> statements;
};

/* Line records, then a header record and one statement record per procedure. */
std::vector<uint8_t> qpl_form_a(const std::vector<std::string> &lines, const std::vector<FormProc> &procs);
/* A kind-11 object; with compiled set, a type-30 record after the
   procedures listed before `compiled_after` of them. */
std::vector<uint8_t> qpl_form_b(const std::vector<FormProc> &procs, int compiled_after = -1);

#endif
