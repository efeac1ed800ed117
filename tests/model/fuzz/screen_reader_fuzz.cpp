/*
 * screen_reader_fuzz.cpp - libFuzzer target: random bytes read as a screen
 * file. Any input must give a result, never a crash or a read past a buffer.
 */
#include <cstddef>
#include <cstdint>

#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/model/scrfile.h"
#include "korv/winstack/reset.h"
#include "korv/winstack/stackcells.h"
#include "vomem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    model_reset();
    stack_cells().message_box = [](const char *, const char *, int) { return 1; };
    QFILE *f = cfile_memory_open(data, static_cast<long>(size));
    if (!f)
        return 0;
    screen_file_read(-1, -1, f);
    /* the form read (or half read) is taken off the window stack and freed */
    if (SCREEN_REC *s = model().current_screen) {
        screen_stack_take_off(s);
        screen_free(s);
    }
    return 0;
}
