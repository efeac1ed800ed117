/*
 * termfiles_fuzz.cpp - libFuzzer target: random bytes through the video-file
 * and key-file readers, reading every entry and label they accept.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "korv/foundation/keyfile.h"
#include "korv/foundation/video.h"
#include "vomem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFILE *f = cfile_memory_open(data, static_cast<long>(size));
    if (!f)
        return 0;
    // Entries are read only after the reader reports success; strlen runs to the terminator, so an
    // entry lacking one would be read past its end.
    if (video_file_reader(f) == 0)
        for (int i = 0; i < VIDEO_ENTRIES; ++i)
            if (const unsigned char *e = video_entry(i))
                (void)std::strlen(reinterpret_cast<const char *>(e));
    vofile_close(f, 0);
    // The video reader has moved the first stream, so the key reader gets a new one over the same
    // bytes.
    f = cfile_memory_open(data, static_cast<long>(size));
    key_file_reader(f);
    for (KEY_LIST *l = key_lists(); l; l = l->next)
        for (int i = 0; i < l->count; ++i)
            if (l->trans[i].label)
                (void)std::strlen(l->trans[i].label);
    vofile_close(f, 0);
    // Both tables outlive the call and must not carry over into the next input.
    key_lists_free();
    video_reset();
    return 0;
}
