/*
 * axtext.cpp - property texts of ActiveX widgets: "[(type)]name=value",
 * and the colour forms r/g/b, &Hhex, #rrggbb and a system colour's value
 * with its name. Colours travel inside the engine as decimal texts of a
 * COLORREF-style value (red in the low byte).
 */
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/integration/axprops.h"

namespace {
// Translates between stored property texts and their parts. Parsing splits a text into kind, name
// and value, and formatting joins them again. Colour values pass through sm_ax_color_parse on the
// way in and sm_ax_color_format on the way out, so callers in between see one decimal form.
// Results lie in a static or scratch buffer that the caller does not own.
enum { TEXT_MAX = 256, SYSTEM_COLOR = 0x80, SYSTEM_NAMES = 25 };

// Indexed by kind, so the order must match the AX_ constants. The loop in the parser starts at
// AX_INT because the first entry is null.
const char *const PREFIXES[] = {nullptr, "(int)", "(bool)", "(color)", "(date)"};

// Indexed by the number of the system colour. The leading blank separates the name from the hex
// number it is printed after.
const char *const SYSTEM_COLOR_NAMES[SYSTEM_NAMES] = {
    " Scrollbar",   " Background",    " ActiveCaption", " InactiveCaption", " Menu",
    " Window",      " WindowFrame",   " MenuText",      " WindowText",      " CaptionText",
    " ActiveBorder", " InactiveBorder", " AppWorkspace", " Highlight",       " HighlightText",
    " BtnFace",     " BtnShadow",     " GrayText",      " BtnText",         " InactiveCaptionText",
    " BtnHighlight", " 3DDkShadow",   " 3DLight",       " InfoText",        " infoBk"};

const char *white_skip(const char *p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

char *white_skip(char *p) { return const_cast<char *>(white_skip(static_cast<const char *>(p))); }

uint32_t read_number(const char *p, int base) { return static_cast<uint32_t>(parse_integer(&p, base)); }
} // namespace

// The text "(int) Size = 5" gives AX_INT, "Size" and "5". Without an equals sign the rest is all
// name and the value is null, which differs from the empty value of "Size=". The name points into
// a static copy that the next call overwrites.
int sm_ax_prop_text_parse(const char *text, char **name, char **value)
{
    static char copy[TEXT_MAX];
    std::snprintf(copy, sizeof copy, "%s", text ? text : "");
    char *p = white_skip(copy);
    int kind = AX_TEXT;
    if (*p == '(')
        for (int k = AX_INT; k <= AX_DATE; ++k) {
            // Prefixes are matched with case and without inner blanks; anything else in brackets
            // stays part of the name, with kind AX_TEXT.
            size_t n = std::strlen(PREFIXES[k]);
            if (std::strncmp(p, PREFIXES[k], n) == 0) {
                kind = k;
                p = white_skip(p + n);
                break;
            }
        }
    *name = p;
    char *equals = std::strchr(p, '=');
    char *end = equals ? equals : p + std::strlen(p);
    while (end > p && end[-1] == ' ')
        --end;
    *end = '\0';
    if (!equals) {
        *value = nullptr;
        return kind;
    }
    *value = white_skip(equals + 1);
    if (kind == AX_COLOR)
        *value = sm_ax_color_parse(*value);
    return kind;
}

// A null value drops the equals sign too, so that the parser reads back "no value". An empty
// colour ends the same way, since sm_ax_color_format returns null for it.
char *sm_ax_prop_text_format(int kind, const char *name, const char *value)
{
    if (!name)
        return nullptr;
    const char *prefix = kind > AX_TEXT && kind <= AX_DATE ? PREFIXES[kind] : "";
    if (kind == AX_COLOR && value)
        value = sm_ax_color_format(value);
    char *out = scratch_buffer();
    if (value)
        std::snprintf(out, SCRATCH_SIZE, "%s%s=%s", prefix, name, value);
    else
        std::snprintf(out, SCRATCH_SIZE, "%s%s", prefix, name);
    return out;
}

char *sm_ax_color_parse(const char *text)
{
    const char *p = white_skip(text ? text : "");
    uint32_t v;
    if (*p == '#') {
        uint32_t rgb = read_number(p + 1, 16);
        // Red and blue change places: #FF8000 is read as 0xFF8000 and becomes 0x0080FF, decimal
        // 33023.
        v = ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
    } else if (p[0] == '&' && (p[1] == 'H' || p[1] == 'h')) {
        v = read_number(p + 2, 16);
    } else if (std::strchr(p, '/')) {
        uint32_t part[3] = {0, 0, 0};
        const char *q = p;
        for (int i = 0; i < 3; ++i) {
            // Each part keeps only its low byte, so 256 counts as 0.
            part[i] = static_cast<uint32_t>(parse_integer(&q, 10)) & 0xFFu;
            if (i < 2 && *q == '/')
                ++q;
        }
        v = part[0] | part[1] << 8 | part[2] << 16;
    } else {
        // A plain decimal number is already in the engine's own form, red in the low byte.
        v = read_number(p, 10);
    }
    char *out = scratch_buffer();
    std::snprintf(out, SCRATCH_SIZE, "%lu", static_cast<unsigned long>(v));
    return out;
}

char *sm_ax_color_format(const char *text)
{
    if (!text || !*text)
        return nullptr;
    uint32_t v = read_number(text, 10);
    char *out = scratch_buffer();
    uint32_t high = v >> 24;
    // With the top byte zero the value is a plain colour: 33023 gives 255/128/0.
    if (high == 0) {
        std::snprintf(out, SCRATCH_SIZE, "%d/%d/%d", static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                      static_cast<int>((v >> 16) & 0xFF));
        return out;
    }
    // Dropping the top bit leaves the index: 0x80000005 gives 5 and the text "&H80000005 Window".
    // An index past the table, or another top byte, prints the number alone.
    uint32_t index = v & 0x7FFFFFFFu;
    std::snprintf(out, SCRATCH_SIZE, "&H%.8lx%s", static_cast<unsigned long>(v),
                  high == SYSTEM_COLOR && index < SYSTEM_NAMES ? SYSTEM_COLOR_NAMES[index] : "");
    return out;
}
