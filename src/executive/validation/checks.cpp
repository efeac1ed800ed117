/*
 * checks.cpp - check digits, range edits, the table lookup, the search for
 * a field holding a text, and the wildcard matcher.
 */
#include "checks.h"

#include <cstring>
#include <string>

#include "fieldpos.h"
#include "korv/display/window.h"
#include "korv/bitop.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/containers.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "valstate.h"
#include "korv/winstack/wopen.h"

namespace {

// Checks a field's whole value and reports failures by moving the cursor to the field and showing
// a message. Check digits are weighted sums taken from the right; range edits are tested pair by
// pair with a comparison chosen by the field's kind. The table lookup opens another screen as a
// window and runs field_search there, which works on whatever screen is current, then closes it
// before reporting. Numbers are compared as digit strings, so their size is not bound by a machine
// type. The wildcard matcher stands apart and touches no screen.
enum { CK_LUHN = 10, CK_MOD11 = 11, SM_DECIMAL = 32981, KIND_BITS = 0x0f, FB1_MENU_FIELD = 0x01 };
enum { TEXT_MAX = 256 };

/* Weights from the rightmost digit leftwards, where the list starts again,
   and the two moduli. */
struct CkParams {
    int weights[7];
    int count;
    int restart;
    int digit_modulus;
    int sum_modulus;
};
// Weights alternate 1 and 2. Reducing a product modulo 9, with 0 read as 9, equals adding its
// digits: 8 times 2 is 16, which gives 7, as 1 + 6 does. "18" passes, since 8 + 2 is 10.
constexpr CkParams LUHN = {{1, 2}, 2, 0, 9, 10};
// After weight 7 the list starts again at index 1, so the weights run 1 to 7 and then 2 to 7 over
// and over. "19" passes, since 9 + 2 is 11.
constexpr CkParams MOD11 = {{1, 2, 3, 4, 5, 6, 7}, 7, 1, 11, 11};

bool digit(int c) { return c >= '0' && c <= '9'; }

// The first character of the message text is the decimal point; a missing or empty message gives a
// full stop.
char decimal_point()
{
    const char *text = sm_msgfind(SM_DECIMAL);
    return text && *text ? *text : '.';
}

void report(int field, int occurrence, int msgno)
{
    sm_o_gofield(field, occurrence);
    sm_fquiet_err(msgno, nullptr);
}

// Compares the digits alone, so "12-34" equals "1234" and "007" equals "7". With leading zeros
// gone, the longer string is the larger number, and strings of equal length compare as text.
int compare_digits(const char *a, const char *b)
{
    auto significant = [](const char *t) {
        std::string d;
        for (; *t; ++t)
            if (digit(static_cast<unsigned char>(*t)) && !(d.empty() && *t == '0'))
                d += *t;
        return d;
    };
    std::string x = significant(a), y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
}

/* A signed decimal number as sign, integer digits without leading zeros,
   and fraction digits. */
struct Decimal {
    bool negative = false;
    std::string integer, fraction;
    bool zero() const
    {
        return integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
    }
};

// Reads blanks, one sign, digits and a fraction, and stops at the first character that does not
// fit. "-0012.50" becomes negative, "12" and "50" when the point is a full stop.
Decimal decimal_parse(const char *t)
{
    Decimal d;
    char point = decimal_point();
    while (*t == ' ')
        ++t;
    if (*t == '-' || *t == '+')
        d.negative = *t++ == '-';
    while (*t == '0')
        ++t;
    while (digit(static_cast<unsigned char>(*t)))
        d.integer += *t++;
    if (*t == point)
        for (++t; digit(static_cast<unsigned char>(*t)); ++t)
            d.fraction += *t;
    return d;
}

int compare_magnitude(const Decimal &a, const Decimal &b)
{
    if (a.integer.size() != b.integer.size())
        return a.integer.size() < b.integer.size() ? -1 : 1;
    if (int c = a.integer.compare(b.integer))
        return c < 0 ? -1 : 1;
    // The shorter fraction is read as if padded with zeros, so 1.5 equals 1.50.
    size_t n = std::max(a.fraction.size(), b.fraction.size());
    for (size_t i = 0; i < n; ++i) {
        char x = i < a.fraction.size() ? a.fraction[i] : '0';
        char y = i < b.fraction.size() ? b.fraction[i] : '0';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

int compare_numeric(const char *a, const char *b)
{
    Decimal x = decimal_parse(a), y = decimal_parse(b);
    if (x.zero() && y.zero())
        return 0;
    // A negative zero counts as zero here, so -0 is not placed below other values on account of
    // its sign.
    bool xn = x.negative && !x.zero(), yn = y.negative && !y.zero();
    if (xn != yn)
        return xn ? -1 : 1;
    int c = compare_magnitude(x, y);
    // Of two negative numbers the one with the larger magnitude is the smaller, hence the
    // reversal.
    return xn ? -c : c;
}

bool element_hidden(FIELD_REC *e)
{
    if (e->widget->ext_bits & HIDDEN)
        return true;
    return container_first_hidden(e->widget) != 0;
}

bool tab_protected(int field, int occurrence) { return sm_o_bitop(field, occurrence, BIT_TST, N_TPROTECT) == 1; }

// A positive limit cuts the field's text before comparing, and blanks left at the cut go too: with
// limit 3, "AB C" becomes "AB". The wanted text is not cut, so one longer than the limit cannot
// match.
bool text_matches(int field, int occurrence, const std::string &text, int limit)
{
    char buffer[TEXT_MAX] = {};
    if (sm_o_getfield(buffer, field, occurrence) < 0)
        return false;
    std::string candidate(buffer);
    if (limit > 0 && static_cast<int>(candidate.size()) > limit) {
        candidate.resize(static_cast<size_t>(limit));
        while (!candidate.empty() && candidate.back() == ' ')
            candidate.pop_back();
    }
    return candidate == text;
}

} // namespace

// Returns 0 when the check holds or the type is unknown, -1 when it fails, and -2 when text is
// null and the field cannot be read. With a given text and a field of 0 the failure is silent.
extern "C" int sm_ckdigit(int field, const char *text, int occurrence, int type, int minimum)
{
    const CkParams *p = type == CK_LUHN ? &LUHN : type == CK_MOD11 ? &MOD11 : nullptr;
    if (!p)
        return 0;
    char buffer[TEXT_MAX] = {};
    if (!text) {
        if (field <= 0 || sm_o_getfield(buffer, field, occurrence) < 0)
            return -2;
        text = buffer;
    }
    int sum = 0, weight = 0, digits = 0;
    for (size_t i = std::strlen(text); i-- > 0;) {
        int c = static_cast<unsigned char>(text[i]);
        // Separators are skipped without using up a weight or counting towards the minimum.
        if (!digit(c))
            continue;
        int d = c - '0';
        // A zero digit must add nothing; without this test the step below would turn it into the
        // full modulus, 9 for the first parameter set. It still takes a weight and counts as a
        // digit.
        if (d != 0) {
            int r = (d * p->weights[weight]) % p->digit_modulus;
            if (r == 0)
                r = p->digit_modulus;
            sum = (sum + r) % p->sum_modulus;
        }
        weight = weight + 1 < p->count ? weight + 1 : p->restart;
        ++digits;
    }
    if (digits >= minimum && sum == 0)
        return 0;
    if (field > 0)
        report(field, occurrence, digits < minimum ? SM_TOO_FEW_DIGITS : SM_CKDIGIT);
    return -1;
}

// The type decides the order: "10" comes before "9" as text but after it with COMPARE_NUMERIC.
// Types other than the two named ones compare as text.
int typed_compare(const char *value, const char *limit, int type)
{
    if (type == COMPARE_DIGIT)
        return compare_digits(value, limit);
    if (type == COMPARE_NUMERIC)
        return compare_numeric(value, limit);
    int c = std::strcmp(value, limit);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The value passes if it lies within any low and high pair, ends included. With pairs 1 to 5 and
// 10 to 20, 12 fails the first and passes the second.
int range_check(const char *text, int field, int occurrence)
{
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = s ? screen_widget_of(s, field) : nullptr;
    if (!w)
        return 0;
    edit_item *items = edits_list_find(obj_ext_chain(w));
    if (!items)
        return 0;
    int type = s->fields[field - 1]->flags[0] & KIND_BITS;
    std::string value = text ? text : "";
    // A field of kind 0 with a CURRED edit is compared as a number too, not as text.
    if (type == 0 && edit_items_find(items, CURRED))
        type = COMPARE_NUMERIC;
    if (type == COMPARE_NUMERIC) {
        // The zeroed buffer and the copy of at most 255 characters keep the text terminated. If
        // stripping returns null, the value is compared as entered.
        char work[TEXT_MAX] = {};
        std::strncpy(work, value.c_str(), TEXT_MAX - 1);
        if (const char *plain = sm_o_strip_amt_ptr(field, occurrence, work))
            value = plain;
    }
    edit_item *it = items;
    // Each edit begins with its own length, then its code; adding the length reaches the next one,
    // and a length of 0 ends the list.
    while (*it && it[1] != RANGEL && it[1] != RANGEH)
        it += *it;
    if (!*it)
        return 0;
    const char *low = nullptr, *high = nullptr;
    for (; *it && (it[1] == RANGEL || it[1] == RANGEH); it += *it) {
        const char *limit = reinterpret_cast<const char *>(it + 2);
        (it[1] == RANGEL ? low : high) = limit;
        if (low && high) {
            if (typed_compare(value.c_str(), low, type) >= 0 && typed_compare(value.c_str(), high, type) <= 0)
                return 0;
            // Both limits are cleared after a failed pair, so that a limit of one pair is never
            // combined with one of the next.
            low = high = nullptr;
        }
    }
    report(field, occurrence, SM_OUTRANGE);
    return -1;
}

int field_search(const char *text, int *occurrence, int limit)
{
    if (occurrence)
        *occurrence = 0;
    SCREEN_REC *s = model().current_screen;
    if (!s || !text || !*text)
        return 0;
    std::string wanted(text);
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        WIDGET_REC *w = e->widget;
        if (element_hidden(e))
            continue;
        bool menu = (e->flags[1] & FB1_MENU_FIELD) != 0;
        if (ARRAY_INFO *info = widget_array(w)) {
            // An array is searched once, at its first element; the loop below covers its
            // occurrences, also those scrolled out of view.
            if (e != &w->elements[0])
                continue;
            int count = widget_num_occurs(w);
            // With first_shown 3 and 4 elements, occurrences 3 to 6 are on the screen.
            int last_shown = info->first_shown + w->elem_count - 1;
            for (int o = 1; o <= count; ++o) {
                bool shown = o >= info->first_shown && o <= last_shown;
                // Menu fields are searched in spite of tab protection. Otherwise a protected
                // occurrence on the screen is skipped, one past the last shown ends the search of
                // this array, and one before the first shown is still compared.
                if (tab_protected(e->field_no, o) && !menu) {
                    if (shown)
                        continue;
                    if (o > last_shown)
                        break;
                }
                if (text_matches(e->field_no, o, wanted, limit)) {
                    if (occurrence)
                        *occurrence = o;
                    return e->field_no;
                }
            }
            continue;
        }
        if (!menu && tab_protected(e->field_no, 0))
            continue;
        if (text_matches(e->field_no, 0, wanted, limit))
            return e->field_no;
    }
    return 0;
}

int field_search_goto(const char *text, int limit)
{
    int occurrence = 0;
    int field = field_search(text, &occurrence, limit);
    if (field)
        sm_o_gofield(field, occurrence);
    return field;
}

// Just the latest star is remembered. On a mismatch it takes one more character and matching
// resumes after it: for "abcbd" and "a*bd", the star first takes nothing, fails at "c", and ends
// up taking "bc". An empty text matches an empty pattern or one of stars alone.
int wildcard_match(const char *text, const char *pattern)
{
    const char *star = nullptr, *resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return -1;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern ? -1 : 0;
}

int table_lookup(int field, int occurrence, const char *text, const char *lookup_screen, int length)
{
    SCREEN_REC *s = model().current_screen;
    // The caller's SF_NEW bit is remembered because the window's opening and closing may change
    // it; it is put back on the screen that is current after the close.
    uint32_t new_bit = s ? (s->flags & SF_NEW) : 0;
    int found = 0;
    {
        ActiveFieldCall call({field, nullptr, occurrence, 0, 0});
        if (sm_window_open_spec(lookup_screen, WOPEN_WINDOW) == 0) {
            int occ = 0;
            found = field_search(text, &occ, length);
            sm_close_window();
            if (SCREEN_REC *now = model().current_screen)
                now->flags = (now->flags & ~static_cast<uint32_t>(SF_NEW)) | new_bit;
        }
    }
    if (found)
        return 0;
    // Reported after the window is closed and the call record is gone, so field and occurrence
    // refer to the caller's screen again.
    report(field, occurrence, SM_TABLOOK);
    return -1;
}
