/*
 * fuzz_store.cpp - any bytes as a cursor's store file: the first byte
 * gives the number of columns (1 to 8), the rest is the file. Reading
 * forward to the end, stepping back by the trailers and reading again
 * must stay inside the records whatever the file holds.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "storefile.h"
#include "korv/foundation/osfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int columns = data[0] % 8 + 1;
    std::string path = fuzz_temp_dir("fuzzstore") + "/store";
    FILE *f = std::fopen(path.c_str(), "w+b");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fflush(f);

    DM_RESULT_COLUMN cols[8];
    char buffers[8][16];
    short indicators[8];
    std::memset(cols, 0, sizeof cols);
    for (int i = 0; i < columns; ++i) {
        cols[i].next = i + 1 < columns ? &cols[i + 1] : nullptr;
        cols[i].bind_flags = i % 2 ? DM_COL_CHAR : DM_COL_INT32;
        cols[i].data = buffers[i];
        cols[i].row_len = cols[i].length = 16;
        cols[i].indicators = &indicators[i];
    }
    DM_CURSOR cursor;
    std::memset(&cursor, 0, sizeof cursor);
    cursor.columns = cols;
    cursor.store_file = f;
    cursor.store_count = static_cast<int>(size - 1);
    cursor.store_aux[1] = 1000;
    cursor.flags = DM_CUR_REPLAYING;
    for (int pass = 0; pass < 2; ++pass) {
        while (dm_store_read(&cursor, 0) == 0) {
            /* the columns point at the record: every byte of it readable */
            for (DM_RESULT_COLUMN *c = cursor.columns; c; c = c->next) {
                volatile unsigned sum = 0;
                for (int b = 0; b < c->row_len; ++b)
                    sum = sum + static_cast<unsigned char>(static_cast<char *>(c->data)[b]);
                (void)sum;
            }
            dm_store_read(&cursor, 1);
        }
        dm_store_reposition(&cursor, DM_STORE_BACK, 3);
    }
    dm_store_reposition(&cursor, DM_STORE_TO_END, 2);
    dm_store_read(&cursor, 0);
    dm_store_buffers_free(&cursor);
    for (int i = 0; i < columns; ++i)
        if (cols[i].data != buffers[i])
            __builtin_trap(); /* the columns got their own buffers back */
    std::fclose(f);
    std::remove(path.c_str());
    return 0;
}
