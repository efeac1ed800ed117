/*
 * drawing.cpp - pictures drawn: a packed bitmap stretched over a
 * rectangle, made into a device-dependent bitmap, or a bitmap copied
 * centred or tiled; the picture's colours claimed in the palette.
 */
#include "mwpictures.h"

#include "mwcolours.h"
#include "mwstate.h"

namespace {

// The pixels of a packed bitmap follow its header and a colour table of four bytes an entry: with
// a 40-byte header and 16 colours they begin at 40 + 64 = 104.
const BYTE *bits_of(const BITMAPINFOHEADER *h)
{
    return reinterpret_cast<const BYTE *>(h) + h->biSize + 4 * sm_mw_dib_colors(h);
}

} // namespace

extern "C" {

// A negative biHeight marks a top-down bitmap, so the sign is dropped. Both sizes are 0 when the
// picture cannot be locked, and either pointer may be null.
void sm_mw_pixmap_size(MW_PIXMAP *pixmap, int *width, int *height)
{
    int w = 0, h = 0;
    if (auto *header = static_cast<BITMAPINFOHEADER *>(sm_mw_pixmap_lock(pixmap))) {
        w = header->biWidth;
        h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
        sm_mw_pixmap_unlock(pixmap);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void sm_mw_dib_draw(HDC context, const RECT *rectangle, MW_PIXMAP *pixmap)
{
    if (!context || !rectangle)
        return;
    auto *h = static_cast<BITMAPINFOHEADER *>(sm_mw_pixmap_lock(pixmap));
    if (!h)
        return;
    const int height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    // Source and table are pointers into the locked picture, so the unlock must wait until this
    // returns. The whole picture is stretched to the rectangle without keeping its proportions.
    StretchDIBits(context, rectangle->left, rectangle->top, rectangle->right - rectangle->left,
                  rectangle->bottom - rectangle->top, 0, 0, h->biWidth, height, bits_of(h),
                  reinterpret_cast<const BITMAPINFO *>(h), DIB_RGB_COLORS, SRCCOPY);
    sm_mw_pixmap_unlock(pixmap);
}

void sm_mw_dib_draw_client(HDC context, HWND window, MW_PIXMAP *pixmap)
{
    RECT r{};
    if (window && GetClientRect(window, &r))
        sm_mw_dib_draw(context, &r, pixmap);
}

// A non-zero add claims each colour of the table; zero gives them back. Without a palette in use
// there is nothing to do.
void sm_mw_pixmap_palette(MW_PIXMAP *pixmap, int add)
{
    if (!sm_mw_palette_in_use())
        return;
    auto *h = static_cast<BITMAPINFOHEADER *>(sm_mw_pixmap_lock(pixmap));
    if (!h)
        return;
    const auto *table = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const BYTE *>(h) + h->biSize);
    for (int i = 0, n = sm_mw_dib_colors(h); i < n; ++i) {
        const RGBQUAD &q = table[i];
        if (add)
            sm_mw_palette_color(q.rgbRed, q.rgbGreen, q.rgbBlue, 0);
        else {
            // Looks the colour up without claiming it, so one absent from the palette is skipped
            // rather than added just to be released.
            COLORREF c = sm_mw_palette_color_existing(q.rgbRed, q.rgbGreen, q.rgbBlue);
            if (c != CLR_INVALID)
                sm_mw_palette_color_release_later(c, 0);
        }
    }
    sm_mw_pixmap_unlock(pixmap);
}

MW_PIXMAP *sm_mw_element_picture(PI_ELEMENT *element)
{
    /* The widget's attribute text of query 6 names its picture. */
    const char *name = element && element->widget ? element->widget->texts[1] : nullptr;
    return name && *name ? sm_mw_pixmap_load(name, 0) : nullptr;
}

// A size of 0 takes the picture's own, each side by itself: a 40 x 30 picture asked for at 100 x 0
// becomes 100 x 30. Negative sizes give null. The caller owns the bitmap.
HBITMAP sm_mw_pixmap_bitmap(int width, int height, const char *name)
{
    MW_PIXMAP *p = sm_mw_pixmap_load(name, 0);
    if (!p)
        return nullptr;
    int w = 0, h = 0;
    sm_mw_pixmap_size(p, &w, &h);
    if (width == 0)
        width = w;
    if (height == 0)
        height = h;
    HBITMAP bitmap = nullptr;
    if (width > 0 && height > 0) {
        // Claimed before the palette is selected below, so that the drawing can find these
        // colours.
        sm_mw_pixmap_palette(p, 1);
        HDC screen = mw_state().display_dc ? mw_state().display_dc : GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        // Made compatible with the screen, not with the memory context: a new memory context holds
        // a one-pixel monochrome bitmap, and the result would be monochrome too.
        bitmap = CreateCompatibleBitmap(screen, width, height);
        if (memory && bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            HPALETTE old_palette = sm_mw_palette_select(memory);
            RECT r{0, 0, width, height};
            sm_mw_dib_draw(memory, &r, p);
            if (old_palette)
                SelectPalette(memory, old_palette, FALSE);
            // The bitmap must leave the context before the context is deleted and before the
            // caller can select it elsewhere.
            SelectObject(memory, old);
        }
        if (memory)
            DeleteDC(memory);
        // Only a context obtained here is released; the shared display_dc stays open.
        if (screen != mw_state().display_dc)
            ReleaseDC(nullptr, screen);
    }
    sm_mw_pixmap_release(p);
    return bitmap;
}

HBITMAP sm_mw_name_bitmap(const char *name) { return sm_mw_pixmap_bitmap(0, 0, name); }

void sm_mw_picture_draw(HBITMAP bitmap, int offset_x, int offset_y, const RECT *rectangle, HDC context, int centre)
{
    BITMAP b{};
    // The check for positive sizes also keeps the tiling loops moving, since they step by the
    // bitmap's width and height.
    if (!bitmap || !rectangle || !context || !GetObjectA(bitmap, sizeof b, &b) || b.bmWidth <= 0 || b.bmHeight <= 0)
        return;
    HDC memory = CreateCompatibleDC(context);
    if (!memory)
        return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    HPALETTE old_palette = sm_mw_palette_select(context);
    if (centre) {
        // Uses only right and bottom, so it centres in a rectangle starting at 0, 0. A width of 50
        // in 200 starts at 75; in 40 it would be -5 and is set to 0, which keeps the picture's
        // left edge in view.
        int x = (rectangle->right - b.bmWidth) / 2, y = (rectangle->bottom - b.bmHeight) / 2;
        BitBlt(context, x < 0 ? 0 : x, y < 0 ? 0 : y, b.bmWidth, b.bmHeight, memory, 0, 0, SRCCOPY);
    } else {
        // Tiles start at 0, 0 of the context, and the offsets lengthen the area covered: 100 wide
        // with offset 20 and a 50-wide bitmap gives columns at 0, 50 and 100.
        const int right = rectangle->right + offset_x - rectangle->left;
        const int bottom = rectangle->bottom + offset_y - rectangle->top;
        for (int y = 0; y < bottom; y += b.bmHeight)
            for (int x = 0; x < right; x += b.bmWidth)
                BitBlt(context, x, y, b.bmWidth, b.bmHeight, memory, 0, 0, SRCCOPY);
    }
    // The context belongs to the caller and gets its former palette back.
    if (old_palette)
        SelectPalette(context, old_palette, FALSE);
    SelectObject(memory, old);
    DeleteDC(memory);
}

} // extern "C"
