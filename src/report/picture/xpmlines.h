/*
 * xpmlines.h - what the two picture readers share: colour planes and the
 * writing of XPM lines.
 */
#ifndef KORV_REPORT_XPMLINES_H
#define KORV_REPORT_XPMLINES_H

#include <cstdint>
#include <cstdio>

#include "rwpicture.h"

/* Larger pictures are refused rather than allocated from a file's word. */
enum { XPM_COLOURS_MAX = 256, PICTURE_SIDE_MAX = 32767, PICTURE_PIXELS_MAX = 1 << 24 };

inline bool picture_size_ok(long long width, long long height)
{
    return width > 0 && height > 0 && width <= PICTURE_SIDE_MAX && height <= PICTURE_SIDE_MAX &&
           width * height <= PICTURE_PIXELS_MAX;
}

struct ColourPlanes {
    uint8_t red[XPM_COLOURS_MAX];
    uint8_t green[XPM_COLOURS_MAX];
    uint8_t blue[XPM_COLOURS_MAX];
};

int xpm_chars_per_pixel(int colours);
/* The colour lines; -1 when memory runs out. */
int xpm_colours_write(char **lines, const ColourPlanes &planes, int colours);
/* Every row, blank, into the lines: 0, or -1 when memory runs out. */
int xpm_rows_new(char **lines, int colours, int width, int height);
inline char *xpm_row(char **lines, int colours, int row) { return lines[1 + colours + row]; }
void xpm_pixel(char *row, int colours, int x, int colour);
/* count entries of entry_size bytes: red, green, blue (rgb) or blue,
 * green, red; extra bytes skipped. False on a short read. */
bool colour_table_read(FILE *f, ColourPlanes *planes, int count, int entry_size, bool rgb);

#endif
