/*
 * devfonts.h - the font lists of the output devices as font matching reads
 * them (kept by the colour-map reader; device 1 serves screens).
 */
#ifndef KORV_FOUNDATION_DEVFONTS_H
#define KORV_FOUNDATION_DEVFONTS_H

#include <cstdint>

/* Restrictions of a font entry: which variants it offers. */
enum {
    DF_BOLD_ONLY = 0x01, DF_NO_BOLD = 0x02, DF_ITALIC_ONLY = 0x04, DF_NO_ITALIC = 0x08,
    DF_UNDERLINED_ONLY = 0x10, DF_NO_UNDERLINE = 0x20,
};

/* Texts and lists stay valid until the colour map is loaded or freed again. */
struct DEVICE_FONT {
    const char *name;     /* logical name */
    const char *face;     /* face name the platform uses */
    const uint8_t *sizes; /* point sizes, size_count of them */
    int size_count;
    int restrictions; /* DF_ bits */
};

struct DEVICE_FONTS {
    int count;                    /* font entries, sorted by name */
    const char *default_name;     /* the device's default font name ("" none) */
    int default_size;             /* default point size */
    const uint8_t *default_sizes; /* the default size list */
    int default_size_count;
};

/* False when the device keeps no font list. */
bool device_fonts(int device, DEVICE_FONTS *out);
/* The n-th entry (0-based); false outside the list. */
bool device_font(int device, int n, DEVICE_FONT *out);

#endif
