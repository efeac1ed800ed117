/*
 * axprops_fuzz.cpp - fuzz target: any bytes (up to the first NUL) as a
 * stored property text parsed and formatted again, and as a colour text
 * parsed and formatted; the formatted text must parse to the same kind,
 * name and value.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/integration/axprops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    char *name = nullptr, *value = nullptr;
    int kind = sm_ax_prop_text_parse(text.c_str(), &name, &value);
    if (kind < AX_TEXT || kind > AX_DATE || !name)
        std::abort();
    std::string n = name, v = value ? value : "";
    bool has_value = value != nullptr;
    const char *formatted = sm_ax_prop_text_format(kind, n.c_str(), has_value ? v.c_str() : nullptr);
    if (!formatted)
        std::abort();
    std::string again = formatted;
    /* a name that itself begins with a prefix or blanks, or holds "=", reads
       differently; a formatted text longer than an edit item is cut */
    if (n.find('=') == std::string::npos && (n.empty() || (n[0] != '(' && n[0] > ' ')) && again.size() < 255 &&
        (n.empty() || n.back() != ' ') && (kind != AX_TEXT || !has_value || v.empty() || v[0] > ' ')) {
        char *name2 = nullptr, *value2 = nullptr;
        int kind2 = sm_ax_prop_text_parse(again.c_str(), &name2, &value2);
        if (kind2 != kind || n != name2 || has_value != (value2 != nullptr) || (has_value && v != value2))
            std::abort();
    }
    const char *colour = sm_ax_color_parse(text.c_str());
    std::string decimal = colour;
    const char *stored = sm_ax_color_format(decimal.c_str());
    if (!stored || std::strcmp(sm_ax_color_parse(stored), decimal.c_str()) != 0)
        std::abort();
    return 0;
}
