/*
 * rwcell.cpp - the character-cell size of a report-format screen, taken
 * from the screen's grid cell settings (add-in properties 9 and 10), and
 * the screen's compatibility flag.
 */
#include <charconv>
#include <cstring>

#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "rwscreen.h"

namespace {

// Turns the grid width and height texts of a screen into a cell size in twips, kept in the report
// extension, where it can be read or replaced. It also reads and sets one compatibility bit in the
// screen's flags.
enum { ADDIN_GRID_WIDTH = 9, ADDIN_GRID_HEIGHT = 10 };
enum { CELL_UNIT_INCHES = 0, CELL_UNIT_MM = 1 };
constexpr uint32_t SCREEN_COMPAT = 1u << 23;

double number_of(const char *text)
{
    double v = 0;
    if (text) {
        while (*text == ' ')
            ++text;
        // from_chars skips no blanks itself, hence the loop above. It stops at the unit, so
        // "2.5mm" gives 2.5, and text without a number leaves 0.
        std::from_chars(text, text + std::strlen(text), v);
    }
    return v;
}

bool ends_with(const char *text, const char *suffix)
{
    size_t n = text ? std::strlen(text) : 0, k = std::strlen(suffix);
    return n >= k && std::strcmp(text + n - k, suffix) == 0;
}

} // namespace

void sm_rw_cell_size_compute(SCREEN_REC *screen, RW_REPORT_EXT *ext)
{
    if (!screen || !ext)
        return;
    const char *w = addin_prop_get(&screen->h.extensions, ADDIN_GRID_WIDTH, nullptr);
    const char *h = addin_prop_get(&screen->h.extensions, ADDIN_GRID_HEIGHT, nullptr);
    double width = number_of(w), height = number_of(h);
    // The suffix of the width text sets the unit for both sizes.
    if (ends_with(w, "mm") || ends_with(w, "in")) {
        ext->cell_unit = ends_with(w, "mm") ? CELL_UNIT_MM : CELL_UNIT_INCHES;
        // An inch has 1440 twips and 25.4 mm: "5mm" gives 283.46, stored as 283, and "0.1in" gives
        // 144.
        double twips = ext->cell_unit == CELL_UNIT_MM ? 1440 / 25.4 : 1440;
        width *= twips;
        height *= twips;
    } else {
        /* pixels mean nothing without the GUI services' scale: a
           character terminal keeps the default character cell */
        width = 0;
        height = 0;
    }
    // Less than one twip would be cut to 0, so the default is used instead.
    ext->cell_width = width >= 1 ? static_cast<int32_t>(width) : RW_CELL_WIDTH_DEFAULT;
    ext->cell_height = height >= 1 ? static_cast<int32_t>(height) : RW_CELL_HEIGHT_DEFAULT;
}

int sm_rw_cell_size_get(SCREEN_REC *screen, int32_t *unit, int32_t *width, int32_t *height)
{
    RW_REPORT_EXT *ext = sm_rw_report_ext(screen);
    if (!ext)
        return 1;
    if (unit)
        *unit = ext->cell_unit;
    if (width)
        *width = ext->cell_width;
    if (height)
        *height = ext->cell_height;
    return 0;
}

void sm_rw_cell_size_set(SCREEN_REC *screen, int32_t unit, int32_t width, int32_t height)
{
    RW_REPORT_EXT *ext = sm_rw_report_ext(screen);
    // A size of zero or less changes nothing, not even the unit.
    if (!ext || width <= 0 || height <= 0)
        return;
    ext->cell_unit = unit;
    ext->cell_width = width;
    ext->cell_height = height;
}

int sm_rw_screen_compat(SCREEN_REC *screen)
{
    // Reading takes null as the current screen; setting ignores null.
    if (!screen)
        screen = model().current_screen;
    return screen && (screen->flags & SCREEN_COMPAT) ? 1 : 0;
}

void sm_rw_screen_compat_set(SCREEN_REC *screen, int on)
{
    if (!screen)
        return;
    if (on)
        screen->flags |= SCREEN_COMPAT;
    else
        screen->flags &= ~SCREEN_COMPAT;
}
