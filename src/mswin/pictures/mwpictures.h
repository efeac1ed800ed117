/*
 * mwpictures.h - pictures of the Windows layer: named pictures found as
 * bitmap resources or image files, held as packed device-independent
 * bitmaps in a reference-counted cache, drawn into device contexts.
 */
#ifndef KORV_MSWIN_PICTURES_H
#define KORV_MSWIN_PICTURES_H

#include "korv/mswin/pixmap.h"
#include "korv/mswin/win.h"

#include <cstdint>

#include "korv/pi/platform.h"

struct MW_PIXMAP {
    int32_t resource;          /* 1: the handle is a loaded resource */
    HGLOBAL handle;            /* the resource, or movable memory holding the packed bitmap */
};

/* A reader: a file name in, movable memory holding a packed bitmap out. */
typedef HGLOBAL (*mw_reader_fn)(const char *file_name);

enum { MW_READER_SLOTS = 24 };

struct MW_PIXMAP_ENTRY {
    MW_PIXMAP_ENTRY *next;
    char *name;                /* owned; "" when the copy could not be made */
    MW_PIXMAP *pixmap;
    int32_t count;
    int32_t mapped;
};

/* The cache, the readers and the optional JPEG library. */
struct MW_PICTURES {
    MW_PIXMAP_ENTRY *cache;    /* newest first */
    struct {
        mw_reader_fn reader;
        char extension[8];
    } readers[MW_READER_SLOTS];
    HMODULE jpeg_library;      /* korjpeg.dll; null */
    void *read_file_into_dib;  /* its two functions */
    void *reduce_dib;
    char found[MAX_PATH + 8];  /* sm_mw_image_file_find's answer */
};

MW_PICTURES &mw_pictures();
/* Empties the cache (freeing what it holds) and the reader table; for tests. */
void mw_pictures_reset();
/* The cached reference count of a pixmap; -1 when no entry holds it. */
int mw_pixmap_count(MW_PIXMAP *pixmap);
/* Movable memory holding a copy of a packed bitmap; null on failure. */
HGLOBAL mw_global_copy(const void *bytes, size_t size);
/* The built-in readers. */
HGLOBAL mw_bmp_read(const char *file_name);
HGLOBAL mw_gif_read(const char *file_name);
HGLOBAL mw_wic_jpeg_read(const char *file_name);

extern "C" {
MW_PIXMAP *sm_mw_pixmap_load(const char *name, int mapped);
void *sm_mw_pixmap_lock(MW_PIXMAP *pixmap);
void sm_mw_pixmap_unlock(MW_PIXMAP *pixmap);
void sm_mw_pixmap_release(MW_PIXMAP *pixmap);
int sm_mw_dib_colors(const BITMAPINFOHEADER *header);
const char *sm_mw_image_file_find(const char *name, const char *extension);
HRSRC sm_mw_resource_find(const char *name, const char *type, HMODULE *module);
HICON sm_mw_library_icon(const char *name);
int sm_mw_jpeg_lib_load(void);
void sm_mw_jpeg_lib_free(void);
void sm_mw_reader_add(mw_reader_fn reader, const char *extension);
HGLOBAL sm_mw_pixmap_file_read(const char *name);

void sm_mw_pixmap_size(MW_PIXMAP *pixmap, int *width, int *height);
void sm_mw_dib_draw(HDC context, const RECT *rectangle, MW_PIXMAP *pixmap);
void sm_mw_dib_draw_client(HDC context, HWND window, MW_PIXMAP *pixmap);
void sm_mw_pixmap_palette(MW_PIXMAP *pixmap, int add);
MW_PIXMAP *sm_mw_element_picture(PI_ELEMENT *element);
HBITMAP sm_mw_name_bitmap(const char *name);
void sm_mw_picture_draw(HBITMAP bitmap, int offset_x, int offset_y, const RECT *rectangle, HDC context, int centre);

int sm_mw_prop_atoms_add(void);
void sm_mw_prop_atoms_delete(void);
BOOL sm_mw_prop_set(HWND window, int index, HANDLE value);
HANDLE sm_mw_prop_get(HWND window, int index);
HANDLE sm_mw_prop_remove(HWND window, int index);
}

#endif
