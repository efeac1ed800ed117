/*
 * coreflags.h - two global words of the run time that layers above read:
 * the behaviour option bits (enlarged button and combo metrics, list-box
 * size compatibility) and the display flags (background pictures, the
 * question before an inherited size is dropped).
 */
#ifndef KORV_FOUNDATION_COREFLAGS_H
#define KORV_FOUNDATION_COREFLAGS_H

#include <cstdint>

/* Bits of the option word read by the Windows layer. */
enum : uint32_t {
    COREOPT_LB_WIDTH_LESS2 = 0x40,
    COREOPT_LB_WIDTH_LESS4 = 0x80,
    COREOPT_LB_HEIGHT_LESS6 = 0x20000,
    COREOPT_LB_HEIGHT_LESS4 = 0x40000,
    COREOPT_BIG_CONTROLS = 0x800000,
};

struct CoreFlags {
    uint32_t option_word = 0;   /* behaviour option bits */
    uint32_t display_flags = 0; /* display flag bits */
};

CoreFlags &core_flags();
inline uint32_t core_option_word() { return core_flags().option_word; }
inline uint32_t core_display_flags() { return core_flags().display_flags; }
/* Test support: both words back to 0. */
void core_flags_reset();

#endif
