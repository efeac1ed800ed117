/*
 * textmeasure.cpp - text extents with an optional tab stop, the
 * character under a pixel position, blank trimming and mnemonic marking.
 */
#include "textmeasure.h"

#include <cstring>

extern "C" {

// Measures ANSI text through GDI and prepares label strings. The character search rests on the
// extent function: it measures ever closer prefixes with the same tab stop until two neighbours
// bracket the pixel position. Trimming and marking work on plain C strings and need no device
// context.
int sm_mw_text_extent(HDC dc, const char *text, int count, int tab_stop, SIZE *size)
{
    if (count < 0 || !size)
        return 0;
    if (tab_stop == 0)
        return GetTextExtentPoint32A(dc, text ? text : "", count, size) ? 1 : 0;
    DWORD packed = GetTabbedTextExtentA(dc, text ? text : "", count, 1, &tab_stop);
    size->cx = LOWORD(packed);
    size->cy = HIWORD(packed);
    return 1;
}

int sm_mw_text_fit_chars(HDC dc, int x, const char *text, int count, int tab_stop)
{
    if (x < 1 || count <= 0)
        return 0;
    SIZE full{};
    sm_mw_text_extent(dc, text, count, tab_stop, &full);
    if (x >= full.cx)
        return count;
    // Bisection keeps the extent of low at or below x and that of high above it; an exact hit on
    // low ends it early.
    int low = 0, high = count;
    int low_width = 0, high_width = full.cx;
    while (low_width < x && x < high_width && high - low > 1) {
        int middle = (low + high) / 2;
        SIZE at{};
        sm_mw_text_extent(dc, text, middle, tab_stop, &at);
        if (at.cx <= x) {
            low = middle;
            low_width = at.cx;
        } else {
            high = middle;
            high_width = at.cx;
        }
    }
    // With 10-pixel characters in a longer text, x = 14 gives 1 and x = 15 gives 2.
    return x - low_width < high_width - x ? low : high;
}

char *sm_mw_text_trim(char *text, int flag)
{
    if (!text)
        return text;
    size_t n = std::strlen(text);
    while (n > 1 && text[n - 1] == ' ')
        text[--n] = '\0';
    // The result may then point past the start of the buffer, so it is not the pointer to free.
    if (flag)
        while (*text == ' ')
            ++text;
    return text;
}

// The destination must hold up to twice the source plus two characters; "a&b" with index 1 becomes
// "a&&&b".
void sm_mw_text_mnemonic(const char *source, char *destination, int index)
{
    if (!destination)
        return;
    const char *s = source ? source : "";
    char *d = destination;
    for (int i = 0; s[i]; ++i) {
        if (i == index)
            *d++ = '&';
        if (s[i] == '&')
            *d++ = '&';
        *d++ = s[i];
    }
    *d = '\0';
}

} // extern "C"
