/*
 * fitcount.cpp - the platform asked what fits a pixel size.
 */
#include "fitcount.h"

#include <algorithm>
#include <string>

#include "korv/model/addin.h"
#include "korv/platformops.h"
#include "pistate.h"

// On false the outputs are left untouched, so callers must set them beforehand or not read them.
// Sizes beyond 16 bits are clamped before the platform is asked.
bool pi_fit_count(void *object, int width, int height, int *characters, int *lines)
{
    auto s16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    PI_FIT_REQ req{object, s16(width), s16(height), 0, 0};
    if (pi_platform(PO_FIT_COUNT, 0, &req) != 0)
        return false;
    *characters = req.characters;
    *lines = req.lines;
    return true;
}

void pi_natural_count_write(void *object, EXT_BLOCK **chain, int width, int height)
{
    enum { AP_NATURAL_CHARACTERS = 75 };
    int characters = 0, lines = 0;
    // An empty size is turned away before the platform is asked. In that case, as with no answer
    // or a count of 0, the property keeps its earlier value.
    if (width <= 0 || height <= 0 || !pi_fit_count(object, width, height, &characters, &lines) || characters == 0)
        return;
    std::string text = std::to_string(characters);
    addin_prop_set(chain, AP_NATURAL_CHARACTERS, 0, text.data());
}
