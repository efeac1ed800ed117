/*
 * rwpaper.cpp - the paper table and the page size and orientation in a
 * printer's settings block, and character sets by code page.
 */
#include "rwpaper.h"

#include <cstdio>
#include <cstdlib>

#include "rwgeom.h"

// The codes are the values Windows uses in dmPaperSize. Each name is also parsed for its size, so
// it must begin with one. Row order matters where sizes repeat: Letter, Letter Small and Note are
// all 8.5 x 11in, and a search by size yields 1 because Letter stands first.
const MW_PAPER k_mw_papers[] = {
    {"8.5 x 11in (Letter)", 1},
    {"8.5 x 11in (Letter Small)", 2},
    {"11 x 17in (Tabloid)", 3},
    {"17 x 11in (Ledger)", 4},
    {"8.5 x 14in (Legal)", 5},
    {"5.5 x 8.5in (Statement)", 6},
    {"7.25 x 10.5in (Executive)", 7},
    {"297 x 420mm (A3)", 8},
    {"210 x 297mm (A4)", 9},
    {"210 x 297mm (Small A4)", 10},
    {"148 x 210mm (A5)", 11},
    {"250 x 354mm (B4)", 12},
    {"182 x 257mm (B5)", 13},
    {"8.5 x 13in (Folio)", 14},
    {"215 x 275mm (Quarto)", 15},
    {"10 x 14in", 16},
    {"11 x 17in", 17},
    {"17 x 22in (C Sheet)", 24},
    {"22 x 34in (D Sheet)", 25},
    {"34 x 44in (E Sheet)", 26},
    {"8.5 x 11in (Note)", 18},
    {"3.875 x 8.875in (Envelope #9)", 19},
    {"4.125 x 9.5in (Envelope #10)", 20},
    {"4.5 x 10.375in (Envelope #11)", 21},
    {"4.75 x 11in (Envelope #12)", 22},
    {"5 x 11.5in (Envelope #14)", 23},
    {"110 x 220mm (Envelope DL)", 27},
    {"162 x 229mm (Envelope C5)", 28},
    {"324 x 458mm (Envelope C3)", 29},
    {"229 x 324mm (Envelope C4)", 30},
    {"114 x 162mm (Envelope C6)", 31},
    {"114 x 229mm (Envelope C65)", 32},
    {"250 x 353mm (Envelope B4)", 33},
    {"176 x 250mm (Envelope B5)", 34},
    {"176 x 125mm (Envelope B6)", 35},
    {"110 x 230mm (Env. Italy)", 36},
    {"3.875 x 7.5in (Env. Monarch)", 37},
    {"3.625 x 6.5in (Env. Personal)", 38},
    {"14.875 x 11in (US Std Fanfold)", 39},
    {"8.5 x 12in (German Std FF)", 40},
    {"8.5 x 13in (German Legal Std FF)", 41},
};
const size_t k_mw_paper_count = sizeof k_mw_papers / sizeof k_mw_papers[0];

namespace {

// Five twips are 1/288 inch, room for rounding between millimetres and twips. The settings block
// measures paper in tenths of a millimetre, 254 to the inch.
enum { NEAR_TWIPS = 5, TENTH_MM_PER_INCH = 254 };

/* A paper name's size in twips, portrait as written. */
bool paper_twips(const char *name, int32_t *width, int32_t *height)
{
    RW_GEOMETRY g{};
    sm_rw_geometry_unset(&g);
    // On a name that does not parse, width and height stay untouched and the search skips the row.
    if (sm_rw_geometry_parse(&g, 0, name, nullptr, nullptr, nullptr, nullptr) != 0)
        return false;
    sm_rw_geometry_to_twips(&g, 1, 1);
    *width = g.width;
    *height = g.height;
    return true;
}

bool set_short(short &field, long value)
{
    // The comparison uses the narrowed value, the one actually stored, so setting the same value
    // again reports no change.
    auto v = static_cast<short>(value);
    if (field == v)
        return false;
    field = v;
    return true;
}

} // namespace

// Finds the first paper whose width and height errors add up to less than 5 twips, or 0 for none.
// Letter is 12240 x 15840: 12242 x 15838 is off by 4 and gives 1, while 12243 x 15838 is off by 5
// and gives 0. Sides are not swapped, so a Letter size given as 15840 x 12240 is not found.
int sm_rw_paper_code(int32_t width, int32_t height)
{
    for (size_t i = 0; i < k_mw_paper_count; ++i) {
        int32_t w = 0, h = 0;
        if (paper_twips(k_mw_papers[i].name, &w, &h) &&
            std::labs(static_cast<long>(w) - width) + std::labs(static_cast<long>(h) - height) < NEAR_TWIPS)
            return k_mw_papers[i].code;
    }
    return 0;
}

// Returns true when a stored value changed; a change to the dmFields bits alone is not reported.
bool sm_rw_paper_set(DEVMODEA *mode, int32_t width, int32_t height)
{
    if (!mode)
        return false;
    bool changed = false;
    if (int code = sm_rw_paper_code(width, height)) {
        changed = set_short(mode->dmPaperSize, code);
        // Length and width override the paper code when their bits are set, so leftover bits from
        // a custom size must be cleared.
        mode->dmFields = (mode->dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        return changed;
    }
    // With no known paper the code is zeroed and its bit cleared, leaving the explicit size in
    // force.
    changed = set_short(mode->dmPaperSize, 0);
    mode->dmFields = (mode->dmFields & ~DM_PAPERSIZE) | DM_PAPERLENGTH | DM_PAPERWIDTH;
    // Multiplying before dividing keeps the fraction: 10800 x 14400 twips become 1905 x 2540
    // tenths of a millimetre. The |= evaluates both calls, so the length is written even when the
    // width already changed.
    changed |= set_short(mode->dmPaperWidth, static_cast<long>(width) * TENTH_MM_PER_INCH / RW_TWIPS_PER_INCH);
    changed |= set_short(mode->dmPaperLength, static_cast<long>(height) * TENTH_MM_PER_INCH / RW_TWIPS_PER_INCH);
    return changed;
}

// The reverse of applying a geometry: reads the paper name and orientation back from the settings
// block. Either output may be null, and a null block leaves both as they were.
void sm_rw_paper_sync(const DEVMODEA *mode, char *name, size_t size, int32_t *orientation)
{
    if (!mode)
        return;
    if (name && size) {
        const char *known = nullptr;
        for (size_t i = 0; i < k_mw_paper_count && !known; ++i)
            if (k_mw_papers[i].code == mode->dmPaperSize)
                known = k_mw_papers[i].name;
        // A code absent from the table, such as the 0 stored for a custom size, is described by
        // its measurements: 1905 and 2540 give "190.5 x 254.0 mm (Printer)".
        if (known)
            std::snprintf(name, size, "%s", known);
        else
            std::snprintf(name, size, "%.1f x %.1f mm (Printer)", mode->dmPaperWidth / 10.0,
                          mode->dmPaperLength / 10.0);
    }
    // Anything other than landscape reads back as 0, portrait.
    if (orientation)
        *orientation = mode->dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0;
}

bool sm_rw_win_devmode_apply(DEVMODEA *mode, const RW_GEOMETRY *geometry)
{
    if (!mode || !geometry)
        return false;
    bool changed = false;
    // A size that is not positive on both sides, or an orientation other than 0 and 1, counts as
    // unspecified and leaves the printer's own setting alone.
    if (geometry->width > 0 && geometry->height > 0)
        changed = sm_rw_paper_set(mode, geometry->width, geometry->height);
    if (geometry->orientation == 0 || geometry->orientation == 1) {
        short want = geometry->orientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        if (mode->dmOrientation != want) {
            mode->dmOrientation = want;
            mode->dmFields |= DM_ORIENTATION;
            changed = true;
        }
    }
    return changed;
}

BYTE sm_rw_win_charset(UINT code_page)
{
    static const struct {
        UINT page;
        BYTE charset;
    } k_sets[] = {
        {932, SHIFTJIS_CHARSET},    {936, GB2312_CHARSET},  {949, HANGEUL_CHARSET},  {950, CHINESEBIG5_CHARSET},
        {1250, EASTEUROPE_CHARSET}, {1251, RUSSIAN_CHARSET}, {1252, ANSI_CHARSET},    {1253, GREEK_CHARSET},
        {1254, TURKISH_CHARSET},    {1255, HEBREW_CHARSET},  {1256, ARABIC_CHARSET},  {1257, BALTIC_CHARSET},
    };
    // A code page without a row falls through to DEFAULT_CHARSET, which leaves the choice to the
    // system's locale: 1251 gives RUSSIAN_CHARSET, 437 the default.
    for (const auto &row : k_sets)
        if (row.page == code_page)
            return row.charset;
    return DEFAULT_CHARSET;
}
