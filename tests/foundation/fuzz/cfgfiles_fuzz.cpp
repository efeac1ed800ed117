/*
 * cfgfiles_fuzz.cpp - libFuzzer target: random bytes through the colour-map,
 * message-file and setup-file readers from memory, then looked up as the
 * engine does. The file kind in the header picks which reader gets past it.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "colmap.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/options.h"
#include "setupint.h"
#include "vomem.h"

namespace {
void strlen_of(const char *s)
{
    if (s)
        (void)std::strlen(s);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    long n = static_cast<long>(size);
    if (colour_map_load_memory(data, n) == 0) {
        for (const COLOUR_NAME &c : colour_names())
            colour_name_find(c.name.c_str());
        for (int i = 0; i < 32; ++i)
            colour_class_find(i);
        for (int i = 0; i < 16; ++i)
            device_slot(i);
    }
    colour_map_free();

    /* Loaded whole, then kept open and read one message at a time. */
    for (int keep = 0; keep < 2; ++keep) {
        QFILE *f = cfile_memory_open(data, n);
        if (!f)
            continue;
        int r = message_class_read(f, "SM", 8, keep);
        if (!keep)
            vofile_close(f, 0);
        if (r == 0)
            for (int i = 0; i < 300; ++i)
                strlen_of(sm_msgfind(8 * 4096 + i));
        messages_reset();
    }

    for (int override = 0; override < 2; ++override) {
        QFILE *f = cfile_memory_open(data, n);
        if (!f)
            continue;
        setup_file_reader(f, override);
        vofile_close(f, 0);
        setup_reset();
        options_reset();
    }
    return 0;
}
