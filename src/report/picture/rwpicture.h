/*
 * rwpicture.h - the report writer's own picture readers: GIF and Windows
 * BMP files turned into XPM lines.
 */
#ifndef KORV_REPORT_RWPICTURE_H
#define KORV_REPORT_RWPICTURE_H

#include <cstdio>

#include "korv/report/rwtypes.h"

/* XPM lines: "w h colours chars", one line per colour ("<key> c #rrggbb"),
 * one line per row of keys; null-terminated. */
char **sm_rw_xpm_new(int width, int height, int colours);
void sm_rw_xpm_free(char **lines);

/* Null on any failure (no message). */
char **sm_rw_gif_read(const char *file_name);
char **sm_rw_bmp_read(const char *file_name);

/* The picture readers in the order they are tried; the table ends at the
 * first row without a reader. */
typedef char **(*RW_PICTURE_READER)(const char *file_name);
struct RW_PICTURE_READER_ROW {
    RW_PICTURE_READER reader;
    const char *extension;
};
enum { RW_PICTURE_READERS = 24 };
RW_PICTURE_READER_ROW *sm_rw_picture_readers();
/* 0, or -1 when the table is full. */
int sm_rw_picture_reader_add(RW_PICTURE_READER reader, const char *extension);
/* XPM lines of a picture named as a library member or a file, or null. */
char **sm_rw_picture_file_read(const char *name);

/* XPM lines into a 24-bit picture: 0, -1 out of memory, -14 bad lines. */
int sm_rw_xpm_decode(char **lines, RW_PICTURE *picture);
/* "#" and 3n hexadecimal digits into red, green and blue: 0, -14 without
 * "#", -2 when the digits do not divide into three. */
int sm_rw_xpm_colour(const char *text, unsigned char rgb[3]);

/* Picture payloads of report items, cached per report screen. */
struct SCREEN_REC;
RW_ITEM_PICTURE *sm_rw_picture_load(const char *name, SCREEN_REC *report_screen);
const char *sm_rw_picture_file_of(const RW_ITEM_PICTURE *payload);
void sm_rw_picture_file_set(const RW_ITEM_PICTURE *payload, const char *name);
void sm_rw_picture_cache_free(SCREEN_REC *report_screen);
/* Whether a payload's picture belongs to a screen's cache (and is freed
 * with it, not with the item). */
int sm_rw_picture_cached(const RW_ITEM_PICTURE *payload);

/* Pictures written for the drivers. */
/* PostScript grey image data, or the placeholder without a picture. 0, or
 * 1 when the write failed. */
int sm_rw_ps_image(const RW_PICTURE *picture, FILE *stream);
/* 0, or -1 (no picture, no file, or the encoder failed). */
int sm_rw_jpeg_write(const RW_PICTURE *picture, FILE *file);
struct RW_BMP_WRITE {
    const char *name;
    const RW_PICTURE *picture;
};
/* 0, or 1 when the file cannot be written. */
int sm_rw_bmp_write(const RW_BMP_WRITE *request);

#endif
