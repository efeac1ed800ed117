/*
 * qpl_fuzz.cpp - fuzz target: any bytes as QPL source text (up to the first
 * NUL), as the edit records of an object's QPL text (form A) and as a stored
 * module object (form B). Each is compiled into procedures and freed;
 * nothing runs.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "qplrec.h"
#include "vomem.h"

int qpl_module_read(const uint8_t *records, size_t size, QPL_PROC **out, std::string *source);
int qpl_library_module_read(QFILE *f, QPL_PROC **out, int *kind);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    QPL_PROC *procs = nullptr;
    int line = 0;
    char error_text[COMPILE_ERROR_TEXT] = {};
    qpl_compile_text(&procs, text.c_str(), &line, error_text);
    qpl_procs_free(procs);

    procs = nullptr;
    std::string source;
    qpl_module_read(data, size, &procs, &source);
    qpl_procs_free(procs);

    procs = nullptr;
    if (QFILE *f = cfile_memory_open(data, static_cast<long>(size))) {
        int kind = 0;
        qpl_library_module_read(f, &procs, &kind);
        qpl_procs_free(procs);
        vofile_close(f, 0);
    }
    return 0;
}
