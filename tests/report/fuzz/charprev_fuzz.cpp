/*
 * charprev_fuzz.cpp - libFuzzer target: random bytes as a report output
 * file shown by the character terminal's preview, page by page and then
 * followed to its end, into a screen of its own. Any input must be drawn
 * or left out, never a crash, an overflow or a read past a buffer. Built
 * with clang; not part of ctest.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/winstack/reset.h"
#include "metafile.h"
#include "msgstate.h"
#include "rwalloc.h"
#include "rwcharprev.h"
#include "rwgui.h"
#include "saved.h"
#include "screen_builder.h"

namespace {
/* The template screen whose box stands for a picture or a chart. */
const std::vector<unsigned char> &template_image()
{
    static const std::vector<unsigned char> image = [] {
        ScreenBuilder t(4, 10);
        t.edit(t.box(0, 0, 2, 4), 1, "box_template");
        return screen_file_bytes(t.screen());
    }();
    return image;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string name = fuzz_temp_dir("rwcharprev") + "/in.rwm";
    std::FILE *f = std::fopen(name.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    model_reset();
    sm_rw_state_reset();
    err_print_hook_set([](const char *, int) { return 0; });
    const std::vector<unsigned char> &image = template_image();
    sm_rmformlist();
    formlist_add("rptvuetp", reinterpret_cast<const char *>(image.data()), static_cast<long>(image.size()));
    RW_METAFILE *m = sm_rw_metafile_open(name.c_str());
    if (m) {
        ScreenBuilder viewer(4, 30);
        model().current_screen = viewer.screen();
        RW_CHAR_PREVIEW *preview = nullptr;
        sm_rw_char_preview(RW_PREVIEW_BEGIN, m, &preview);
        int32_t pages = sm_rw_metafile_info(m, 0);
        for (int32_t page = 1; page <= pages && page <= 50; ++page) {
            sm_rw_metafile_seek_page(m, RW_SEEK_ABSOLUTE, page);
            sm_rw_char_preview(RW_PREVIEW_PAGE, m, preview);
        }
        std::fseek(m->stream, 4, SEEK_SET);
        sm_rw_char_preview(RW_PREVIEW_APPEND, m, preview);
        sm_rw_char_preview(RW_PREVIEW_END, m, preview);
        model().current_screen = nullptr;
        sm_rw_metafile_close(m);
    }
    std::remove(name.c_str());
    sm_rw_state_reset();
    model_reset();
    return 0;
}
