/*
 * editmask.cpp - compiling, printing, merging, stripping and checking edit
 * masks, and the offsets between displayed text and data.
 *
 * Only the first min(length, positions) mask positions count. A
 * right-justified field aligns that part of the mask with its end, so display
 * position p maps to mask position p - (length - n).
 */
#include "editmask.h"

#include <cstring>

#include "edchars.h"

namespace {
// Every walk over a mask below goes through this mapping between display positions and mask pairs,
// so both justifications share one set of loops. It only borrows the mask pointer. A null mask
// gives n = 0, and index() then answers -1 for each position.
struct Layout {
    const char *mask = nullptr;
    int length = 0; /* field length */
    int n = 0;      /* mask positions that count */
    bool right = false;

    Layout(const char *m, int len, bool r) : mask(m), length(len < 0 ? 0 : len), right(r)
    {
        // Each position takes two bytes of the stored form, a kind and a character.
        int positions = m ? static_cast<int>(std::strlen(m) / 2) : 0;
        n = positions < length ? positions : length;
    }
    /* Mask position under display position p, -1 beyond the mask. */
    int index(int p) const
    {
        // In a right-justified field of length 10 with 4 mask positions, display position 6 maps
        // to mask position 0, and position 5 lies outside the mask.
        int i = right ? p - (length - n) : p;
        return (p < 0 || p >= length || i < 0 || i >= n) ? -1 : i;
    }
    // The index must be one that index() accepted; -1 would read before the mask.
    bool is_data(int i) const { return mask[2 * i] == '1'; }
    char item(int i) const { return mask[2 * i + 1]; }
    /* First and last display positions the mask covers. */
    int first() const { return right ? length - n : 0; }
};

/* Character at index i of a text, blank beyond its end. */
char at(const char *text, int text_length, int i)
{
    // Negative indexes count as blank too: right-justified merging and checking step below 0 once
    // the data runs out.
    return (i >= 0 && i < text_length) ? text[i] : ' ';
}

int text_len(const char *text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

bool fits_class(char cls, char c)
{
    switch (cls) {
    case '9':
        return ed_isdigit(static_cast<unsigned char>(c));
    case 'A':
        return ed_isdigit(static_cast<unsigned char>(c)) || ed_isalpha(static_cast<unsigned char>(c));
    case 'X':
        return ed_isalpha(static_cast<unsigned char>(c));
    // The class * ends up here and takes any character.
    default:
        return true;
    }
}
} // namespace

int editmask_compile(const char *source, char *out, size_t size)
{
    size_t k = 0;
    // The source \9- gives the stored form 190-, a digit position followed by a literal dash. A
    // doubled backslash gives a literal backslash.
    for (const char *s = source; *s; ++s) {
        char kind = '0', c = *s;
        if (c == '\\') {
            c = *++s;
            if (c == '9' || c == 'A' || c == 'X' || c == '*')
                kind = '1';
            else if (c != '\\')
                return -1; /* also the end of the source */
        }
        // Room for this pair and the closing NUL.
        if (k + 3 > size)
            return -1;
        out[k++] = kind;
        out[k++] = c;
    }
    if (size == 0)
        return -1;
    out[k] = '\0';
    return static_cast<int>(k);
}

int editmask_compile_checked(const char *source, char *out)
{
    if (std::strlen(source) > EDITMASK_MAX_SOURCE)
        return PR_E_BAD_MASK;
    // The buffer of 254 bytes takes 126 pairs and the NUL, so a mask of more than 126 positions is
    // refused even when its source is short enough.
    int n = editmask_compile(source, out, EDITMASK_MAX_STORED + 1);
    return n < 0 ? PR_E_BAD_MASK : n;
}

int editmask_print(char *out, size_t size, const char *stored)
{
    if (size == 0)
        return 0;
    size_t k = 0;
    int positions = text_len(stored) / 2;
    for (int i = 0; i < positions; ++i) {
        char kind = stored[2 * i], c = stored[2 * i + 1];
        // The reverse of compiling: data classes and literal backslashes get their backslash back,
        // so the output compiles to the same pairs.
        bool escaped = kind == '1' || c == '\\';
        // An escape and its character are written together or not at all, and one byte stays free
        // for the NUL.
        if (k + (escaped ? 2 : 1) >= size)
            break;
        if (escaped)
            out[k++] = '\\';
        out[k++] = c;
    }
    out[k] = '\0';
    return static_cast<int>(k);
}

void editmask_strip_into(const char *mask, const char *text, char *out, int length, bool right)
{
    Layout m(mask, length, right);
    // The output is blanked before the text is read, so the two must not overlap; out needs length
    // + 1 bytes.
    std::memset(out, ' ', static_cast<size_t>(m.length));
    out[m.length] = '\0';
    int tlen = text_len(text);
    int k = right ? m.length - 1 : 0;
    // Works from the aligned end. With the mask \9\9-\9\9 and length 5, the text 12-34 becomes
    // 1234 with a blank after it, or before it when right-justified.
    for (int j = 0; j < m.n; ++j) {
        int p = right ? m.length - 1 - j : j;
        int i = m.index(p);
        char c = at(text, tlen, p);
        /* A character typed over a literal survives as data. */
        if (!m.is_data(i) && c == m.item(i))
            continue;
        out[k] = c;
        k += right ? -1 : 1;
    }
}

void editmask_merge_into(const char *mask, const char *data, char *out, int length, bool right)
{
    Layout m(mask, length, right);
    std::memset(out, ' ', static_cast<size_t>(m.length));
    out[m.length] = '\0';
    int dlen = text_len(data);
    // Right-justified data is taken from its last character backwards. With the mask \9\9-\9\9 and
    // length 5, the data 34 gives two blanks, the dash and 34.
    int k = right ? dlen - 1 : 0;
    for (int j = 0; j < m.n; ++j) {
        int p = right ? m.length - 1 - j : j;
        int i = m.index(p);
        if (m.is_data(i)) {
            // Once the data is used up, at() supplies blanks, so the literals still appear.
            out[p] = at(data, dlen, k);
            k += right ? -1 : 1;
        } else {
            out[p] = m.item(i);
        }
    }
}

int editmask_check_data(const char *mask, const char *data, int length, bool right)
{
    Layout m(mask, length, right);
    int dlen = text_len(data);
    int k = right ? dlen - 1 : 0;
    for (int j = 0; j < m.n; ++j) {
        int i = m.index(right ? m.length - 1 - j : j);
        if (!m.is_data(i))
            continue;
        char c = at(data, dlen, k);
        k += right ? -1 : 1;
        // A blank fits every class, so unfilled positions pass here; editmask_filled_data is the
        // test for those.
        if (c != ' ' && !fits_class(m.item(i), c))
            return -1;
    }
    /* What is left of the data, within the field's length, must be blank. */
    if (right) {
        // dlen - 1 - k is the number of characters already matched, so only the last m.length
        // characters of the data are examined.
        for (int used = dlen - 1 - k; k >= 0 && used < m.length; --k, ++used)
            if (data[k] != ' ')
                return -1;
    } else {
        for (; k < dlen && k < m.length; ++k)
            if (data[k] != ' ')
                return -1;
    }
    return 0;
}

int editmask_filled_data(const char *mask, const char *data, int length, bool right)
{
    Layout m(mask, length, right);
    int dlen = text_len(data);
    int need = m.length;
    if (mask) {
        int literals = m.length - m.n; /* positions beyond the mask count like literals */
        for (int i = 0; i < m.n; ++i)
            literals += m.is_data(i) ? 0 : 1;
        // A mask without data positions leaves nothing to fill, so the field counts as filled.
        if (literals >= m.length)
            return 1;
        // With the mask \9\9-\9\9 and length 5 there is one literal, so 4 characters are needed.
        need = m.length - literals;
    }
    if (dlen < need)
        return 0;
    // Right-justified data has its significant characters at the end, so the last need characters
    // are tested.
    int start = (mask && right) ? dlen - need : 0;
    for (int i = start; i < start + need; ++i)
        if (data[i] == ' ')
            return 0;
    return 1;
}

int editmask_literal_count(const MASK_VIEW &element, int n)
{
    Layout m(element.mask, element.length, element.right);
    if (!element.mask)
        return 0;
    if (n > m.length)
        n = m.length;
    int count = 0;
    // Counts over the first n positions from the aligned end, which is the right edge for a
    // right-justified field.
    for (int j = 0; j < n; ++j) {
        int i = m.index(m.right ? m.length - 1 - j : j);
        if (i >= 0 && !m.is_data(i))
            ++count;
    }
    return count;
}

int editmask_data_offset(const MASK_VIEW &element, int x)
{
    Layout m(element.mask, element.length, element.right);
    if (x < 0)
        x = 0;
    if (x > m.length)
        x = m.length;
    if (!element.mask)
        return x;
    // Left-justified, the data positions before x are counted; right-justified, those from x to
    // the end, taken from the length. With the mask \9\9-\9\9 and length 5, x = 3 gives 2 on the
    // left and 5 - 2 = 3 on the right.
    int from = m.right ? x : 0, to = m.right ? m.length : x, count = 0;
    for (int p = from; p < to; ++p) {
        int i = m.index(p);
        if (i >= 0 && m.is_data(i))
            ++count;
    }
    return m.right ? m.length - count : count;
}

int editmask_data_offset_at(const MASK_VIEW &element, int x)
{
    // Here x names a character rather than the gap before it. Right-justified, the gap after it is
    // converted and one step taken back, so the last position of a field of length 5 gives 5 - 1 =
    // 4.
    if (element.right)
        return editmask_data_offset(element, x + 1) - 1;
    return editmask_data_offset(element, x);
}

int editmask_display_offset(const MASK_VIEW &element, int data_offset)
{
    Layout m(element.mask, element.length, element.right);
    if (!element.mask)
        return data_offset;
    int found = -1, seen = 0;
    if (data_offset < 0)
        data_offset = 0;
    if (!m.right) {
        // With the mask \9\9-\9\9, data offset 2 is the third data position, which is display
        // position 3.
        for (int p = m.first(); p < m.first() + m.n; ++p) {
            if (!m.is_data(m.index(p)))
                continue;
            found = p; /* the last one seen stands in when there are too few */
            if (seen++ == data_offset)
                break;
        }
        return found < 0 ? 0 : found;
    }
    // For length 5 and data offset 2 the number is 3. Counting data positions back from the end of
    // \9\9-\9\9 passes 4 and 3, skips the dash and stops at 1.
    int number = m.length - data_offset; /* counted from the end, the last being 1 */
    if (number < 1)
        number = 1;
    for (int p = m.length - 1; p >= m.first(); --p) {
        if (!m.is_data(m.index(p)))
            continue;
        found = p;
        if (++seen == number)
            break;
    }
    return found < 0 ? m.length - 1 : found;
}

int field_position_is_data(const MASK_VIEW &element, int char_edit, int ch, int position)
{
    // These edits decide by the character shown: punctuation takes no input, and the mask is not
    // consulted.
    if (char_edit == DIGIT || char_edit == ALPHA || char_edit == ALPHNUM)
        return ed_ispunct(ch) ? -1 : 0;
    if (element.mask) {
        Layout m(element.mask, element.length, element.right);
        int i = m.index(position);
        // Positions beyond the mask refuse input just as literals do.
        if (i < 0 || !m.is_data(i))
            return -1;
    }
    return 0;
}
