/*
 * colon_fuzz.cpp - libFuzzer target: any text through colon expansion on a
 * screen with plain, array and self-referring fields, from every start
 * position, with and without a target field. Built with clang; not part of
 * ctest.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "korv/model/colon.h"
#include "korv/model/modelstate.h"
#include "korv/foundation/smmem.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "korv/winstack/reset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    model_reset();
    data_cells().ref_parse = calc_reference_eval;
    {
        ScreenBuilder sb;
        WIDGET_REC *a = sb.widget(1, 0, 6, "name");
        WIDGET_REC *arr = sb.widget(2, 0, 4, "arr", 3);
        WIDGET_REC *ref = sb.widget(6, 0, 8, "ref");
        WIDGET_REC *full = sb.widget(7, 0, 255, "full");
        std::memcpy(a->elements[0].text, "Smith ", 6);
        std::memcpy(arr->elements[0].text, "x   ", 4);
        std::memcpy(ref->elements[0].text, ":ref    ", 8);
        std::memset(full->elements[0].text, 'f', 255);
        model().current_screen = sb.screen();
        int length = static_cast<int>(text.size());
        for (int start = 0; start <= length; start += 1 + length / 8) {
            char *out = nullptr;
            int position = 0;
            colon_expand_text(&out, text.c_str(), 0, 0, -1, start, &position);
            if (out)
                (void)std::strlen(out);
            sm_ffree(out);
            out = nullptr;
            colon_expand(&out, text.c_str(), 1, 1, 3, start);
            sm_ffree(out);
        }
        model().current_screen = nullptr;
    }
    model_reset();
    return 0;
}
