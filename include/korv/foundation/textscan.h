/*
 * textscan.h - a text read as the scripts read it, up to a stop: a quote
 * (" ' `) runs to the same quote, a backslash inside it keeps the next
 * character, and "(" and "[" nest to their ")" and "]".
 */
#ifndef KORV_FOUNDATION_TEXTSCAN_H
#define KORV_FOUNDATION_TEXTSCAN_H

/* The first character outside quotes at which stop(character, depth)
   holds, asked before the character opens or closes a bracket; the end of
   the text when none. */
template <class Stop> const char *text_scan(const char *p, Stop stop)
{
    int depth = 0;
    char quote = 0;
    for (; *p; ++p) {
        char c = *p;
        if (quote) {
            if (c == '\\' && p[1])
                ++p;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`')
            quote = c;
        else if (stop(c, depth))
            break;
        else if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
    }
    return p;
}

#endif
