/*
 * dttokens.cpp - the %-token language of date/time formats: scanning,
 * expanding the predefined formats, and converting between tokens and the
 * localised names a developer sees.
 */
#include <cstring>
#include <new>

#include "dtime.h"
#include "edmsg.h"
#include "edstate.h"
#include "korv/foundation/smmem.h"

namespace {
// Position is meaning here: an index is at once the TK_ value, the index into the loaded names and
// the offset from FM_YR4. A new token must go in at the same place in each. Case counts, as m is
// the month and M the minute.
const char *const token_text[TK_COUNT] = {
    "4y", "2y", "m",  "0m", "d",  "0d", "h",  "0h", "M",  "0M", "s",  "0s", "+d", "p", "3d",
    "*d", "3m", "*m", "0f", "1f", "2f", "3f", "4f", "5f", "6f", "7f", "8f", "9f", ".d",
};

// A letter of this kind ends a token. Accented letters do not, so the scanner passes over them as
// it does over digits and signs.
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/* Appends to a bounded buffer; false once it is full. */
struct Sink {
    char *buf;
    // The buffer must have max + 1 bytes, which leaves end() room for the NUL even when the sink
    // is full.
    int max; /* characters, the NUL not counted */
    int len = 0;
    bool put(char c)
    {
        if (len >= max)
            return false;
        buf[len++] = c;
        return true;
    }
    // A negative n copies up to the NUL. When the sink fills up midway, the part already copied
    // stays.
    bool puts(const char *s, int n = -1)
    {
        for (int i = 0; n < 0 ? s[i] != '\0' : i < n; ++i)
            if (!put(s[i]))
                return false;
        return true;
    }
    void end() { buf[len] = '\0'; }
};

/* The localised names, loaded once from the messages. */
bool names_load()
{
    EditState &s = edit_state();
    if (s.names_loaded)
        return true;
    try {
        int longest = 0;
        for (int i = 0; i < DATE_TOKEN_COUNT; ++i) {
            s.names[i] = edit_msg(FM_YR4 + i);
            if (static_cast<int>(s.names[i].size()) > longest)
                longest = static_cast<int>(s.names[i].size());
        }
        // local_to_format starts its search at this length.
        s.longest_name = longest;
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Set only after the whole loop has succeeded; when memory runs out midway the flag stays
    // false and the next call loads all names again.
    s.names_loaded = true;
    return true;
}

/* Scans one item from *cursor (see format_token_next). */
const char *scan_item(const char **cursor, int *length)
{
    const char *p = *cursor;
    if (!p || !*p)
        return nullptr;
    if (p[0] == '%') {
        // A doubled percent sign is one literal item: length 0, with the pointer on the first sign
        // and the cursor moved past both.
        if (p[1] == '%') {
            *cursor = p + 2;
            *length = 0;
            return p;
        }
        const char *q = p + 1;
        while (*q && !ascii_letter(*q))
            ++q;
        // A percent sign with no letter after it ends the scan, and the rest of the format is
        // dropped.
        if (!*q) {
            *cursor = q;
            return nullptr;
        }
        *cursor = q + 1;
        *length = static_cast<int>(q - p);
        // The item starts after the percent sign and is not NUL-terminated, so callers need the
        // length. For %0m/ it is 2, covering 0m, and the cursor is left on the slash.
        return p + 1;
    }
    *cursor = p + 1;
    *length = 0;
    return p;
}
} // namespace

const char *format_token_next(const char *text, int *length)
{
    EditState &s = edit_state();
    // A null text continues from the position kept in the edit state, so only one such scan can
    // run at a time.
    if (text)
        s.token_scan = text;
    int n = 0;
    const char *item = scan_item(&s.token_scan, &n);
    if (length)
        *length = n;
    return item;
}

int token_lookup(const char *token, int length)
{
    // Both length and characters must agree, since the token is followed by the rest of the format
    // rather than a NUL.
    for (int i = 0; i < TK_COUNT; ++i)
        if (static_cast<int>(std::strlen(token_text[i])) == length &&
            std::strncmp(token_text[i], token, static_cast<size_t>(length)) == 0)
            return i;
    return -1;
}

char *predefined_expand(const char *format)
{
    char *out = scratch_buffer();
    Sink sink{out, SCRATCH_SIZE - 1};
    // A local cursor leaves the shared position of format_token_next alone.
    const char *cursor = format;
    int n;
    for (const char *item; (item = scan_item(&cursor, &n));) {
        if (n == 0) {
            // The percent sign stays doubled because the result is itself a format that gets
            // scanned again.
            if (!(*item == '%' ? sink.puts("%%") : sink.put(*item)))
                break;
            continue;
        }
        int tk = token_lookup(item, n);
        bool ok = true;
        // The message text is copied as it is, so a predefined token inside it is not expanded
        // further. Tokens not in the table are dropped.
        if (tk >= TK_DEF0 && tk <= TK_DEF9)
            ok = sink.puts(edit_msg(SM_0DEF_DTIME + tk - TK_DEF0));
        else if (tk >= 0)
            ok = sink.put('%') && sink.puts(item, n);
        if (!ok)
            break;
    }
    sink.end();
    return out;
}

int name_table_find(const char *const *table, int count, const char *text, int n)
{
    // The n > 0 test keeps an empty name from matching.
    for (int i = 0; i < count; ++i)
        if (n > 0 && static_cast<int>(std::strlen(table[i])) == n &&
            std::strncmp(table[i], text, static_cast<size_t>(n)) == 0)
            return i;
    return -1;
}

int format_to_local(const char *format, char *out)
{
    if (!names_load())
        return -1;
    const EditState &s = edit_state();
    Sink sink{out, SCRATCH_SIZE - 1};
    const char *cursor = format;
    int n;
    for (const char *item; (item = scan_item(&cursor, &n));) {
        int tk = n ? token_lookup(item, n) : -1;
        // A doubled percent sign comes out single, and an unknown token produces nothing.
        bool ok = n == 0 ? sink.put(*item) : tk < 0 || sink.puts(s.names[tk].c_str());
        if (!ok)
            break;
    }
    sink.end();
    return 0;
}

int local_to_format(const char *text, char *out)
{
    if (!names_load())
        return -1;
    const EditState &s = edit_state();
    const char *table[DATE_TOKEN_COUNT];
    for (int i = 0; i < DATE_TOKEN_COUNT; ++i)
        table[i] = s.names[i].c_str();
    // At most 251 characters are written, so out needs 252 bytes with the NUL.
    Sink sink{out, 251};
    auto literal = [&sink](const char *p, int n) {
        for (int i = 0; i < n; ++i)
            if (!(p[i] == '%' ? sink.puts("%%") : sink.put(p[i])))
                return false;
        return true;
    };
    for (const char *p = text; *p;) {
        int idx = -1, len = s.longest_name;
        // Longest first, so that a name which begins with another, shorter name is not cut short
        // by it.
        for (; len > 0; --len)
            if ((idx = name_table_find(table, DATE_TOKEN_COUNT, p, len)) >= 0)
                break;
        bool ok;
        if (idx < 0) {
            // No name starts here, so one character is taken as text and the search resumes at the
            // next.
            len = 1;
            ok = literal(p, 1);
        } else if (idx >= TK_DEF0 && idx <= TK_DEF9) {
            ok = literal(p, len); /* names of the predefined formats stay text */
        } else {
            ok = sink.put('%') && sink.puts(token_text[idx]);
        }
        if (!ok) {
            sink.end();
            return -2;
        }
        p += len;
    }
    sink.end();
    return 0;
}
