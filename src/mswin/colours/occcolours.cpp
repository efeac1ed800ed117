/*
 * occcolours.cpp - the colours of one occurrence of a field, for the
 * controls that draw their cells themselves.
 */
#include "mwcolours.h"

#include "korv/pi/colours.h"
#include "mwfonts.h"

namespace {

enum { OCC_COLOUR_KIND = 2 };

/* A name of the core is either three numbers or a system colour name;
   the two forms cannot be mistaken for each other. */
int form_of(const char *text, int system_flag) { return sm_mw_sys_color_name(text, nullptr) ? system_flag : 0; }

/* One side: its colour and the cache's brush of it. The brush reference
   is given back at once (the cache keeps the object until a purge); a
   palette entry stays claimed until the screen closes. */
bool side(const char *text, int flags, int foreground, HBRUSH *brush, COLORREF *colour)
{
    COLORREF c;
    if (!text || !sm_mw_color_spec_eval(text, flags, nullptr, 0, foreground, &c))
        return false;
    LOGBRUSH description{BS_SOLID, c, 0};
    HBRUSH b = sm_mw_brush_get(&description);
    sm_mw_brush_release(&description);
    sm_mw_palette_color_release_later(c, 0);
    if (brush)
        *brush = b;
    if (colour)
        *colour = c;
    return true;
}

} // namespace

extern "C" int sm_mw_occ_colors(DATA_REF *ref, HBRUSH *fg_brush, COLORREF *fg, HBRUSH *bg_brush, COLORREF *bg,
                                int *kind)
{
    const char *fore = nullptr, *back = nullptr;
    if (!ref || !sm_pi_ref_colors(ref, &fore, &back))
        return 0;
    int flags = form_of(fore, MWC_FG_SYSTEM) | form_of(back, MWC_BG_SYSTEM);
    bool any = side(fore, flags, 1, fg_brush, fg);
    any = side(back, flags, 0, bg_brush, bg) || any;
    if (!any)
        return 0;
    if (kind)
        *kind = OCC_COLOUR_KIND;
    return 1;
}
