/*
 * structure_fuzz.cpp - libFuzzer target: random bytes read as a stored
 * report structure. Any input must give a result, never a crash or a read
 * past a buffer; a structure that reads is written again and must read
 * back to the same stream. Built with clang; not part of ctest.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rwnode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RW_NODE *inclusions = nullptr, *tree = nullptr;
    if (sm_rw_stream_read(data, size, &inclusions, &tree) == 0 && tree) {
        std::vector<RW_STRUCT_RECORD> records;
        std::vector<unsigned char> once, twice;
        if (!sm_rw_records_write(inclusions, tree, &records))
            std::abort();
        sm_rw_records_encode(records, &once);
        RW_NODE *inc2 = nullptr, *tree2 = nullptr;
        if (sm_rw_stream_read(once.data(), once.size(), &inc2, &tree2) != 0 || !tree2)
            std::abort();
        records.clear();
        sm_rw_records_write(inc2, tree2, &records);
        sm_rw_records_encode(records, &twice);
        if (once != twice)
            std::abort();
        sm_rw_tree_free(&inc2);
        sm_rw_tree_free(&tree2);
    }
    sm_rw_tree_free(&inclusions);
    sm_rw_tree_free(&tree);
    return 0;
}
