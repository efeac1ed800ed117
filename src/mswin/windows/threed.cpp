/*
 * threed.cpp - the shared 3D colours, read again when the system colours
 * change, and frames drawn as opaque one-pixel rectangles in them.
 */
#include "threed.h"

namespace {

// Keeps a colour and a solid brush for each MW3D index in mw_state().colors3d and draws one-pixel
// frames from the colours. Init comes first, refresh replaces colours and brushes together, and
// free leaves null brushes behind. The raised, sunken and etched frames all go through
// sm_mw_3d_frame.
const int SYSTEM_COLOUR[MW3D_COUNT] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_WINDOWFRAME};

// An opaque ExtTextOutA without text fills the rectangle with the background colour, so no brush
// is needed. It leaves that colour set; sm_mw_3d_frame restores the old one.
void strip(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    RECT r{left, top, right, bottom};
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

COLORREF colour_of(int index)
{
    return index >= 0 && index < MW3D_COUNT ? mw_state().colors3d.colour[index] : GetSysColor(COLOR_WINDOWFRAME);
}

} // namespace

extern "C" {

void sm_mw_3d_colors_init(void)
{
    MW_3D_COLORS &c = mw_state().colors3d;
    // Nulled so that refresh does not delete handles that were never created. Over live brushes
    // this would lose them, so free comes first.
    for (HBRUSH &b : c.brush)
        b = nullptr;
    sm_mw_3d_colors_refresh();
}

void sm_mw_3d_colors_refresh(void)
{
    MW_3D_COLORS &c = mw_state().colors3d;
    for (int i = 0; i < MW3D_COUNT; ++i) {
        c.colour[i] = GetSysColor(SYSTEM_COLOUR[i]);
        HBRUSH fresh = CreateSolidBrush(c.colour[i]);
        if (c.brush[i])
            DeleteObject(c.brush[i]);
        c.brush[i] = fresh;
    }
}

void sm_mw_3d_colors_free(void)
{
    MW_3D_COLORS &c = mw_state().colors3d;
    for (HBRUSH &b : c.brush) {
        if (b)
            DeleteObject(b);
        b = nullptr;
    }
}

void sm_mw_3d_frame(HDC dc, const RECT *r, int a, int b, int sides)
{
    COLORREF saved = GetBkColor(dc);
    if (sides & MW3D_TOP_BOTTOM)
        strip(dc, r->left, r->top, r->right, r->top + 1, colour_of(a));
    if (sides & MW3D_LEFT_RIGHT) {
        strip(dc, r->left, r->top, r->left + 1, r->bottom, colour_of(a));
        strip(dc, r->right - 1, r->top, r->right, r->bottom, colour_of(b));
    }
    // Drawn last, so colour b wins the bottom-left corner, just as the right strip took the
    // top-right one from a.
    if (sides & MW3D_TOP_BOTTOM)
        strip(dc, r->left, r->bottom - 1, r->right, r->bottom, colour_of(b));
    SetBkColor(dc, saved);
}

void sm_mw_3d_raised(HDC dc, const RECT *r)
{
    // Grown by one pixel, so the frame lies around r and leaves its inside untouched.
    RECT grown = *r;
    InflateRect(&grown, 1, 1);
    sm_mw_3d_frame(dc, &grown, MW3D_HIGHLIGHT, MW3D_SHADOW, MW3D_ALL);
}

void sm_mw_3d_sunken(HDC dc, const RECT *r)
{
    RECT grown = *r;
    InflateRect(&grown, 1, 1);
    sm_mw_3d_frame(dc, &grown, MW3D_SHADOW, MW3D_HIGHLIGHT, MW3D_ALL);
}

void sm_mw_3d_etched(HDC dc, const RECT *r, int sides)
{
    // For a rectangle 10,10,20,20 the shadow's top row is 9 and the highlight's 10, its bottom row
    // 19 and the highlight's 20. The highlight comes second and wins where they cross.
    RECT up{r->left - 1, r->top - 1, r->right, r->bottom};
    sm_mw_3d_frame(dc, &up, MW3D_SHADOW, MW3D_SHADOW, sides);
    RECT down{r->left, r->top, r->right + 1, r->bottom + 1};
    sm_mw_3d_frame(dc, &down, MW3D_HIGHLIGHT, MW3D_HIGHLIGHT, sides);
}

// The brush stays the shared state's: callers must not delete it or hold it across a refresh.
HBRUSH sm_mw_3d_face(HDC dc)
{
    SetBkColor(dc, mw_state().colors3d.colour[MW3D_FACE]);
    return mw_state().colors3d.brush[MW3D_FACE];
}

} // extern "C"
