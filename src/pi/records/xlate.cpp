/*
 * xlate.cpp - the translation tables applied to platform texts. Short
 * texts share one fixed buffer, longer ones one buffer that grows, so a
 * title and a long value can be held at once.
 */
#include "xlate.h"

#include <cstring>
#include <vector>

#include "korv/bitop.h"

namespace {

enum { SHORT_TEXT = 254 };

void translate(const unsigned char *table, char *text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

} // namespace

const char *sm_pi_xlate_text(int direction, const char *text)
{
    const unsigned char *table = xlate_table_installed(direction == 1 ? XLATE_OUTPUT : XLATE_INPUT);
    if (!table || !text)
        return text;
    static char scratch[SHORT_TEXT + 1];
    static std::vector<char> long_text;
    size_t n = std::strlen(text);
    char *out = scratch;
    if (n > SHORT_TEXT) {
        long_text.resize(n + 1);
        out = long_text.data();
    }
    std::memcpy(out, text, n + 1);
    translate(table, out, n);
    return out;
}

void pi_xlate_output(std::string &text)
{
    if (const unsigned char *table = xlate_table_installed(XLATE_OUTPUT))
        translate(table, text.data(), text.size());
}
