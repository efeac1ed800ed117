/*
 * dtparse.cpp - reads a text back into the process-wide date and time record
 * through a format, and the date check of a field's value.
 */
#include <cstring>

#include "dtime.h"
#include "edchars.h"
#include "edmsg.h"
#include "edstate.h"
#include "korv/foundation/options.h"

namespace {
// The test for NUL in the text comes before the comparison, so a text shorter than the name ends
// the loop without reading past its end. What follows the n characters is not looked at, so a
// match may be the start of a longer word.
bool same_nocase(const char *text, const char *name, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\0' || ed_tolower(static_cast<unsigned char>(text[i])) !=
                                   ed_tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

/* Candidate names of a name token, in the order they are tried. */
int name_candidates(int tk, int *msgs)
{
    // Month tokens yield 24 entries and day tokens 14, so the caller's array must hold 24. Full
    // names go in ahead of the abbreviations, so that an abbreviation cannot match first and leave
    // the rest of a full name unread.
    int n = 0;
    if (tk == TK_AMPM) {
        msgs[n++] = SM_PM;
        msgs[n++] = SM_AM;
    } else if (tk == TK_DAYA || tk == TK_DAYL) {
        for (int i = 6; i >= 0; --i)
            msgs[n++] = SM_DAYL1 + i;
        for (int i = 6; i >= 0; --i)
            msgs[n++] = SM_DAYA1 + i;
    } else {
        for (int i = 11; i >= 0; --i)
            msgs[n++] = SM_MONL1 + i;
        for (int i = 11; i >= 0; --i)
            msgs[n++] = SM_MONA1 + i;
    }
    return n;
}

// One pass over the text. The cursor t only moves forward, and values go straight into the shared
// record, so a parse that fails halfway leaves the fields read so far in place.
struct Parser {
    TM_FIELDS &tm;
    const char *t;
    bool twelve;
    int half = -1; /* 0 AM, 1 PM, -1 not given */

    /* Skips to the next character that passes, counting what it skipped. */
    template <class Pred> bool skip_to(Pred ok, bool need_separator)
    {
        const char *start = t;
        while (*t && !ok(static_cast<unsigned char>(*t)))
            ++t;
        // Fails at the end of the text. When a separator is needed, at least one character must
        // have been skipped, but which one does not matter: 3-14 satisfies a format written with a
        // slash.
        return *t && (!need_separator || t > start);
    }

    bool number(int tk, bool last, bool need_separator)
    {
        if (!skip_to(ed_isdigit, need_separator))
            return false;
        // The digit limit lets values stand side by side: with a month and a day token and no
        // separator, 0314 is read as 03 and 14.
        int max = tk == TK_YRDAY ? 3 : 2;
        int v = 0, digits = 0;
        while (digits < max && ed_isdigit(static_cast<unsigned char>(*t))) {
            v = v * 10 + (*t++ - '0');
            ++digits;
        }
        bool year = tk == TK_YR4 || tk == TK_YR2;
        if (!year) {
            switch (tk) {
            case TK_MON:
            case TK_MON2:
                // Stored counting from 0. A typed 0 becomes -1, which still differs from
                // TM_NOT_GIVEN (-2), so the checks can tell it from a missing month.
                tm.tm_mon = v - 1;
                break;
            case TK_DATE:
            case TK_DATE2:
                tm.tm_mday = v;
                break;
            case TK_HOUR:
            case TK_HOUR2:
                tm.tm_hour = v;
                break;
            case TK_MIN:
            case TK_MIN2:
                tm.tm_min = v;
                break;
            case TK_SEC:
            case TK_SEC2:
                tm.tm_sec = v;
                break;
            case TK_YRDAY:
                tm.tm_yday = v - 1;
                break;
            case TK_DAY:
                tm.tm_wday = v - 1;
                break;
            default:
                break;
            }
            // No range is tested here; date_value_check leaves that to date_check and time_check
            // once the whole text is read.
            return true;
        }
        if (digits < 2)
            return false;
        // Two more digits are taken for a four-digit year token, or for a two-digit one that is
        // the format's last item. Elsewhere the digits after a two-digit year belong to the next
        // token.
        if (tk == TK_YR4 || last) {
            if (ed_isdigit(static_cast<unsigned char>(*t))) {
                if (!ed_isdigit(static_cast<unsigned char>(t[1])))
                    return false; /* a single third digit */
                // For 1999, v is 19 and the next two digits give 99, so the stored year is 1999 -
                // 1900 = 99.
                tm.tm_year = v * 100 + (t[0] - '0') * 10 + (t[1] - '0') - 1900;
                t += 2;
                return true;
            }
        }
        // The option is the first two-digit year placed in the 1900s. With a value of 50, 49
        // becomes 2049 (stored as 149) and 50 becomes 1950 (stored as 50).
        int centbreak = option_value(DA_CENTBREAK);
        tm.tm_year = (v < centbreak ? 2000 + v : 1900 + v) - 1900;
        return true;
    }

    bool name(int tk, bool need_separator)
    {
        int msgs[24];
        int count = name_candidates(tk, msgs);
        const char *start = t;
        // Every candidate is tried at each letter before moving on by one character, so words that
        // match no name are skipped.
        for (;;) {
            while (*t && !ed_isalpha(static_cast<unsigned char>(*t)))
                ++t;
            if (!*t)
                return false;
            for (int i = 0; i < count; ++i) {
                const char *text = edit_msg(msgs[i]);
                size_t n = std::strlen(text);
                if (n == 0 || !same_nocase(t, text, n))
                    continue;
                // The name was found exactly where the previous value ended, although the format
                // has a literal between the two.
                if (need_separator && t == start)
                    return false;
                t += n;
                int m = msgs[i];
                if (m == SM_PM || m == SM_AM) {
                    // With a 24-hour clock the marker is consumed but has no effect on the hour.
                    if (twelve)
                        half = m == SM_PM;
                } else if (m >= SM_MONA1 && m < SM_MONA1 + 12) {
                    tm.tm_mon = m - SM_MONA1;
                } else if (m >= SM_MONL1 && m < SM_MONL1 + 12) {
                    tm.tm_mon = m - SM_MONL1;
                } else if (m >= SM_DAYA1 && m < SM_DAYA1 + 7) {
                    tm.tm_wday = m - SM_DAYA1;
                } else {
                    tm.tm_wday = m - SM_DAYL1;
                }
                return true;
            }
            ++t;
        }
    }
};
} // namespace

int date_parse(const char *format, const char *text)
{
    TM_FIELDS &tm = date_record();
    // The record is cleared before the arguments are tested, so a failed call leaves no values of
    // an earlier date. The year has its own mark because -2 would be a real year, 1898.
    tm = TM_FIELDS{TM_NOT_GIVEN, TM_NOT_GIVEN, TM_NOT_GIVEN, TM_NOT_GIVEN, TM_NOT_GIVEN,
                   TM_NO_YEAR,   TM_NOT_GIVEN, TM_NOT_GIVEN, TM_NOT_GIVEN};
    if (!format || !text)
        return -1;
    bool twelve = false;
    if (format[0] == 'y' || format[0] == 'n') {
        twelve = format[0] == 'y';
        ++format;
    }
    // The expansion is returned in a scratch buffer, so it is copied: the item pointers below must
    // stay valid for the whole loop.
    char expanded[256];
    std::strncpy(expanded, predefined_expand(format), sizeof expanded - 1);
    expanded[sizeof expanded - 1] = '\0';
    Parser p{tm, text, twelve};
    bool need_separator = false;
    int n;
    const char *item = format_token_next(expanded, &n);
    while (item) {
        int tk = n ? token_lookup(item, n) : -1;
        int n_next;
        // The following item is fetched before this one is handled, because number() must know
        // whether it is the last. The scan position is shared state, so no other scan may start
        // inside this loop.
        const char *next = format_token_next(nullptr, &n_next);
        if (n == 0) {
            // Literals are not compared with the text; a run of them asks for just one skipped
            // character before the next value.
            need_separator = true;
        } else if (tk >= 0) {
            bool ok;
            if (tk == TK_AMPM || tk == TK_DAYA || tk == TK_DAYL || tk == TK_MONA || tk == TK_MONL)
                ok = p.name(tk, need_separator);
            else
                ok = p.number(tk, next == nullptr, need_separator);
            if (!ok)
                return -1;
            need_separator = false;
        }
        item = next;
        n = n_next;
    }
    while (*p.t == ' ')
        ++p.t;
    if (*p.t)
        return -1;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. Without a marker the hour is treated as
    // AM.
    if (twelve && tm.tm_hour != TM_NOT_GIVEN) {
        if (p.half == 1 && tm.tm_hour != 12)
            tm.tm_hour += 12;
        else if (p.half != 1 && tm.tm_hour == 12)
            tm.tm_hour = 0;
    }
    /* An impossible date keeps its 24:00, so that the check refuses it
       instead of the day arithmetic turning it into a real one. */
    if (edit_state().no_time_00_00_00 && tm.tm_hour == 24 &&
        (tm.tm_min == 0 || tm.tm_min == TM_NOT_GIVEN) &&
        (tm.tm_sec == 0 || tm.tm_sec == TM_NOT_GIVEN) && date_check() == 0) {
        // The hour is reset first because date_add_days keeps the time: 31 December 1999 24:00
        // becomes 1 January 2000 00:00.
        tm.tm_hour = 0;
        date_add_days(1);
    }
    return 0;
}

int date_value_check(const char *text, const char *format, bool system_date, char **canonical,
                     int *msgno)
{
    // The order matters: parsing fills the shared record, the checks test it and date_format
    // writes it out. system_date changes only which message is chosen.
    if (date_parse(format, text) != 0) {
        if (msgno)
            *msgno = system_date ? SM_SYSDATE : SM_DATFRM;
        return -1;
    }
    if (date_check() != 0 || time_check() != 0) {
        if (msgno)
            *msgno = system_date ? SM_DATCLR : SM_DATINV;
        return -2;
    }
    char *text_out = date_format(format);
    if (canonical)
        *canonical = text_out;
    return 0;
}
