/*
 * rwcharprev.h - the preview service of the character terminal: a page of
 * a report output file drawn into the current (viewer) screen.
 */
#ifndef KORV_REPORT_RWCHARPREV_H
#define KORV_REPORT_RWCHARPREV_H

struct RW_METAFILE;

/* The page's size in character cells. */
struct RW_CHAR_PREVIEW {
    int columns;
    int lines;
};

/* A preview callback (rwgui.h): begin gives a new RW_CHAR_PREVIEW in the
 * cell passed as state; page and append draw into the current screen. */
int sm_rw_char_preview(int operation, RW_METAFILE *file, void *state);

#endif
