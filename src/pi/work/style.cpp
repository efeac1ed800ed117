/*
 * style.cpp - the window style word of a screen: what its frame offers
 * (caption, system menu, sizing border, minimise and maximise boxes) and
 * how it opens, from the screen's flags and its add-in flag bytes. A
 * dialog window has a fixed set of its own.
 */
#include "korv/model/addin.h"
#include "korv/model/screenstack.h"
#include "korv/pi/pi.h"
#include "piscreen.h"

namespace {

enum : uint32_t { SCREEN_DESIGN = 0x8000, SCREEN_FLAG16 = 0x10000, SCREEN_FLAG18 = 0x40000 };

/* One bit of the word taken from an add-in flag byte. */
struct FLAG_BIT {
    int byte;
    int mask;
    int32_t style;
};

constexpr FLAG_BIT k_addin_bits[] = {
    {1, 1, 2},    {0, 16, PSTY_MINIMISED}, {0, 32, PSTY_MAXIMISED}, {0, 64, 1},   {0, 4, 16},
    {1, 2, 32},   {1, 64, 1024},           {1, 128, 2048},          {2, 16, 4096},
};

enum : int32_t { DIALOG_STYLE = 1 | 2 | 512 | 2048 | 4096 };

} // namespace

int sm_pi_screen_style(int32_t *word, PI_SCREEN *ps)
{
    SCREEN_REC *s = ps ? ps->screen : nullptr;
    if (!s || !word)
        return PI_NO_RECORD;
    if (s->flags & SCREEN_DESIGN) {
        *word = 1;
        return 0;
    }
    int32_t w = 0;
    if (s->flags & SCREEN_FLAG18)
        w |= 128;
    if (s->flags & SCREEN_FLAG16)
        w |= 512;
    if (const auto *bytes =
            reinterpret_cast<const unsigned char *>(addin_prop_get(&s->h.extensions, ADDIN_FLAG_FIRST, nullptr)))
        for (const FLAG_BIT &b : k_addin_bits)
            if (bytes[b.byte] & b.mask)
                w |= b.style;
    /* the screen record has no display-flag byte here: its bit 7 is clear */
    w |= 256;
    if (!(s->flags & SF_SIBLING))
        w |= 64;
    if (sm_pi_screen_is_dialog_window(ps))
        w |= DIALOG_STYLE;
    if (!(w & 2048))
        w = (w & ~1024) | 4096;
    if (w & 1024)
        w |= 4096;
    *word = w;
    return 0;
}

int sm_pi_screen_style_bit2(PI_SCREEN *ps)
{
    int32_t w = 0;
    return sm_pi_screen_style(&w, ps) == 0 && (w & PSTY_MAXIMISED) ? 1 : 0;
}

int sm_pi_screen_style_bit3(PI_SCREEN *ps)
{
    int32_t w = 0;
    return sm_pi_screen_style(&w, ps) == 0 && (w & PSTY_MINIMISED) ? 1 : 0;
}

int sm_pi_screen_style_bit9_clear(PI_SCREEN *ps)
{
    int32_t w = 0;
    return sm_pi_screen_style(&w, ps) == 0 && !(w & 512) ? 1 : 0;
}
