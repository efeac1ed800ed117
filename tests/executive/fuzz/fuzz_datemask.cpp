/*
 * fuzz_datemask.cpp - libFuzzer target: the date and time format parser and
 * the edit-mask compiler with the mask operations. The input up to its first
 * NUL is a format or mask source, the rest a value typed into the field.
 * Built with clang; not part of ctest.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "dtime.h"
#include "editmask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t cut = input.find('\0');
    std::string source = input.substr(0, cut);
    std::string text = cut == std::string::npos ? "" : input.substr(cut + 1);
    text = text.c_str();

    /* dates: the format as given, and as the clock flag's two forms */
    for (const std::string &format : {source, "y" + source, "n" + source}) {
        date_parse(format.c_str(), text.c_str());
        date_format(format.c_str());
        char *canonical = nullptr;
        int msgno = 0;
        date_value_check(text.c_str(), format.c_str(), false, &canonical, &msgno);
        date_value_check(text.c_str(), format.c_str(), true, &canonical, &msgno);
        if (char *expanded = predefined_expand(format.c_str()))
            (void)std::strlen(expanded);
    }

    /* masks */
    char stored[256] = {};
    int length = editmask_compile(source.c_str(), stored, sizeof stored);
    char checked[254] = {};
    editmask_compile_checked(source.c_str(), checked);
    if (length < 0)
        return 0;
    char printed[300];
    editmask_print(printed, sizeof printed, stored);
    for (int field = 0; field <= 40; field += 7) {
        for (bool right : {false, true}) {
            std::string out(static_cast<size_t>(field) + 1, '\0');
            editmask_strip_into(stored, text.c_str(), out.data(), field, right);
            editmask_merge_into(stored, text.c_str(), out.data(), field, right);
            editmask_check_data(stored, text.c_str(), field, right);
            editmask_filled_data(stored, text.c_str(), field, right);
            MASK_VIEW view{stored, field, right};
            for (int at = -1; at <= field + 1; ++at) {
                editmask_literal_count(view, at);
                editmask_data_offset(view, at);
                editmask_data_offset_at(view, at);
                editmask_display_offset(view, at);
                field_position_is_data(view, 0, 'a', at);
            }
        }
    }
    return 0;
}
