/*
 * dmtext.h - white space in statement texts: blanks, tabs and line ends
 * separate words; nothing else does.
 */
#ifndef KORV_DMTEXT_H
#define KORV_DMTEXT_H

inline const char *dm_skip_space(const char *p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return p;
}

/* Whether only white space is left. */
inline bool dm_at_end(const char *p) { return *dm_skip_space(p) == '\0'; }

#endif
