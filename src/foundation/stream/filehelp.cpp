/*
 * filehelp.cpp - remote-aware file copy, move, remove and existence tests,
 * the character classes of the system code page (Latin-1), and the bracket
 * matcher of statement parsers.
 */
#include <cstring>

#include "korv/foundation/hookcells.h"
#include "korv/foundation/osfile.h"
#include "vodisk.h"
#include "korv/foundation/vofile.h"

namespace {
/* A name with "!" belongs to the middleware layer, when one is installed. */
middleware_hook_fn remote_hook(const char *name)
{
    middleware_hook_fn hook = hook_cells().middleware_hook;
    return hook && name && std::strchr(name, '!') ? hook : nullptr;
}

/* Opens for reading (flags 0) or for writing, created and locked (flags 7).
 * Answers 0 with the stream, or the error. */
int open_stream(const char *name, int flags, QFILE **out)
{
    *out = nullptr;
    if (middleware_hook_fn hook = remote_hook(name)) {
        MW_FILE_OPEN_REC rec{name, flags, out};
        int answer = hook(MW_FILE_OPEN, &rec);
        if (answer != 0) {
            if (*out)
                vofile_close(*out, 0);
            *out = nullptr;
            return answer;
        }
        return *out ? 0 : -1;
    }
    *out = vodisk_open(name, flags);
    return *out ? 0 : -1;
}

/* Latin-1 letters: ASCII, the feminine and masculine ordinals, micro, and
 * 0xC0-0xFF without the multiplication and division signs. */
bool latin_upper(int c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
bool latin_lower(int c) { return (c >= 'a' && c <= 'z') || c == 0xB5 || (c >= 0xDF && c <= 0xFF && c != 0xF7); }
bool latin_alpha(int c) { return latin_upper(c) || latin_lower(c) || c == 0xAA || c == 0xBA; }
} // namespace

extern "C" int sm_file_copy(const char *from, const char *to, const char *mode)
{
    if (!mode || (mode[0] != 'b' && mode[0] != 't'))
        return -1;
    QFILE *source, *target;
    int answer = open_stream(from, 0, &source);
    if (answer != 0)
        return answer;
    answer = open_stream(to, VOM_WRITE | VOM_CREATE | VOM_LOCK, &target);
    if (answer != 0) {
        vofile_close(source, 0);
        return answer;
    }
    int result = vofile_lock(target, LOCK_WRITE) == 0 ? 0 : -1;
    if (result == 0)
        result = mode[0] == 'b' ? vofile_copy_all(source, target) : vofile_copy_text(source, target);
    if (vofile_close(source, 0) != 0)
        result = -1;
    /* Closing releases the lock; a target that could not be stored fails. */
    if (vofile_close(target, 0) != 0)
        result = -1;
    return result;
}

extern "C" int sm_file_move(const char *from, const char *to, const char *mode)
{
    if (!remote_hook(from) && !remote_hook(to) && from && to && file_rename(from, to) == 0)
        return 0;
    int result = sm_file_copy(from, to, mode);
    if (result != 0)
        return result;
    return sm_file_remove(from);
}

extern "C" int sm_file_remove(const char *name)
{
    if (middleware_hook_fn hook = remote_hook(name))
        return hook(MW_FILE_REMOVE, const_cast<char *>(name));
    if (!name)
        return -1;
    return file_remove(name);
}

extern "C" int sm_file_exists(const char *name)
{
    if (middleware_hook_fn hook = remote_hook(name))
        return hook(MW_FILE_EXISTS, const_cast<char *>(name));
    FILE *stream = file_open_path(name, FOPEN_RB);
    if (!stream)
        return 0;
    file_close(stream);
    return 1;
}

extern "C" int sm_isalpha(int c) { return latin_alpha(c & 0xFF); }
extern "C" int sm_isupper(int c) { return latin_upper(c & 0xFF); }
extern "C" int sm_islower(int c) { return latin_lower(c & 0xFF); }

extern "C" int sm_isalnum(int c)
{
    c &= 0xFF;
    return latin_alpha(c) || (c >= '0' && c <= '9');
}

extern "C" int sm_iscntrl(int c)
{
    c &= 0xFF;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

extern "C" int sm_ispunct(int c)
{
    c &= 0xFF;
    if (c > 0x20 && c < 0x7F)
        return !(c >= '0' && c <= '9') && !latin_alpha(c);
    /* Signs, symbols, superscripts and fractions of the upper half, and the
     * multiplication and division signs. */
    return (c >= 0xA1 && c <= 0xBF && !latin_alpha(c)) || c == 0xD7 || c == 0xF7;
}

extern "C" int sm_tolower(int c)
{
    c &= 0xFF;
    return latin_upper(c) ? c + 32 : c;
}

extern "C" int sm_toupper(int c)
{
    c &= 0xFF;
    /* Sharp s, micro and y diaeresis have no upper case in Latin-1. */
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 32;
    return c;
}

const char *text_match_bracket(const char *text, char open, char close)
{
    int depth = 0;
    for (const char *p = text; *p; ++p) {
        char c = *p;
        if (c == '"' || c == '\'' || c == '`') {
            const char *q = p + 1;
            while (*q && !(*q == c && q[-1] != '\\'))
                ++q;
            if (!*q)
                return nullptr;
            p = q;
            continue;
        }
        if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return p + 1;
        }
    }
    return nullptr;
}
