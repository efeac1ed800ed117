/*
 * reportdef_fuzz.cpp - libFuzzer target: random bytes as a report-format
 * screen file: the screen read, its stored report structure loaded with
 * its layout converted, then its areas and elements laid out in both
 * layout modes and each element made an item. Any input must give a
 * report or a refusal, never a crash or a read past a buffer. Built with
 * clang; not part of ctest.
 */
#include <cstddef>
#include <cstdint>

#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/props/fonts.h"
#include "msgstate.h"
#include "rwalloc.h"
#include "lineblock.h"
#include "rwlayout.h"
#include "rwnode.h"
#include "rwscreen.h"
#include "korv/model/scrfile.h"
#include "korv/winstack/reset.h"
#include "korv/winstack/stackcells.h"
#include "vomem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    model_reset();
    sm_rw_state_reset();
    err_print_hook_set([](const char *, int) { return 0; });
    stack_cells().message_box = [](const char *, const char *, int) { return 1; };
    QFILE *f = cfile_memory_open(data, static_cast<long>(size));
    if (!f)
        return 0;
    screen_file_read(-1, -1, f);
    if (SCREEN_REC *s = model().current_screen) {
        sm_rw_structure_load(s);
        for (int mode : {0, 1}) {
            if (RW_AREA_TABLE *table = sm_rw_area_table_new(s, mode)) {
                RW_AREA *areas = nullptr;
                sm_rw_area_list_build(table, &areas);
                sm_rw_area_list_free(areas);
                sm_rw_area_table_free(table);
            }
            int count = 0;
            if (RW_ELEMENT *elements = sm_rw_layout_screen(s, &count, mode)) {
                for (int i = 0; i < count; ++i)
                    sm_rw_item_free(sm_rw_layout_widget(elements, i, 1 << 20));
                sm_rw_free(elements);
            }
        }
        /* the fonts the layout took are the screen's until it closes */
        if (s->flags & SF_FONTS_TAKEN) {
            font_desc_free_owned(font_cache_key(s));
            s->flags &= ~SF_FONTS_TAKEN;
        }
        sm_rw_structure_free(s);
        screen_stack_take_off(s);
        screen_free(s);
    }
    sm_rw_state_reset();
    model_reset();
    return 0;
}
