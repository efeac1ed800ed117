/*
 * records_fuzz.cpp - libFuzzer target: random bytes through the file-header
 * and record-header readers, walking the records as a reader does.
 */
#include <cstddef>
#include <cstdint>

#include "korv/foundation/records.h"
#include "vomem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFILE *f = cfile_memory_open(data, static_cast<long>(size));
    if (!f)
        return 0;
    FILE_HEADER fh;
    file_header_read(f, &fh);
    // Input too short for a file header may leave the stream's error set, which would end the
    // record walk below on its first pass.
    vofile_clear_error(f);
    vofile_seek(f, 0, 0);
    // A record of length 0 leads back to its own start, so only this cap ends such a walk.
    for (int i = 0; i < 10000; ++i) {
        REC_HEADER h;
        if (record_header_read(f, &h) != 0 || vofile_error(f))
            break;
        unsigned char payload[64];
        int32_t header = h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
        int64_t left = int64_t{h.length} - header;
        if (left > 0)
            vofile_read(f, payload, left < 64 ? static_cast<int32_t>(left) : 64);
        // Start and length are added in 64 bits, since two large 32-bit values would overflow
        // before the range check.
        int64_t next = int64_t{h.start} + h.length;
        if (next > INT32_MAX || vofile_seek(f, static_cast<int32_t>(next), 0) < 0)
            break;
    }
    vofile_close(f, 0);
    return 0;
}
