/*
 * guicells.h - what the report writer takes from a platform layer: its
 * services callback (printer dialogs, pictures, fonts, drivers), its
 * preview of a report output file's pages, and the window system's
 * resolution, text measure and bitmaps the report writer's own services
 * are built on. Start-up fills them; none is there on the character
 * terminal, where the report writer prints and previews by itself.
 */
#ifndef KORV_REPORT_GUICELLS_H
#define KORV_REPORT_GUICELLS_H

#include <cstddef>

struct RW_METAFILE;

using rw_gui_fn = int (*)(int operation, int value, void *data);
/* For RW_PREVIEW_BEGIN the state is the cell that receives the new state. */
using rw_preview_fn = int (*)(int operation, RW_METAFILE *file, void *state);

struct RwGuiCells {
    rw_gui_fn services = nullptr;
    rw_preview_fn preview = nullptr;
};
RwGuiCells &sm_rw_gui_cells();

/* A packed bitmap: the 40-byte header, the colour table (blue, green, red,
 * reserved), masks for bit-field bitmaps, then rows padded to 4 bytes,
 * bottom row first unless the height is negative. */
struct RW_DIB {
    const unsigned char *bytes;
    size_t size;
};

/* What a window system gives the services: pixels per inch of the
 * display, a text's extent in pixels in a font descriptor's font (non-zero
 * when there is no such font; unsized when the font has no size), and
 * bitmaps loaded by name, made from a packed bitmap, read and released. A
 * picture held as a bitmap keeps the handle in its pixels. Its output
 * drivers are added to the report writer's drivers on request; the
 * report editor's toolbars are put aside. */
struct RwGuiPlatform {
    int (*log_pixels)(bool vertical) = nullptr;
    int (*text_extent)(int font, const char *text, int length, int *cx, int *cy, int *unsized) = nullptr;
    void *(*pixmap_load)(const char *name) = nullptr;
    RW_DIB (*pixmap_bits)(void *handle) = nullptr;
    void *(*pixmap_from_bits)(const unsigned char *bytes, size_t size) = nullptr;
    void (*pixmap_release)(void *handle) = nullptr;
    void (*drivers_register)() = nullptr;
    /* A toolbar made floating at a place and hidden. */
    void (*toolbar_float)(const char *name, int x, int y) = nullptr;
};
RwGuiPlatform &sm_rw_gui_platform();

#endif
