/*
 * rwguiinit.cpp - the report writer's window-system services on Windows:
 * the display's resolution, texts measured in GDI fonts, pictures held as
 * the Windows layer's pixmaps, the printer and clipboard drivers and the
 * preview of report output in the viewer screen.
 */
#include "korv/mswin/win.h"

#include <cstdlib>
#include <cstring>

#include "korv/mswin/mswin.h"
#include "korv/props/fonts.h"
#include "korv/report/guicells.h"
#include "barstate.h"
#include "mwfonts.h"
#include "mwpictures.h"
#include "rwdriver.h"
#include "rwgui.h"
#include "rwpreview.h"
#include "rwwin.h"

namespace {

HDC display_context() { return CreateICA("DISPLAY", nullptr, nullptr, nullptr); }

int log_pixels(bool vertical)
{
    HDC display = display_context();
    if (!display)
        return 0;
    int pixels = GetDeviceCaps(display, vertical ? LOGPIXELSY : LOGPIXELSX);
    DeleteDC(display);
    return pixels;
}

/* The text's extent in pixels in the font the descriptor's face names. */
int text_extent(int font, const char *text, int length, int *cx, int *cy, int *unsized)
{
    const char *face = nullptr;
    int ignored = 0;
    if (!text || font_desc_get(font, FA_FACE, &ignored, &face) != 0 || !face || !*face)
        return 1;
    LOGFONTA logical{};
    if (sm_mw_font_spec_parse(&logical, face) != 0)
        return 1;
    HFONT handle = sm_mw_font_get(&logical);
    if (!handle)
        return 1;
    int rc = 1;
    if (HDC display = display_context()) {
        HGDIOBJ before = SelectObject(display, handle);
        SIZE size{};
        if (GetTextExtentPoint32A(display, text, length, &size)) {
            *cx = size.cx;
            *cy = size.cy;
            *unsized = logical.lfHeight == 0;
            rc = 0;
        }
        SelectObject(display, before);
        DeleteDC(display);
    }
    sm_mw_font_release(&logical);
    return rc;
}

void *pixmap_load(const char *name) { return sm_mw_pixmap_load(name, 0); }

/* A packed bitmap's length from its header: the rows follow the colour
   table and, for bit-field bitmaps, the three masks. */
size_t dib_size(const BITMAPINFOHEADER *h)
{
    size_t masks = h->biCompression == BI_BITFIELDS ? 12 : 0;
    size_t row = ((static_cast<size_t>(h->biWidth) * h->biBitCount + 31) / 32) * 4;
    size_t rows = static_cast<size_t>(h->biHeight < 0 ? -h->biHeight : h->biHeight);
    return h->biSize + 4 * static_cast<size_t>(sm_mw_dib_colors(h)) + masks + row * rows;
}

RW_DIB pixmap_bits(void *handle)
{
    auto *pixmap = static_cast<MW_PIXMAP *>(handle);
    auto *header = static_cast<const BITMAPINFOHEADER *>(sm_mw_pixmap_lock(pixmap));
    if (!header)
        return RW_DIB{nullptr, 0};
    /* The pixmap's memory stays where it is while the picture holds it. */
    RW_DIB bits{reinterpret_cast<const unsigned char *>(header), dib_size(header)};
    sm_mw_pixmap_unlock(pixmap);
    return bits;
}

void *pixmap_from_bits(const unsigned char *bytes, size_t size)
{
    HGLOBAL block = mw_global_copy(bytes, size);
    if (!block)
        return nullptr;
    auto *pixmap = static_cast<MW_PIXMAP *>(std::calloc(1, sizeof(MW_PIXMAP)));
    if (!pixmap) {
        GlobalFree(block);
        return nullptr;
    }
    pixmap->handle = block;
    return pixmap;
}

void pixmap_release(void *handle) { sm_mw_pixmap_release(static_cast<MW_PIXMAP *>(handle)); }

void toolbar_float(const char *name, int x, int y)
{
    sm_mw_toolbar_set_float_pos(name, x, y);
    sm_mw_toolbar_set_visible(name, 0);
}

void drivers_register()
{
    sm_rw_driver_add("windows", sm_rw_win_driver);
    sm_rw_driver_add("default", sm_rw_win_driver);
    sm_rw_driver_add("clipboard", sm_rw_clipboard_driver);
}

} // namespace

int sm_rw_gui_init(void)
{
    RwGuiCells &cells = sm_rw_gui_cells();
    cells.services = sm_rw_gui_services;
    cells.preview = sm_rw_preview_callback;
    RwGuiPlatform &p = sm_rw_gui_platform();
    p.log_pixels = log_pixels;
    p.text_extent = text_extent;
    p.pixmap_load = pixmap_load;
    p.pixmap_bits = pixmap_bits;
    p.pixmap_from_bits = pixmap_from_bits;
    p.pixmap_release = pixmap_release;
    p.drivers_register = drivers_register;
    p.toolbar_float = toolbar_float;
    return 0;
}
