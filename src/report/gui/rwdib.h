/*
 * rwdib.h - pictures held by the window system as packed
 * device-independent bitmaps: their pixels read whatever the depth, as
 * grey PostScript data, as a BMP file, as plain rows, and built from rows.
 */
#ifndef KORV_REPORT_RWDIB_H
#define KORV_REPORT_RWDIB_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "korv/report/guicells.h"
#include "korv/report/rwtypes.h"


/* Fills the description from the bitmap's header: 0, or 1 for a bitmap
 * too short for its header. */
int sm_rw_dib_describe(RW_DIB dib, RW_PICTURE *picture);
/* Row y (0 the top) unpadded, into out (row bytes of the description);
 * zeros where the bitmap has no such bytes or is run-length compressed. */
void sm_rw_dib_row(RW_DIB dib, const RW_PICTURE &picture, int32_t y, unsigned char *out);
/* Colour i as red, green, blue; black past the bitmap's own table. */
void sm_rw_dib_colour(RW_DIB dib, const RW_PICTURE &picture, int32_t i, unsigned char rgb[3]);
/* Every pixel as "%02x" grey, a newline before every 32nd value. */
int sm_rw_dib_grey(RW_DIB dib, const RW_PICTURE &picture, FILE *out);
/* The colour table as red, green, blue, 0 and the rows top first,
 * unpadded: 0, or 1 when a write fell short. */
int sm_rw_dib_write(RW_DIB dib, const RW_PICTURE &picture, FILE *out);
/* A BMP file of the bitmap: 0, 1 when it cannot be written. */
int sm_rw_dib_bmp_file(RW_DIB dib, const RW_PICTURE &picture, const char *name);
/* Plain colour table and rows, owned by the description (sm_rw_alloc). */
int sm_rw_dib_unpack(RW_DIB dib, RW_PICTURE *picture);
/* A packed bitmap made of a colour table (red, green, blue, 0) and rows
 * top first, as a stream holds them. */
std::vector<unsigned char> sm_rw_dib_build(const RW_PICTURE &picture, const unsigned char *colours,
                                           const unsigned char *rows);

#endif
