/*
 * gdismall.cpp - small GDI services other parts of the layer use: a
 * bitmap's size, a system bitmap, a rectangle grown at one edge.
 */
#include "gdismall.h"

extern "C" {

int sm_mw_bitmap_size(HBITMAP bitmap, int *width, int *height)
{
    BITMAP b{};
    if (!bitmap || !GetObjectA(bitmap, sizeof b, &b))
        return 0;
    if (width)
        *width = b.bmWidth;
    if (height)
        *height = b.bmHeight;
    return 1;
}

HBITMAP sm_mw_system_bitmap(int id) { return LoadBitmapA(nullptr, MAKEINTRESOURCEA(id)); }

void sm_mw_rect_grow_bottom(RECT *rect, int n)
{
    if (rect)
        rect->bottom += n;
}

void sm_mw_rect_grow_right(RECT *rect, int n)
{
    if (rect)
        rect->right += n;
}

} // extern "C"
