/*
 * icodecode.h - the icon file reader of the Windows layer, portable so
 * that the Linux build can fuzz it: the first image of an icon file,
 * checked whole, ready to become an icon.
 */
#ifndef KORV_MSWIN_ICODECODE_H
#define KORV_MSWIN_ICODECODE_H

#include <cstddef>
#include <cstdint>

/* The first image of an icon file: a packed bitmap whose header gives the
   colour and mask bitmaps' height together, and what its entry says. */
struct ICO_IMAGE {
    const uint8_t *data; /* inside the file's bytes */
    size_t size;
    int width, height;   /* of the icon: the bitmap's height halved */
    int planes, bits;
};

/* The file's first image; false for a file that is not an icon file
   (type 1), an image outside the file, or one too short for its colour
   bitmap and its mask. */
bool ico_first_image(const uint8_t *file, size_t size, ICO_IMAGE *image);

#endif
