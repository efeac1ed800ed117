/*
 * devfonts.cpp - the device font lists of the colour map as font matching
 * reads them.
 */
#include "korv/foundation/devfonts.h"

#include "colmap.h"

// A device without fonts counts as not found. The pointers handed out belong to the colour map and
// end with its next load or free.
bool device_fonts(int device, DEVICE_FONTS *out)
{
    const DEVICE_SLOT *d = device_slot(device);
    if (!d || !d->in_use || d->fonts.empty())
        return false;
    out->count = static_cast<int>(d->fonts.size());
    out->default_name = d->first_text.c_str();
    out->default_size = d->default_size;
    out->default_sizes = d->bytes.data();
    out->default_size_count = static_cast<int>(d->bytes.size());
    return true;
}

// Here n counts from 0 in the slot's order, sorted by font name.
bool device_font(int device, int n, DEVICE_FONT *out)
{
    const DEVICE_SLOT *d = device_slot(device);
    if (!d || !d->in_use || n < 0 || static_cast<size_t>(n) >= d->fonts.size())
        return false;
    const FONT_ITEM &f = d->fonts[static_cast<size_t>(n)];
    out->name = f.font.c_str();
    out->face = f.face.c_str();
    out->sizes = f.sizes.data();
    out->size_count = static_cast<int>(f.sizes.size());
    // Only the low byte of the style goes out: 0x0143 becomes 0x43.
    out->restrictions = f.style & 0xFF;
    return true;
}
