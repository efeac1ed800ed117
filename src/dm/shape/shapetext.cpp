/*
 * shapetext.cpp - items of the output-shaping statements.
 */
#include "shapetext.h"

#include "dmtext.h"
#include "korv/foundation.h"

namespace {
// Splits statement text into items and checks plain names. The caller passes a cursor that moves
// past the item and any white space after it, but stays on a comma, so the caller decides what a
// comma means.
bool is_quote(char c) { return c == '\'' || c == '"' || c == '`'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
} // namespace

int dm_shape_item(const char **cursor, size_t keep, std::string *out)
{
    const char *p = dm_skip_space(*cursor);
    out->clear();
    if (*p == '\0' || *p == ',') {
        *cursor = p;
        return SHAPE_ITEM_NONE;
    }
    if (is_quote(*p)) {
        char quote = *p++;
        const char *start = p;
        while (*p && *p != quote)
            ++p;
        // The caller's cursor has not moved yet, so it still stands before the bad item.
        if (*p != quote)
            return SHAPE_ITEM_BAD;
        size_t n = static_cast<size_t>(p - start);
        // Surplus characters are dropped from the copy only. An empty pair of quotes still counts
        // as a quoted item.
        out->assign(start, n < keep ? n : keep);
        *cursor = dm_skip_space(p + 1);
        return SHAPE_ITEM_QUOTED;
    }
    const char *start = p;
    while (*p && !is_space(*p) && *p != ',')
        ++p;
    size_t n = static_cast<size_t>(p - start);
    out->assign(start, n < keep ? n : keep);
    *cursor = dm_skip_space(p);
    return SHAPE_ITEM_NAME;
}

bool dm_shape_plain_name(const std::string &name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        // Made unsigned so that bytes above 127 do not reach the test as negative values.
        unsigned char u = static_cast<unsigned char>(c);
        if (!(sm_isalnum(u) || c == '_' || c == '@' || c == '.' || c == '$'))
            return false;
    }
    return true;
}
