/*
 * picdecode.h - the picture decoders of the Windows layer, portable so
 * that the Linux build can fuzz them: file bytes in, a packed
 * device-independent bitmap out (a 40-byte BITMAPINFOHEADER, its colour
 * table, the pixel rows), every size from a header checked first.
 */
#ifndef KORV_MSWIN_PICDECODE_H
#define KORV_MSWIN_PICDECODE_H

#include <cstddef>
#include <cstdint>
#include <vector>

/* The largest packed bitmap a decoder makes. */
constexpr size_t PIC_MAX_BYTES = size_t{256} << 20;

/* The colour-table entries of a packed bitmap's header: its colour count
   when not 0, else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0. */
uint32_t pic_dib_colors(const uint8_t *header);

/* Whether a packed bitmap of that many bytes is whole: a header of at
   least 40 bytes, a plain or bit-field bitmap of 1-32 bits per pixel, a
   colour table of at most 256 entries, and every row inside the block. */
bool pic_dib_check(const uint8_t *packed, size_t size);

/* A BMP file: its 14-byte file header must begin with "BM" and give a
   size that the file holds; the packed bitmap after it must be whole. */
bool pic_bmp_decode(const uint8_t *file, size_t size, std::vector<uint8_t> &packed);

/* A GIF87a or GIF89a file: its first image. */
bool pic_gif_decode(const uint8_t *file, size_t size, std::vector<uint8_t> &packed);

#endif
