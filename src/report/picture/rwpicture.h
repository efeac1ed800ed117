/*
 * rwpicture.h - the report writer's own picture readers: GIF and Windows
 * BMP files turned into XPM lines.
 */
#ifndef KORV_REPORT_RWPICTURE_H
#define KORV_REPORT_RWPICTURE_H

/* XPM lines: "w h colours chars", one line per colour ("<key> c #rrggbb"),
 * one line per row of keys; null-terminated. */
char **sm_rw_xpm_new(int width, int height, int colours);
void sm_rw_xpm_free(char **lines);

/* Null on any failure (no message). */
char **sm_rw_gif_read(const char *file_name);
char **sm_rw_bmp_read(const char *file_name);

#endif
