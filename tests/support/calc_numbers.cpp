/*
 * calc_numbers.cpp - test versions of the number services: 15 significant
 * digits without an exponent, trailing zeros removed for 257 places, a
 * stored real written by its format or as that text.
 */
#include "calc_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korv/model/fieldacc.h"
#include "korv/qpl/calccells.h"

namespace {
// Turns reals into text and back for the calculator, through three functions that
// calc_numbers_install() puts in its cells. Storing formats the number first and hands the text to
// the field; reading parses the field's text.
constexpr int ALL_PLACES = 257;

// The result lies in one static buffer, overwritten by the next call. A format wins over places;
// places outside 0 to 99 take the 15-digit path.
const char *format_real(double value, const char *format, int places, const unsigned char *)
{
    static char buffer[512];
    if (format) {
        std::snprintf(buffer, sizeof buffer, format, value);
        return buffer;
    }
    if (places != ALL_PLACES && places >= 0 && places < 100) {
        std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
        return buffer;
    }
    // 123.456 has 3 digits before the point, so 12 decimals; zero is set apart because its
    // logarithm is not finite.
    int digits = value == 0 ? 1 : static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    int decimals = 15 - digits;
    if (decimals < 0)
        decimals = 0;
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // Without a point the zeros are significant: 100 must not become 1.
    if (std::strchr(buffer, '.')) {
        char *end = buffer + std::strlen(buffer) - 1;
        while (*end == '0')
            *end-- = 0;
        if (*end == '.')
            *end = 0;
    }
    if (std::strcmp(buffer, "-0") == 0)
        std::strcpy(buffer, "0");
    return buffer;
}

double ref_double(DATA_REF *ref)
{
    char text[256];
    text[0] = 0;
    dataref_copy_text(text, ref);
    return std::strtod(text, nullptr);
}

int store_double(DATA_REF *ref, double value, const char *format)
{
    return dataref_store(ref, format_real(value, format, ALL_PLACES, nullptr));
}
} // namespace

void calc_numbers_install()
{
    CalcCells &c = calc_cells();
    c.double_format = format_real;
    c.dataref_double = ref_double;
    c.dataref_store_double = store_double;
}
