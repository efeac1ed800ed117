/*
 * colorref.cpp - colour references from an object's colour edits
 * (foreground 83, background 84) and its display attribute.
 */
#include "colorref.h"

#include "korv/display/display.h"
#include "korv/display/rect.h"
#include "korv/model/displayattrs.h"
#include "korv/pi/pi.h"

namespace {

enum { EDIT_FOREGROUND = 83, EDIT_BACKGROUND = 84 };
enum { EDIT_BASIC = 0, EDIT_NAMED = 1 };
enum : uint32_t { BG_TRANSPARENT = 0x4000, BASIC_BITS = 7, BRIGHT = 0x80 };

/* Which edits an object has: none for a bare attribute. */
enum Sources { NO_EDITS, BACKGROUND_EDIT, BOTH_EDITS };

int side_kind(EXT_BLOCK **chain, int edit, const char **name)
{
    *name = nullptr;
    const char *text = nullptr;
    // Without a chain no edit is looked up and the side is basic. A named edit with no text falls
    // back to basic as well.
    switch (chain ? edit_color_kind(chain, edit, &text) : EDIT_BASIC) {
    case EDIT_BASIC: return CR_BASIC;
    case EDIT_NAMED:
        if (!text || !*text)
            return CR_BASIC;
        *name = text;
        return CR_NAMED;
    default: return CR_NUMBER;
    }
}

// The low three bits pick the colour and the bright bit adds 8, so 0x84 gives 12 and the range is
// 0 to 15.
int basic_index(uint32_t byte) { return static_cast<int>(byte & BASIC_BITS) + ((byte & BRIGHT) ? 8 : 0); }

// Builds the whole reference except the inheritance, which callers add through inherit where an
// object can have a parent.
void fill(COLOR_REF *ref, uint32_t attribute, EXT_BLOCK **chain, Sources sources)
{
    *ref = COLOR_REF{};
    ref->attribute = static_cast<int32_t>(attribute);
    const char *fg = nullptr, *bg = nullptr;
    ref->fg_kind = sources == BACKGROUND_EDIT ? 0 : side_kind(sources == BOTH_EDITS ? chain : nullptr, EDIT_FOREGROUND, &fg);
    ref->bg_kind = side_kind(sources == NO_EDITS ? nullptr : chain, EDIT_BACKGROUND, &bg);
    // The transparent bit counts only without a background edit. An edited background wins over
    // it.
    if (ref->bg_kind == CR_BASIC && (attribute & BG_TRANSPARENT))
        ref->bg_kind = CR_TRANSPARENT;
    ref->fg_name = fg;
    ref->bg_name = bg;
    /* both sides basic: reverse video becomes explicit colours */
    uint32_t a = attribute;
    // Tested after the transparent case, because a transparent side has no index to exchange. The
    // reverse bit then stays in the attribute for whoever derives the names.
    if (ref->fg_kind == CR_BASIC && ref->bg_kind == CR_BASIC)
        a = attr_reverse_to_color(a);
    if (ref->fg_kind == CR_BASIC)
        ref->fg_index = basic_index(a & 0xFF);
    // The background is the second byte, so 0x0200 gives index 2. The transparent bit lies in that
    // byte too, but basic_index masks it out.
    if (ref->bg_kind == CR_BASIC)
        ref->bg_index = basic_index((a >> 8) & 0xFF);
}

/* A transparent background shows the enclosing group's, else the screen's. */
void inherit(COLOR_REF *ref, void *object, SCREEN_REC *screen)
{
    if (ref->bg_kind != CR_TRANSPARENT)
        return;
    if (BOX_REC *box = widget_enclosing_group(object, BX_BOX | BX_GRID | BX_CONTAINER)) {
        ref->bg_kind = CR_GROUP;
        ref->inherit = box;
    } else {
        ref->bg_kind = CR_SCREEN;
        ref->inherit = screen;
    }
}

} // namespace

// Only the background edit is read, and no parent is looked for, so a transparent screen keeps the
// kind CR_TRANSPARENT.
int sm_pi_color_ref_screen(SCREEN_REC *screen, COLOR_REF *ref)
{
    if (!screen || !ref)
        return PI_NO_RECORD;
    fill(ref, screen->attribute, &screen->h.extensions, BACKGROUND_EDIT);
    return 0;
}

int sm_pi_color_ref_element(FIELD_REC *element, int own, COLOR_REF *ref)
{
    if (!element || !element->widget || !ref)
        return PI_NO_RECORD;
    // A nonzero own asks for the element's own attribute even when an override is set. An override
    // of 0 means there is none.
    uint32_t a = !own && element->attr_override ? element->attr_override : element->attribute;
    WIDGET_REC *w = element->widget;
    // The edits hang on the widget, so all its elements share them and differ only in their
    // attributes.
    fill(ref, a, &w->h.extensions, BOTH_EDITS);
    inherit(ref, w, w->h.owner);
    return 0;
}

int sm_pi_color_ref_label(REGION_REC *region, COLOR_REF *ref)
{
    if (!region || !ref)
        return PI_NO_RECORD;
    fill(ref, region->attribute, &region->h.extensions, BOTH_EDITS);
    inherit(ref, region, region->h.owner);
    return 0;
}

int sm_pi_color_ref_group(BOX_REC *box, COLOR_REF *ref)
{
    if (!box || !ref)
        return PI_NO_RECORD;
    fill(ref, box->attribute, &box->h.extensions, BOTH_EDITS);
    inherit(ref, box, box->h.owner);
    return 0;
}

int sm_pi_color_ref_attr(uint32_t attribute, COLOR_REF *ref)
{
    if (!ref)
        return PI_NO_RECORD;
    // A bare attribute has no object behind it, so there are no edits to read and no parent to
    // inherit from.
    fill(ref, attribute, nullptr, NO_EDITS);
    return 0;
}
