/*
 * keywords.cpp - reading the words of DBMS statements: keywords (upper
 * case, at most 31 characters kept), names, and lookups in sorted word
 * tables.
 */
#include <cstring>

#include "stmtstate.h"
#include "korv/foundation.h"

namespace {
/* The last word read; valid until the next read. */
char g_keyword[DM_KEYWORD_MAX + 1];

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_word_char(char c)
{
    // A plain char may be negative, and the character test must see a value from 0 to 255.
    unsigned char u = static_cast<unsigned char>(c);
    return c == '_' || sm_isalnum(u);
}
const char *skip_space(const char *p)
{
    while (*p && is_space(*p))
        ++p;
    return p;
}
} // namespace

// Returns a shared buffer that the next read overwrites, so a word needed longer has to be copied.
// With no word character at the cursor the result is empty and only blanks are skipped.
const char *dm_keyword_read(const char **cursor, int *length)
{
    const char *p = skip_space(*cursor);
    int n = 0;
    while (*p && is_word_char(*p)) {
        // Characters beyond the limit are dropped but still consumed, so the cursor ends behind
        // the whole word.
        if (n < DM_KEYWORD_MAX)
            g_keyword[n++] = static_cast<char>(sm_toupper(static_cast<unsigned char>(*p)));
        ++p;
    }
    g_keyword[n] = '\0';
    *cursor = skip_space(p);
    if (length)
        *length = n;
    return g_keyword;
}

int dm_keyword_compare(const char *a, const char *b)
{
    if (*a != *b)
        return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
    return std::strcmp(a, b);
}

// Binary search, so the table must be in byte order. The cursor moves past the word only on a
// match; a miss or an empty word restores it and gives -1, which is why codes in a table must not
// be negative.
int dm_keyword_lookup(const char **cursor, const DM_WORD *table, int rows)
{
    const char *start = *cursor;
    const char *word = dm_keyword_read(cursor, nullptr);
    int low = 0, high = rows - 1;
    while (*word && low <= high) {
        int mid = (low + high) / 2;
        int c = dm_keyword_compare(word, table[mid].word);
        if (c == 0)
            return table[mid].code;
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    *cursor = start;
    return -1;
}

// A name ends only at a blank, so punctuation belongs to it, and its case is kept. A name longer
// than keep is cut, but the cursor still passes all of it.
std::string dm_name_read(const char **cursor, size_t keep)
{
    const char *p = skip_space(*cursor);
    const char *start = p;
    while (*p && !is_space(*p))
        ++p;
    size_t n = static_cast<size_t>(p - start);
    std::string name(start, n < keep ? n : keep);
    *cursor = skip_space(p);
    return name;
}

// Works in place, and a null text is accepted and left alone.
void dm_text_upper(char *text)
{
    for (; text && *text; ++text)
        *text = static_cast<char>(sm_toupper(static_cast<unsigned char>(*text)));
}

void dm_text_lower(char *text)
{
    for (; text && *text; ++text)
        *text = static_cast<char>(sm_tolower(static_cast<unsigned char>(*text)));
}
