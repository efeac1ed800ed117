/*
 * volib_fuzz.cpp - libFuzzer target: random bytes opened as a library in
 * memory, listed, their members' full names and texts read, and the
 * statistics taken, as a listing of the library does. Both drivers are in.
 */
#include <cstddef>
#include <cstdint>

#include "korv/foundation/records.h"
#include "volib.h"
#include "volib6.h"
#include "volib8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    volib_reset();
    QLIB *lib = volib_open_memory(data, static_cast<long>(size));
    if (!lib)
        return 0;
    char buf[VOLIB_INFO_SIZE];
    volib_info(lib, 1, buf);
    volib_info(lib, 2, buf);
    if (QEITER *it = volib_entry_iter_new(lib, KIND_ANY)) {
        while (LIB_ENTRY *e = volib_entry_iter_next(it)) {
            int32_t n = 64;
            lib->ops->data_seek(lib, e, 0, &n);
        }
        volib_entry_iter_free(it);
    }
    LIB_STATS st;
    volib_stats(lib, &st);
    volib_member_find(lib, "some member name longer than thirty-two bytes");
    volib_close(lib);
    volib_reset();
    return 0;
}
