/*
 * xpm.cpp - XPM lines of the picture readers, and the colour planes they
 * fill from a file's colour table.
 */
#include "xpmlines.h"

#include <cstdio>
#include <cstring>

#include "rwalloc.h"

namespace {
// Builds the null-terminated array of XPM lines step by step: sm_rw_xpm_new makes the array and
// its header, xpm_colours_write and xpm_rows_new fill the colour and row lines, and xpm_pixel then
// overwrites single keys. All of them take the key width from xpm_chars_per_pixel, so each call
// for one picture must get the same colour count.
enum { KEY_FIRST = 32, KEYS_PER_CHAR = 64, TWO_CHAR_COLOURS = 64 };
}

int xpm_chars_per_pixel(int colours) { return colours < TWO_CHAR_COLOURS ? 1 : 2; }

// Writes no terminator. With two characters the low part comes first: colour 70 gives 70 % 64 = 6
// and 70 / 64 = 1, so "&!".
void xpm_key(int colour, int chars, char *out)
{
    out[0] = static_cast<char>(colour % KEYS_PER_CHAR + KEY_FIRST);
    if (chars == 2)
        out[1] = static_cast<char>(colour / KEYS_PER_CHAR + KEY_FIRST);
}

char **sm_rw_xpm_new(int width, int height, int colours)
{
    if (width <= 0 || height <= 0 || colours <= 0 || colours > XPM_COLOURS_MAX)
        return nullptr;
    size_t count = 1 + static_cast<size_t>(colours) + static_cast<size_t>(height) + 1;
    auto **lines = static_cast<char **>(sm_rw_alloc(count * sizeof(char *)));
    if (!lines)
        return nullptr;
    char head[64];
    std::snprintf(head, sizeof head, "%d %d %d %d", width, height, colours, xpm_chars_per_pixel(colours));
    lines[0] = sm_rw_strdup(head);
    if (!lines[0]) {
        sm_rw_xpm_free(lines);
        return nullptr;
    }
    return lines;
}

void sm_rw_xpm_free(char **lines)
{
    if (!lines)
        return;
    // The walk ends at the first null, so lines must be filled in order; freeing a half-built
    // array relies on its unfilled slots being null.
    for (char **l = lines; *l; ++l)
        sm_rw_free(*l);
    sm_rw_free(lines);
}

int xpm_colours_write(char **lines, const ColourPlanes &p, int colours)
{
    int chars = xpm_chars_per_pixel(colours);
    for (int i = 0; i < colours; ++i) {
        char text[32] = {};
        xpm_key(i, chars, text);
        std::snprintf(text + chars, sizeof text - static_cast<size_t>(chars), " c #%.2x%.2x%.2x", p.red[i], p.green[i],
                      p.blue[i]);
        // A failed copy leaves null in its slot, which is where sm_rw_xpm_free then stops.
        if (!(lines[1 + i] = sm_rw_strdup(text)))
            return -1;
    }
    return 0;
}

int xpm_rows_new(char **lines, int colours, int width, int height)
{
    size_t n = static_cast<size_t>(width) * static_cast<size_t>(xpm_chars_per_pixel(colours));
    for (int row = 0; row < height; ++row) {
        auto *text = static_cast<char *>(sm_rw_alloc(n + 1));
        if (!text)
            return -1;
        // Blank is also the key of colour 0, in one character or two, so pixels not set later show
        // colour 0.
        std::memset(text, ' ', n);
        lines[1 + colours + row] = text;
    }
    return 0;
}

void xpm_pixel(char *row, int colours, int x, int colour)
{
    int chars = xpm_chars_per_pixel(colours);
    // An index past the table falls back to colour 0; x is not checked against the row.
    xpm_key(colour < colours ? colour : 0, chars, row + static_cast<size_t>(x) * static_cast<size_t>(chars));
}

bool colour_table_read(FILE *f, ColourPlanes *p, int count, int entry_size, bool rgb)
{
    // entry_size may be at most 4, the size of e, and count at most XPM_COLOURS_MAX.
    for (int i = 0; i < count; ++i) {
        unsigned char e[4] = {};
        if (std::fread(e, 1, static_cast<size_t>(entry_size), f) != static_cast<size_t>(entry_size))
            return false;
        p->red[i] = rgb ? e[0] : e[2];
        p->green[i] = e[1];
        p->blue[i] = rgb ? e[2] : e[0];
    }
    return true;
}
