/*
 * edchars.h - character classes of the engine's single-byte code page
 * (Latin-1), as the field edits see them.
 */
#ifndef KORV_EDCHARS_H
#define KORV_EDCHARS_H

inline bool ed_isdigit(int c) { return c >= '0' && c <= '9'; }

inline bool ed_isalpha(int c)
{
    c &= 0xff;
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xc0 && c != 0xd7 && c != 0xf7);
}

inline bool ed_ispunct(int c)
{
    c &= 0xff;
    return (c > ' ' && c < 0x7f && !ed_isdigit(c) && !ed_isalpha(c)) ||
           (c >= 0xa1 && c <= 0xbf) || c == 0xd7 || c == 0xf7;
}

inline int ed_tolower(int c)
{
    c &= 0xff;
    if ((c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7))
        return c + 32;
    return c;
}

#endif
