/*
 * osimage.h - pictures written through the platform's image encoder:
 * libjpeg on Linux, the imaging component on Windows.
 */
#ifndef KORV_FOUNDATION_OSIMAGE_H
#define KORV_FOUNDATION_OSIMAGE_H

#include <cstdint>
#include <cstdio>

/* Rows of 8-bit red, green and blue, top row first, width * 3 bytes each,
   written to the open file as a JPEG of that quality (1-100). 0, or -1
   when the picture is empty or the encoder fails. */
int os_jpeg_write(std::FILE *file, int32_t width, int32_t height, const unsigned char *rgb, int quality);

#endif
