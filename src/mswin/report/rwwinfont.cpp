/*
 * rwwinfont.cpp - the fonts of the Windows report drivers: one cache for
 * the process, each font made in the character set of the system's code
 * page when the face has it.
 */
#include <cstring>
#include <new>

#include "rwpaper.h"
#include "rwwin.h"

namespace {

// An entry is both key and value: the request is compared with the stored LOGFONTA. The list is
// kept in order of creation.
struct CachedFont {
    LOGFONTA font;
    HFONT handle;
    CachedFont *next;
};
CachedFont *g_fonts = nullptr;

// A style takes two bits and is on only at value 1. Style 5 is therefore bold and italic, while a
// field of 2 or 3 counts as off.
bool style_on(int32_t style, int shift) { return ((style >> shift) & 3) == 1; }

int CALLBACK find_charset(const LOGFONTA *font, const TEXTMETRICA *, DWORD, LPARAM wanted)
{
    auto *w = reinterpret_cast<BYTE *>(wanted);
    // The wanted set is in byte 0 and the answer goes into byte 1; returning 0 ends the
    // enumeration at the first match.
    if (font->lfCharSet == w[0]) {
        w[1] = 1;
        return 0;
    }
    return 1;
}

/* The character set a new font of the face takes. */
BYTE charset_of(const char *face)
{
    const CachedFont *last = nullptr;
    for (const CachedFont *c = g_fonts; c; c = c->next)
        if (face && std::strcmp(c->font.lfFaceName, face) == 0)
            last = c;
    // A set already found for the face is reused, which saves enumerating again for each new size
    // or style.
    if (last && last->font.lfCharSet != DEFAULT_CHARSET)
        return last->font.lfCharSet;
    BYTE wanted[2] = {sm_rw_win_charset(GetACP()), 0};
    LOGFONTA query{};
    // DEFAULT_CHARSET makes the enumeration cover the face in all its character sets, so the
    // callback can look for the wanted one.
    query.lfCharSet = DEFAULT_CHARSET;
    if (face)
        std::strncpy(query.lfFaceName, face, LF_FACESIZE - 1);
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &query, find_charset, reinterpret_cast<LPARAM>(wanted), 0);
    ReleaseDC(nullptr, screen);
    return wanted[1] ? wanted[0] : static_cast<BYTE>(DEFAULT_CHARSET);
}

} // namespace

HFONT sm_rw_win_font_get(const RW_WIN_STATE *s, int32_t size, int32_t style, const char *face)
{
    // A negative height asks for the character height without internal leading. 240 twips at 600
    // units per inch round to -100; without a state the scale is 1 and the height is -240.
    LONG height = -static_cast<LONG>(size * (s ? s->y_scale : 1.0f) + 0.5f);
    LONG weight = style_on(style, 0) ? FW_BOLD : FW_DONTCARE;
    BYTE italic = style_on(style, 2) ? 1 : 0, underline = style_on(style, 4) ? 1 : 0;
    if (face && !*face)
        face = nullptr;
    CachedFont *last = nullptr;
    for (CachedFont *c = g_fonts; c; c = c->next) {
        last = c;
        // Without a face, a cached font of any face fits if size and style agree.
        if ((!face || std::strcmp(c->font.lfFaceName, face) == 0) && c->font.lfHeight == height &&
            c->font.lfWeight == weight && c->font.lfItalic == italic && c->font.lfUnderline == underline)
            return c->handle;
    }
    auto *c = new (std::nothrow) CachedFont{};
    if (!c)
        return nullptr;
    c->font.lfHeight = height;
    c->font.lfWeight = weight;
    c->font.lfItalic = italic;
    c->font.lfUnderline = underline;
    c->font.lfCharSet = charset_of(face);
    c->font.lfQuality = PROOF_QUALITY;
    if (face)
        std::strncpy(c->font.lfFaceName, face, LF_FACESIZE - 1);
    c->handle = CreateFontIndirectA(&c->font);
    // A failed font is not linked in, so each handle in the cache is valid.
    if (!c->handle) {
        delete c;
        return nullptr;
    }
    (last ? last->next : g_fonts) = c;
    return c->handle;
}

void sm_rw_win_fonts_free()
{
    while (CachedFont *c = g_fonts) {
        g_fonts = c->next;
        DeleteObject(c->handle);
        delete c;
    }
}
