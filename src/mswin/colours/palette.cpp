/*
 * palette.cpp - the application palette: the system's reserved colours
 * followed by entries that colours claim on demand, counted so that freed
 * entries can be reused. Without a palette display every colour is plain.
 */
#include "mwcolours.h"

#include <cstdlib>
#include <cstring>

namespace {

// Keeps one logical palette whose first entries copy the system's reserved colours and whose later
// ones are claimed as colours are asked for. sm_mw_palette_color claims an entry, counts a
// reference and answers a palette-index COLORREF; the release functions count down, and an entry
// at zero can be overwritten by a later claim. The copy, the counts and the GDI palette share
// their indexes and must change together. When no palette is in use, colours pass through as plain
// RGB and nothing is counted.
enum { PALETTE_VERSION = 0x300, PALETTE_INDEX_TAG = 0x01000000 };
enum { NO_PALETTE = -14, NO_MEMORY = -1, CANNOT_CREATE = -7 };

MW_PALETTE g_palette;

HPALETTE handle() { return mw_state().palette; }

// Recognises the palette-index form with 1 in the top byte: 0x01000014 is entry 20. A plain RGB
// value has 0 there, which lets the counting functions ignore it.
bool is_relative(COLORREF c) { return (c >> 24) == 1 && (c & 0x00FF0000) == 0; }
int index_of(COLORREF c) { return static_cast<int>(c & 0xFFFF); }
COLORREF relative(int index) { return PALETTE_INDEX_TAG | static_cast<COLORREF>(index); }

// Reserved entries lie below this range and are neither counted nor reused. With 20 reserved and
// last at 25, entries 20 to 25 are dynamic.
bool dynamic(int i) { return i >= g_palette.reserved && i <= g_palette.last; }
bool free_dynamic(int i) { return dynamic(i) && g_palette.counts[i] == 0; }

PALETTEENTRY &entry(int i) { return g_palette.copy->palPalEntry[i]; }

bool matches(int i, int r, int g, int b)
{
    // Only the bits the display resolves are compared. At 6 bits the shift is 2, so 200 and 203
    // match (both 50) while 204 does not.
    const int shift = 8 - g_palette.bits;
    if (shift <= 0)
        return entry(i).peRed == r && entry(i).peGreen == g && entry(i).peBlue == b;
    return (entry(i).peRed >> shift) == (r >> shift) && (entry(i).peGreen >> shift) == (g >> shift) &&
           (entry(i).peBlue >> shift) == (b >> shift);
}

int nearest(int r, int g, int b)
{
    UINT i = GetNearestPaletteIndex(handle(), RGB(r, g, b));
    // Falls back to entry 0, so callers can index with the answer unchecked.
    return i == CLR_INVALID || static_cast<int>(i) > g_palette.last ? 0 : static_cast<int>(i);
}

// Searches downwards from the hint, which drop_ref raises whenever a higher entry becomes free.
// With entry 23 freed the hint is 23; taking it leaves 22 for the next search. A search that finds
// nothing sets the hint to 0, and further calls return at once until another release.
int find_free()
{
    if (g_palette.hint == 0)
        return -1;
    for (int i = g_palette.hint; i >= g_palette.reserved; --i)
        if (i <= g_palette.last && g_palette.counts[i] == 0) {
            g_palette.hint = i - 1;
            return i;
        }
    g_palette.hint = 0;
    return -1;
}

int claim(int r, int g, int b)
{
    // An entry that already shows the colour is shared. Otherwise a freed entry is reused, then
    // the palette grows by one, and if both fail the nearest colour has to do.
    int answer = nearest(r, g, b);
    if (!matches(answer, r, g, b)) {
        int slot = find_free();
        // ResizePalette wants a count while last is an index: with last at 19 it asks for 21
        // entries, and the new slot is 20.
        if (slot < 0 && g_palette.last + 1 < g_palette.size &&
            ResizePalette(handle(), static_cast<UINT>(g_palette.last + 2))) {
            slot = ++g_palette.last;
            g_palette.counts[slot] = 0;
            g_palette.copy->palNumEntries = static_cast<WORD>(g_palette.last + 1);
        }
        if (slot >= 0) {
            PALETTEENTRY e{static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b), 0};
            entry(slot) = e;
            g_palette.counts[slot] = -1;
            if (SetPaletteEntries(handle(), static_cast<UINT>(slot), 1, &e))
                answer = slot;
        }
    }
    // A released entry keeps its colour and can still be the nearest. It is marked claimed here so
    // that find_free does not hand it out and add_ref will count it.
    if (free_dynamic(answer))
        g_palette.counts[answer] = -1;
    return answer;
}

// The first reference turns the claim mark -1 into 1. A free entry stays at 0, so it has to go
// through claim before it can be counted.
void add_ref(int i)
{
    if (!dynamic(i))
        return;
    int &n = g_palette.counts[i];
    if (n == -1)
        n = 1;
    else if (n > 0)
        ++n;
}

void drop_ref(int i)
{
    if (!dynamic(i))
        return;
    int &n = g_palette.counts[i];
    // Claimed but uncounted entries and free ones are left alone, so the count never falls below
    // zero here.
    if (n > 0 && --n == 0 && i > g_palette.hint)
        g_palette.hint = i;
}

/* The index of the contrasting colour of entry i: the nearest entry when
   it matches, else entry 0. */
int contrast_index(int i)
{
    if (i < 0 || i > g_palette.last)
        return 0;
    COLORREF c = sm_mw_color_contrast(RGB(entry(i).peRed, entry(i).peGreen, entry(i).peBlue), 0);
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    int n = nearest(r, g, b);
    return matches(n, r, g, b) ? n : 0;
}

BOOL CALLBACK redraw_one(HWND window, LPARAM)
{
    // EnumThreadWindows lists no child windows, so RDW_ALLCHILDREN is what reaches the controls.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return TRUE;
}

void redraw(HWND window)
{
    if (g_palette.redraw)
        EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), redraw_one, 0);
    else
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

} // namespace

MW_PALETTE &mw_palette() { return g_palette; }

void mw_palette_reset()
{
    sm_mw_palette_free();
    for (char *&t : g_palette.basic) {
        std::free(t);
        t = nullptr;
    }
}

// The old palette is dropped first, so after any failure there is none. The entries of system are
// copied and remain the caller's.
int mw_palette_build(int size, int reserved, int bits, const PALETTEENTRY *system)
{
    sm_mw_palette_free();
    if (size <= 0 || size > 65536 || reserved < 0 || reserved > size)
        return NO_MEMORY;
    size_t bytes = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(size);
    auto *copy = static_cast<LOGPALETTE *>(std::calloc(1, bytes));
    auto *counts = static_cast<int32_t *>(std::calloc(static_cast<size_t>(size), sizeof(int32_t)));
    if (!copy || !counts) {
        std::free(copy);
        std::free(counts);
        return NO_MEMORY;
    }
    // The reserved colours sit half at each end of the system palette and are packed together
    // here. With 256 entries and 20 reserved, 0-9 stay in place and 246-255 become 10-19; an odd
    // count is rounded down.
    const int half = reserved / 2;
    for (int i = 0; i < half; ++i) {
        copy->palPalEntry[i] = system[i];
        copy->palPalEntry[half + i] = system[size - half + i];
    }
    g_palette.copy = copy;
    g_palette.counts = counts;
    g_palette.size = size;
    g_palette.reserved = 2 * half;
    g_palette.last = 2 * half - 1;
    // A resolution outside 1 to 8 becomes 8, which makes matches compare exactly.
    g_palette.bits = bits > 0 && bits <= 8 ? bits : 8;
    g_palette.hint = 0;
    copy->palVersion = PALETTE_VERSION;
    copy->palNumEntries = static_cast<WORD>(2 * half > 0 ? 2 * half : 1);
    if (g_palette.last < 0) {
        /* A palette needs one entry: the first becomes a dynamic one. */
        g_palette.last = 0;
    }
    HPALETTE p = CreatePalette(copy);
    if (!p) {
        std::free(copy);
        std::free(counts);
        g_palette.copy = nullptr;
        g_palette.counts = nullptr;
        return CANNOT_CREATE;
    }
    mw_state().palette = p;
    g_palette.redraw = 1;
    return 0;
}

extern "C" {

int sm_mw_palette_create(void)
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return NO_PALETTE;
    int answer = NO_PALETTE;
    if (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) {
        int size = GetDeviceCaps(dc, SIZEPALETTE);
        int reserved = GetDeviceCaps(dc, NUMRESERVED);
        // COLORRES counts the bits of all three channels together: 18 gives 6 each.
        int bits = GetDeviceCaps(dc, COLORRES) / 3;
        // At least one entry is allocated, so a null result means lack of memory and not an empty
        // request.
        auto *system = static_cast<PALETTEENTRY *>(std::calloc(size > 0 ? static_cast<size_t>(size) : 1,
                                                               sizeof(PALETTEENTRY)));
        if (!system)
            answer = NO_MEMORY;
        else {
            GetSystemPaletteEntries(dc, 0, static_cast<UINT>(size), system);
            answer = mw_palette_build(size, reserved, bits, system);
            std::free(system);
        }
    }
    ReleaseDC(nullptr, dc);
    return answer;
}

// May be called with no palette present. Noted releases are discarded, since the entries they
// refer to are gone.
void sm_mw_palette_free(void)
{
    if (handle())
        DeleteObject(handle());
    mw_state().palette = nullptr;
    std::free(g_palette.copy);
    std::free(g_palette.counts);
    g_palette.copy = nullptr;
    g_palette.counts = nullptr;
    g_palette.size = g_palette.reserved = g_palette.bits = 0;
    g_palette.last = -1;
    g_palette.hint = 0;
    g_palette.redraw = 0;
    g_palette.noted.clear();
    if (g_palette.caret) {
        // The caret has to go before the bitmap it is drawn from.
        DestroyCaret();
        DeleteObject(g_palette.caret);
        g_palette.caret = nullptr;
    }
}

int sm_mw_palette_in_use(void) { return handle() && g_palette.copy ? 1 : 0; }
HPALETTE sm_mw_palette_handle(void) { return sm_mw_palette_in_use() ? handle() : nullptr; }

// The caller gets the previous palette and must select it back before giving up the context. Null
// means nothing was selected.
HPALETTE sm_mw_palette_select(HDC context)
{
    if (!sm_mw_palette_in_use() || !context)
        return nullptr;
    HPALETTE old = SelectPalette(context, handle(), FALSE);
    RealizePalette(context);
    return old;
}

int sm_mw_palette_realize(HWND window)
{
    if (!sm_mw_palette_in_use() || !window)
        return 0;
    HDC dc = GetDC(window);
    HPALETTE old = SelectPalette(dc, handle(), FALSE);
    UINT changed = RealizePalette(dc);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(window, dc);
    // Windows are redrawn only if realizing changed some mapping of the palette; the answer 1
    // tells the caller so.
    if (changed == GDI_ERROR || changed == 0)
        return 0;
    redraw(window);
    return 1;
}

void sm_mw_palette_changed(HWND changer, HWND window)
{
    if (!sm_mw_palette_in_use() || !window || !changer)
        return;
    // Realizing can itself announce a palette change. Ignoring changes made by the same thread
    // keeps its windows from setting each other off endlessly.
    if (GetWindowThreadProcessId(changer, nullptr) == GetWindowThreadProcessId(window, nullptr))
        return;
    HDC dc = GetDC(window);
    HPALETTE old = SelectPalette(dc, handle(), FALSE);
    RealizePalette(dc);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(window, dc);
    redraw(window);
}

COLORREF sm_mw_palette_color(int red, int green, int blue, int contrast)
{
    red &= 0xFF, green &= 0xFF, blue &= 0xFF;
    if (!sm_mw_palette_in_use())
        return RGB(red, green, blue);
    int i = claim(red, green, blue);
    // claim leaves a new entry at -1 and this makes it 1; an entry already in use just gains one
    // more holder.
    add_ref(i);
    if (contrast)
        add_ref(contrast_index(i));
    return relative(i);
}

COLORREF sm_mw_palette_color_existing(int red, int green, int blue)
{
    if (!sm_mw_palette_in_use())
        return CLR_INVALID;
    int i = nearest(red & 0xFF, green & 0xFF, blue & 0xFF);
    // Claims and counts nothing, and may answer a colour that is only near. An entry nobody holds
    // is refused because a later claim could overwrite it.
    return free_dynamic(i) ? CLR_INVALID : relative(i);
}

int sm_mw_palette_color_addref(COLORREF colour, int contrast)
{
    if (!sm_mw_palette_in_use() || !is_relative(colour))
        return 0;
    add_ref(index_of(colour));
    if (contrast)
        add_ref(contrast_index(index_of(colour)));
    return 0;
}

int sm_mw_palette_color_release(COLORREF colour, int contrast)
{
    if (!sm_mw_palette_in_use() || !is_relative(colour))
        return 0;
    // The contrast entry is found again from the colour, so the flag must be the one used when the
    // reference was taken.
    if (contrast)
        drop_ref(contrast_index(index_of(colour)));
    drop_ref(index_of(colour));
    return 0;
}

/* Only noted: windows may paint with the colour until their screen
   closes, and an entry released twice would be freed under another
   holder. */
void sm_mw_palette_color_release_later(COLORREF colour, int contrast)
{
    if (sm_mw_palette_in_use() && is_relative(colour))
        g_palette.noted.emplace_back(colour, contrast);
}

void sm_mw_palette_release_noted(void)
{
    // The list is taken over first and then worked through. A colour noted twice drops two
    // references.
    auto noted = std::move(g_palette.noted);
    g_palette.noted.clear();
    for (const auto &[colour, contrast] : noted)
        sm_mw_palette_color_release(colour, contrast);
}

COLORREF sm_mw_color_rgb(COLORREF colour)
{
    if (!sm_mw_palette_in_use() || !is_relative(colour))
        return colour;
    int i = index_of(colour);
    // An entry that is free or past the end has no dependable colour, so black is answered.
    if (i > g_palette.last || free_dynamic(i))
        return 0;
    return RGB(entry(i).peRed, entry(i).peGreen, entry(i).peBlue);
}

} // extern "C"
