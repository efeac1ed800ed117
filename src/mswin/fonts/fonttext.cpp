/*
 * fonttext.cpp - font texts: a face name followed by
 * optional parts behind dashes, read from the right (a size in points,
 * "bold", "italic", "underline"); the stock font names; the application
 * font's text.
 */
#include "mwfonts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ini.h"

namespace {

// Turns font texts such as "Face-12-bold" into a face with attributes, into a LOGFONTA, and back
// into text. Splitting takes known parts off the right end until it meets one it does not know;
// parsing builds on that and then asks GDI whether the face is installed. The application font's
// text is checked against the stock names first and goes through the settings' font table only
// when it is none of them. Sizes pass between these functions in tenths of a point, so 12.5 points
// is 125.
enum { SPEC_MAX = 255, FACE_MAX = LF_FACESIZE - 1, PROOF_QUALITY_2 = 2 };

struct StockRow {
    const char *name;
    int object;
};
const StockRow STOCK_FONTS[] = {
    {"DEFAULT_GUI_FONT", DEFAULT_GUI_FONT}, {"ANSI_FIXED_FONT", ANSI_FIXED_FONT},
    {"ANSI_VAR_FONT", ANSI_VAR_FONT},       {"OEM_FIXED_FONT", OEM_FIXED_FONT},
    {"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT}, {"SYSTEM_FONT", SYSTEM_FONT},
};

const char *const FONT_TABLE_SECTION = "Korvimund FontTable";

/* A size after a dash: digits, an optional fraction, trailing blanks. */
bool read_size(const char *p, int *tenths)
{
    char *end = nullptr;
    std::string digits;
    while ((*p >= '0' && *p <= '9') || *p == '.')
        digits += *p++;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p || digits.empty() || digits.find('.') != digits.rfind('.'))
        return false;
    // Adding a half before the cast rounds to the nearest tenth: "9.75" becomes 97.5, then 98.
    float points = std::strtof(digits.c_str(), &end);
    if (!end || *end)
        return false;
    *tenths = static_cast<int>(points * 10.0f + 0.5f);
    return true;
}

struct FaceSearch {
    const char *face;
    int found;
    BYTE first_set;
    BYTE ansi_set;
    int has_ansi;
};

int CALLBACK face_font(const LOGFONTA *font, const TEXTMETRICA *, DWORD, LPARAM data)
{
    auto *s = reinterpret_cast<FaceSearch *>(data);
    if (!s->found)
        s->first_set = font->lfCharSet;
    ++s->found;
    if (font->lfCharSet == s->ansi_set)
        s->has_ansi = 1;
    // A non-zero answer keeps the enumeration going, so a later font can still set has_ansi.
    return 1;
}

} // namespace

extern "C" {

// Size and style are written only when their part is present, so the caller sets defaults first.
// The face is a copy to be released with free. When a kind of part occurs twice, the left one is
// read last and wins: "Face-10-12" gives size 100.
int sm_mw_font_spec_split(const char *spec, char **face, int *size, int *bold, int *italic, int *underline)
{
    if (face)
        *face = nullptr;
    if (!spec)
        return 0;
    std::string text(spec, strnlen(spec, SPEC_MAX));
    for (;;) {
        size_t dash = text.rfind('-');
        if (dash == std::string::npos)
            break;
        // A dash at the end stops the reading and is itself dropped, so "Face-12-" gives the face
        // "Face-12" and no size.
        if (dash + 1 == text.size()) {
            text.erase(dash);
            break;
        }
        const char *part = text.c_str() + dash + 1;
        if (*part >= '0' && *part <= '9') {
            int tenths;
            // Text that starts with a digit but is no size stays in the face, as in "Face-7seg".
            if (!read_size(part, &tenths))
                break;
            if (size)
                *size = tenths;
        } else if (std::strcmp(part, "bold") == 0) {
            if (bold)
                *bold = 1;
        } else if (std::strcmp(part, "italic") == 0) {
            if (italic)
                *italic = 1;
        } else if (std::strcmp(part, "underline") == 0) {
            if (underline)
                *underline = 1;
        } else
            break;
        text.erase(dash);
    }
    if (face) {
        *face = _strdup(text.c_str());
        if (!*face)
            return -1;
    }
    return 0;
}

int sm_mw_font_spec_parse(LOGFONTA *font, const char *spec)
{
    if (!font || !spec || !*spec)
        return 0;
    char *face = nullptr;
    int size = 0, bold = 0, italic = 0, underline = 0;
    if (sm_mw_font_spec_split(spec, &face, &size, &bold, &italic, &underline) != 0 || !face)
        return 0;
    // The font cache compares descriptions byte by byte, so the bytes behind the face name must be
    // zero for equal fonts to match.
    std::memset(font, 0, sizeof *font);
    std::snprintf(font->lfFaceName, sizeof font->lfFaceName, "%.*s", FACE_MAX, face);
    std::free(face);

    CHARSETINFO info{};
    // With TCI_SRCCODEPAGE the pointer argument carries the code page number itself, hence the
    // casts.
    BYTE ansi = TranslateCharsetInfo(reinterpret_cast<DWORD *>(static_cast<uintptr_t>(GetACP())), &info, TCI_SRCCODEPAGE)
                    ? static_cast<BYTE>(info.ciCharset)
                    : ANSI_CHARSET;
    FaceSearch search{font->lfFaceName, 0, 0, ansi, 0};
    HDC dc = GetDC(nullptr);
    EnumFontsA(dc, font->lfFaceName, face_font, reinterpret_cast<LPARAM>(&search));
    const int logpixels = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    if (!search.found)
        return 0;
    // ANSI_CHARSET is 0, so a first set of 0 gives way to the code page's own set when the face
    // offers it.
    font->lfCharSet = search.first_set != 0 ? search.first_set : search.has_ansi ? ansi : 0;
    font->lfQuality = PROOF_QUALITY_2;
    font->lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font->lfItalic = italic ? 1 : 0;
    font->lfUnderline = underline ? 1 : 0;
    // A negative height asks for the character height without internal leading: size 120 at 96
    // pixels per inch gives 96 * 12 / -72 = -16. Without a size the height stays 0, GDI's default.
    if (size > 0)
        font->lfHeight = logpixels * (size / 10) / -72;
    return 1;
}

// Size 120 is written as "-12" and 125 as "-12.5"; a style is added only when its flag is exactly
// 1. The caller releases the result with free.
char *sm_mw_font_spec_format(const char *face, int size, int bold, int italic, int underline)
{
    std::string text = face ? face : "";
    char part[32];
    if (size > 0) {
        if (size % 10 == 0)
            std::snprintf(part, sizeof part, "-%d", size / 10);
        else
            std::snprintf(part, sizeof part, "-%d.%d", size / 10, size % 10);
        text += part;
    }
    if (bold == 1)
        text += "-bold";
    if (italic == 1)
        text += "-italic";
    if (underline == 1)
        text += "-underline";
    return _strdup(text.c_str());
}

int sm_mw_stock_font_find(const char *name, int *stock)
{
    if (!name)
        return 0;
    for (const StockRow &r : STOCK_FONTS)
        if (_stricmp(name, r.name) == 0) {
            if (stock)
                *stock = r.object;
            return 1;
        }
    return 0;
}

const char *sm_mw_app_font_spec(void)
{
    const char *name = sm_mw_ini_get(MW_SEC_FONTS, "ApplicationFont", "");
    if (!*name)
        name = sm_mw_ini_get(MW_SEC_FONTS, "SystemFont", "SYSTEM_FONT");
    if (sm_mw_stock_font_find(name, nullptr))
        return name;
    std::string key = name;
    return sm_mw_ini_get(FONT_TABLE_SECTION, key.c_str(), key.c_str());
}

} // extern "C"

std::string mw_font_name_translate(const char *name)
{
    /* The font-name table: the value of the name, else the name itself. */
    std::string key = name ? name : "";
    return sm_mw_ini_get(FONT_TABLE_SECTION, key.c_str(), key.c_str());
}
