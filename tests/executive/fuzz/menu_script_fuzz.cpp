/*
 * menu_script_fuzz.cpp - libFuzzer target: random bytes read as a menu
 * script. Any input must give a result, never a crash or a read past a
 * buffer; a script that reads is written again and must read back.
 * Built with clang; not part of ctest.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "korv/executive/menus.h"
#include "menustate.h"
#include "vomem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFILE *f = cfile_memory_open(data, static_cast<long>(size));
    if (!f)
        return 0;
    MENU_SCRIPT *script = menu_new<MENU_SCRIPT>();
    int rc = menu_script_read(f, script);
    vofile_close(f, 0);
    if (rc == 0) {
        QFILE *out = cfile_memory_create();
        /* texts too long for an entry are refused by the writer, not cut */
        if (out && menu_script_write(out, script) == 0) {
            vofile_seek(out, 0, 0);
            MENU_SCRIPT *again = menu_new<MENU_SCRIPT>();
            if (menu_script_read(out, again) != 0 || again->menu_count != script->menu_count)
                std::abort();
            menu_script_free(again);
        }
        if (out)
            vofile_close(out, 0);
    }
    menu_script_free(script);
    return 0;
}
