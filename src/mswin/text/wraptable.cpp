/*
 * wraptable.cpp - the line starts of a word-wrapped control, fitted by
 * pixel width, and their incremental re-wrap: only the lines from the one
 * before an edit to the first unchanged break are measured, the rest are
 * shifted.
 */
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "mtextint.h"

namespace {

// Keeps the table of line starts from which a wrapped control derives line numbers, lengths and
// row texts. A rebuild drops the table and wraps the whole text; an edit wraps from the line
// before it and reuses the old tail once the breaks agree again. Both get each next start by
// reading a chunk of text and asking mt_wrap_fit how many characters belong on the line. The table
// holds one entry more than there are lines, the end of the text, so a line's length is the
// difference of two neighbouring entries.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

/* Room for at least entries; false when memory runs out. */
bool table_reserve(MTEXT_STATE *s, int entries)
{
    if (entries <= s->capacity)
        return true;
    // Growing by five screens of lines at a time keeps reallocation rare while typing.
    int step = (s->visible > 0 ? s->visible : 1) * 5;
    int capacity = s->capacity;
    while (capacity < entries)
        capacity += step;
    // The old table stays in place until the new one is allocated, so a failure leaves the state
    // usable.
    auto *grown = static_cast<int32_t *>(std::calloc(static_cast<size_t>(capacity), sizeof(int32_t)));
    if (!grown)
        return false;
    if (s->starts)
        std::memcpy(grown, s->starts, static_cast<size_t>(s->capacity) * sizeof(int32_t));
    std::free(s->starts);
    s->starts = grown;
    s->capacity = capacity;
    return true;
}

int read_text(MTEXT_STATE *s, int offset, char *buffer, int count)
{
    if (!s->read || count <= 0)
        return 0;
    int n = s->read(s->data, offset, buffer, count);
    // Clamping the callback's count lets callers use it as an index into their buffer.
    return n < 0 ? 0 : n > count ? count : n;
}

bool ends_with_newline(MTEXT_STATE *s, int end)
{
    char c = 0;
    return end > 0 && read_text(s, end - 1, &c, 1) == 1 && c == '\n';
}

} // namespace

int mt_line_start(const MTEXT_STATE *s, int line)
{
    if (!s->starts || line <= 0)
        return 0;
    // Lines past the last yield the end of the text, so asking for line + 1 works on the last line
    // too.
    if (line > s->last_line + 1)
        line = s->last_line + 1;
    return s->starts[line];
}

int mt_line_length(const MTEXT_STATE *s, int line)
{
    if (line < 0 || line > s->last_line)
        return 0;
    return mt_line_start(s, line + 1) - mt_line_start(s, line);
}

int mt_line_of_offset(const MTEXT_STATE *s, int offset)
{
    for (int i = 0; i < s->last_line; ++i)
        if (mt_line_start(s, i) <= offset && offset < mt_line_start(s, i + 1))
            return i;
    return s->last_line;
}

// Tries the text up to the newline or the end of the chunk, then drops one word at a time until
// the rest fits. With 10-pixel characters and 75 pixels, "hello big world" fails at 15 and 9
// characters and fits at 5; the blank after "hello" is added back, so the line takes 6, provided
// s->width allows it.
int mt_wrap_fit(MTEXT_STATE *s, HDC dc, const char *text, int count)
{
    if (count <= 0)
        return 0;
    int avail = s->text.right - s->text.left;
    const void *newline = std::memchr(text, '\n', static_cast<size_t>(count));
    int end = newline ? static_cast<int>(static_cast<const char *>(newline) - text) : count - 1;
    int trailing = 0;
    int failed = count;
    for (;;) {
        int n = end + 1;
        if (mt_text_width(s, dc, text, n) <= avail) {
            // Blanks at the break are counted but not measured: they may hang over the right edge
            // and do not start the next line.
            int length = n + trailing;
            return length < s->width ? length : s->width > 0 ? s->width : length;
        }
        failed = n;
        while (end > 0 && !blank(text[end]))
            --end;
        if (end == 0)
            break;
        trailing = 0;
        while (end > 0 && blank(text[end])) {
            --end;
            ++trailing;
        }
        if (end == 0)
            break;
    }
    /* One word longer than the line: as much of it as fits. */
    int m = failed - 1;
    if (s->width > 0 && m > s->width)
        m = s->width;
    while (m > 1 && mt_text_width(s, dc, text, m) > avail)
        --m;
    // At least one character is taken even when none fits; otherwise the caller's offset would
    // never advance.
    return m < 1 ? 1 : m;
}

// The offsets start and end give the replaced range in the old text, inserted the length of its
// replacement. Returns the line from which numbers and texts are unchanged, or else the last line,
// counted in the old table if that was longer.
int mt_wrap_from(MTEXT_STATE *s, HDC dc, int line, int inserted, int start, int end)
{
    const bool had_table = s->starts != nullptr;
    const int old_last = had_table ? s->last_line : -1;
    if (line < 0 || !had_table)
        line = 0;
    if (line > old_last + 1)
        line = old_last + 1 > 0 ? old_last + 1 : 0;
    // A shortened first word may now fit on the previous line, so wrapping begins there.
    const int first = line > 0 ? line - 1 : 0;
    const int delta = inserted - (end - start);
    const int insert_end = start + inserted;
    const int room = s->width > 0 ? s->width + 1 : 1;
    std::vector<int32_t> fresh;
    std::vector<char> chunk(static_cast<size_t>(room) + 1);
    int offset = had_table ? mt_line_start(s, first) : 0;
    int old = line;             /* old line searched for the resynchronisation */
    int resync_new = -1, resync_old = -1;
    try {
        for (;;) {
            fresh.push_back(offset);
            // Inside the inserted text an equal offset would prove nothing; only past it is the
            // text the old one, shifted by delta.
            if (had_table && offset >= insert_end) {
                while (old <= old_last && s->starts[old] + delta < offset)
                    ++old;
                /* the empty line after a final newline is no anchor: the
                   edit may have removed that newline */
                if (old <= old_last && s->starts[old] + delta == offset && s->starts[old + 1] > s->starts[old]) {
                    resync_old = old;
                    resync_new = first + static_cast<int>(fresh.size()) - 1;
                    // Copying runs through old_last + 1 to bring the end offset along.
                    for (int k = old + 1; k <= old_last + 1; ++k)
                        fresh.push_back(s->starts[k] + delta);
                    break;
                }
            }
            int n = read_text(s, offset, chunk.data(), room);
            if (n == 0)
                break;
            offset += mt_wrap_fit(s, dc, chunk.data(), n);
        }
    } catch (const std::bad_alloc &) {
        if (fresh.empty())
            return s->last_line;
    }
    /* fresh holds the starts of lines first.. and the end offset last */
    int lines = static_cast<int>(fresh.size()) - 1;
    int new_last = first + lines - 1;
    if (new_last < 0)
        new_last = 0;
    int text_end = fresh.back();
    /* a resynchronised tail brought its own empty last line along */
    bool extra = resync_new < 0 && ends_with_newline(s, text_end);
    int last = extra ? new_last + 1 : new_last;
    if (!table_reserve(s, last + 2)) {
        last = s->capacity - 2;
        if (last < 0)
            return s->last_line;
    }
    for (int k = 0; k < static_cast<int>(fresh.size()) && first + k < s->capacity; ++k)
        s->starts[first + k] = fresh[static_cast<size_t>(k)];
    if (lines == 0)
        s->starts[0] = 0;
    // This fills the empty last line's start, the end entry and all spare entries alike.
    for (int k = new_last + 1; k < s->capacity; ++k)
        s->starts[k] = text_end;
    s->last_line = last;
    int result = resync_new >= 0 && resync_new == resync_old ? resync_new : last;
    if (result == last && last < old_last)
        result = old_last;
    return result;
}

void mt_wrap_free(MTEXT_STATE *s)
{
    std::free(s->starts);
    s->starts = nullptr;
    s->capacity = 0;
    s->last_line = 0;
}

// The buffer must hold width characters and gets no terminator; the row is padded with blanks, and
// the result counts the text without newline or padding.
int mt_wrap_line_read(MTEXT_STATE *s, int line, char *buffer, int width)
{
    if (width <= 0)
        return 0;
    std::memset(buffer, ' ', static_cast<size_t>(width));
    if (line < 0 || line > s->last_line || !s->starts)
        return 0;
    int length = mt_line_length(s, line);
    if (length <= 0)
        return 0;
    std::vector<char> text(static_cast<size_t>(length));
    int n = read_text(s, mt_line_start(s, line), text.data(), length);
    while (n > 0 && (text[static_cast<size_t>(n) - 1] == '\n' || text[static_cast<size_t>(n) - 1] == '\0'))
        --n;
    if (n > width)
        n = width;
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    return n;
}

void mt_wrap_rebuild(MTEXT_STATE *s)
{
    // Freeing first makes mt_wrap_from treat every line as new, and no stale table remains if the
    // control has no width.
    mt_wrap_free(s);
    if (s->text.right - s->text.left <= 0)
        return;
    HGDIOBJ old = nullptr;
    HDC dc = mt_dc(s, &old);
    if (!dc)
        return;
    mt_wrap_from(s, dc, 0, 0, 0, 0);
    mt_dc_release(s, dc, old);
    mt_rows_read(s, 0, s->visible - 1);
}
