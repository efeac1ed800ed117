/*
 * ostiff.h - the pages of a multi-page TIFF file, each written as a TIFF
 * file of its own through the platform's imaging component (Windows; on
 * Linux splitTif copies the pages with libtiff).
 */
#ifndef KORV_FOUNDATION_OSTIFF_H
#define KORV_FOUNDATION_OSTIFF_H

struct OS_TIFF;

/* The file opened for its pages; null when it is not a TIFF file that
   can be read. */
OS_TIFF *os_tiff_open(const char *path);
/* How many pages it holds. */
int os_tiff_page_count(const OS_TIFF *tiff);
/* The page (from 0) written as a one-page TIFF file at path: its pixels,
   size, pixel format, palette and resolution, compressed as the page
   was where the encoder offers that compression, and its text tags and
   page number where the encoder keeps tags. 0; -2 when the file cannot
   be made; -1 when the page cannot be copied (the partial file is
   removed). */
int os_tiff_page_write(OS_TIFF *tiff, int page, const char *path);
void os_tiff_close(OS_TIFF *tiff);

#endif
