/*
 * rwgui.h - what the report writer takes from a window system: a services
 * callback (resolution, text extent, pictures, printer dialogs, drivers)
 * and a preview callback that draws a page of a report output file in the
 * viewer screen, and the window system's own services these are built on
 * (their cells in korv/report/guicells.h). All are empty on
 * the character terminal; every caller has its fallback.
 */
#ifndef KORV_REPORT_RWGUI_H
#define KORV_REPORT_RWGUI_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "korv/report/guicells.h"
#include "korv/report/rwtypes.h"
#include "rwdib.h"

struct RW_METAFILE;

/* Operations of the services callback. */
enum {
    RW_GUI_RES_X = 1,
    RW_GUI_RES_Y = 2,
    RW_GUI_TEXT_EXTENT = 3,
    RW_GUI_PICTURE_LOAD = 4,
    RW_GUI_PICTURE_WRITE = 5,
    RW_GUI_PICTURE_READ = 6,
    RW_GUI_PICTURE_BMP = 7,
    RW_GUI_PICTURE_GREY = 8,
    RW_GUI_PICTURE_RELEASE = 9,
    RW_GUI_PRINT_DIALOG = 10,
    RW_GUI_PREVIEW_PICTURE = 11,
    RW_GUI_PREVIEW_END = 12,
    RW_GUI_RESOURCES = 13,
    RW_GUI_PAGE_SETUP = 14,
    RW_GUI_DRIVERS = 15,
    RW_GUI_EDITOR_MENUS = 16,
    RW_GUI_PICTURE_UNPACK = 17,
};

/* Flags of the printer dialog record. */
enum {
    RW_PD_PRINT = 1,
    RW_PD_SETUP = 2,
    RW_PD_RELEASE = 4,
    RW_PD_ALL_PAGES = 8,
    RW_PD_DEFAULT_PRINTER = 0x10,
    RW_PD_TO_FILE = 0x20,
};

struct RW_PRINT_DIALOG {
    int32_t flags;
    const char *driver;
    int32_t first;
    int32_t last;
    int32_t pages;
    int32_t orientation; /* 0 portrait, 1 landscape */
    const char *paper;
    void *data; /* the driver's printer data, opaque here */
};

/* Operation 3: the text measured in a font descriptor's font. */
struct RW_TEXT_EXTENT {
    const char *text;
    int32_t length;
    int32_t width;  /* twips; in: the caller's default */
    int32_t height; /* twips */
};

/* Operations 5 and 6, 7, 8. */
struct RW_GUI_STREAM_PICTURE {
    FILE *stream;
    RW_ITEM_PICTURE *item;
};
struct RW_GUI_FILE_PICTURE {
    const char *name;
    RW_ITEM_PICTURE *item;
};
struct RW_GUI_GREY {
    FILE *stream;
    RW_PICTURE *picture;
};

/* The services callback a window system installs (sm_rw_gui_cells). */
int sm_rw_gui_services(int operation, int value, void *data);

/* Operations of a preview callback. */
enum {
    RW_PREVIEW_BEGIN = 0,
    RW_PREVIEW_PAGE = 1,
    RW_PREVIEW_END = 2,
    RW_PREVIEW_APPEND = 3,
    RW_PREVIEW_ACTUAL = 4,
    RW_PREVIEW_FIT = 5,
    RW_PREVIEW_IS_FIT = 6,
};

bool sm_rw_gui_installed();
/* The services callback's answer; 0 without one. */
int sm_rw_gui_call(int operation, int value, void *data);
/* The platform's preview; without a window system the character preview,
   with one but no preview 0. */
int sm_rw_preview_call(int operation, RW_METAFILE *file, void *state);
/* The window system's platform number; 0 on the character terminal. */
int sm_rw_platform_type();

#endif
