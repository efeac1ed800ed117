/*
 * amounts.cpp - currency-edited amounts: the format from the field's edit
 * or the currency messages, normalising a formatted amount back to a plain
 * number, and laying a number out by the format in the field's length.
 */
#include <cstring>
#include <string>

#include "korv/foundation.h"
#include "korv/foundation/scan.h"
#include "korv/messages.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "refinternal.h"

namespace {
// Turns text into a currency-formatted amount and formatted text back into a plain number.
// dataref_amount reads a field's CURRED edit into an AMOUNT, whose format part amount_format_load
// takes from a message when a code is set. dataref_store_amount joins the steps: it reduces the
// text to a number, lays it out and stores the result. The decimal character comes from the amount
// first, then from the override in the shared number state, then from scan_decimal_char.
enum { CURRENCY_MAX = 5 };

bool digit(char c) { return c >= '0' && c <= '9'; }
} // namespace

NumberState &number_state()
{
    static NumberState state;
    return state;
}

void number_state_reset()
{
    NumberState &s = number_state();
    // Released before the state is overwritten, since the assignment clears the only pointer kept
    // here.
    sm_ffree(s.format_buffer);
    s = NumberState{};
}

int engine_decimal_char()
{
    // An override of 0 means none is set.
    int d = number_state().decimal_override;
    return d ? d : scan_decimal_char();
}

int amount_edit_char(const AMOUNT *a) { return a && a->amt_decimal ? a->amt_decimal : engine_decimal_char(); }

int amount_format_load(AMOUNT *a)
{
    // Set ahead of the code test, so the default applies to formats from the edit as well as from
    // a message.
    if (!a->amt_fill)
        a->amt_fill = ' ';
    // Code 0 keeps the format already in the amount.
    if (a->amt_code == 0)
        return 0;
    // These values stand for whatever a short message leaves out: no least number of decimals, at
    // most 9, no grouping and no symbol.
    a->amt_decimal = 0;
    a->amt_min_dec = 0;
    a->amt_max_dec = 9;
    a->amt_thousands = 0;
    a->amt_currency_pos = 'l';
    a->amt_currency[0] = 0;
    // The message is read by position: decimal character, least and most decimals, grouping
    // character, symbol place, then the symbol. It may stop after any part. ".22,l$" gives a
    // point, exactly two decimals, commas and a leading $.
    const char *m = sm_msgfind(SM_DECIMAL_MSGNO + a->amt_code);
    if (!m || !*m)
        return -1;
    // A space leaves the decimal at 0, so amount_edit_char falls back to the engine's; a real
    // blank is written as b.
    if (m[0] != ' ')
        a->amt_decimal = m[0] == 'b' ? ' ' : m[0];
    if (!m[1])
        return 0;
    if (!digit(m[1]))
        return -1;
    a->amt_min_dec = static_cast<uint8_t>(m[1] - '0');
    if (!m[2])
        return 0;
    if (!digit(m[2]))
        return -1;
    a->amt_max_dec = static_cast<uint8_t>(m[2] - '0');
    if (!m[3])
        return 0;
    // Here b again means a blank, and n means no grouping.
    a->amt_thousands = m[3] == 'b' ? ' ' : m[3] == 'n' ? 0 : m[3];
    if (!m[4])
        return 0;
    if (m[4] != 'l' && m[4] != 'm' && m[4] != 'r')
        return -1;
    a->amt_currency_pos = m[4];
    std::strncpy(a->amt_currency, m + 5, CURRENCY_MAX);
    // strncpy adds no terminator when the symbol fills all five places.
    a->amt_currency[CURRENCY_MAX] = 0;
    return 0;
}

bool dataref_amount(DATA_REF *ref, AMOUNT *out)
{
    *out = AMOUNT{};
    int length = 0;
    EXT_BLOCK **chain = ref ? dataref_edit_chain(ref) : nullptr;
    const unsigned char *p = chain ? edit_find_len(chain, CURRED, &length) : nullptr;
    if (!p)
        return false;
    int n = length > 0 ? length : 0;
    // Bytes past the end of the edit read as 0, so a short edit leaves its remaining settings off.
    auto at = [&](int i) { return i < n ? p[i] : static_cast<unsigned char>(0); };
    out->amt_code = at(0);
    out->amt_fill = at(1);
    out->amt_left = at(2);
    out->amt_blank_zero = at(3);
    out->amt_empty_zero = at(4);
    out->amt_round = static_cast<char>(at(5));
    out->amt_decimal = static_cast<char>(at(6));
    out->amt_min_dec = at(7) > 9 ? 9 : at(7);
    out->amt_max_dec = at(8) > 9 ? 9 : at(8);
    out->amt_thousands = static_cast<char>(at(9));
    out->amt_currency_pos = static_cast<char>(at(10));
    for (int i = 0; i < CURRENCY_MAX && at(11 + i); ++i) {
        out->amt_currency[i] = static_cast<char>(at(11 + i));
        out->amt_currency[i + 1] = 0;
    }
    // A nonzero code replaces the decimal, grouping and symbol settings just read from the edit.
    amount_format_load(out);
    return true;
}

// Reduces text in place to a leading minus, digits and one '.', and returns whether a decimal mark
// was met. "$1,234.50" with '.' as the mark becomes "1234.50".
bool amount_text_to_number(char *text, const AMOUNT *a, int size)
{
    std::string symbol;
    // A symbol placed in the middle serves as the decimal mark itself, so with "kr" the text
    // "12kr50" reads as 12.50.
    if (a && a->amt_currency_pos == 'm' && a->amt_currency[0])
        symbol = a->amt_currency;
    else
        symbol = std::string(1, static_cast<char>(amount_edit_char(a)));
    std::string out;
    bool kept = false, dropped = false, decimal = false;
    for (const char *p = text; *p;) {
        char c = *p;
        if (!decimal && std::strncmp(p, symbol.c_str(), symbol.size()) == 0) {
            // Puts back the leading zero skipped earlier: "0.5" stays "0.5", while ".5" gains
            // none.
            if (dropped && !kept)
                out += '0';
            out += '.';
            kept = decimal = true;
            p += symbol.size();
            continue;
        }
        ++p;
        // Leading zeros are skipped but remembered, so "007" gives "7" and "000" still ends as "0"
        // below.
        if (c == '0' && !kept) {
            dropped = true;
        } else if (c == '-' && out.empty()) {
            out += c;
        } else if (digit(c)) {
            out += c;
            kept = true;
        }
    }
    if (out.empty() && dropped)
        out = "0";
    if (out == "-" && dropped)
        out = "-0";
    // Cut to leave room for the terminator.
    size_t n = out.size() < static_cast<size_t>(size - 1) ? out.size() : static_cast<size_t>(size - 1);
    std::memcpy(text, out.data(), n);
    text[n] = 0;
    return decimal;
}

/* Adds one to a digit string from its last digit; true when it overflows. */
static bool carry(std::string &digits)
{
    // "199" becomes "200" and returns false; "99" becomes "00" and returns true, leaving the extra
    // leading 1 to the caller.
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// Lays out a number by the format and pads it to the field's length. It returns -1 and leaves text
// untouched when the result is too long. text must have room for the field's length and a
// terminator.
int amount_apply(char *text, const AMOUNT *a, DATA_REF *ref)
{
    int field = ref->length;
    int engine = engine_decimal_char();
    bool negative = false, any = false, point = false;
    std::string whole, frac;
    for (const char *p = text; *p; ++p) {
        // A minus counts only ahead of the first digit; other characters, grouping marks included,
        // are ignored.
        if (*p == '-' && !any && !negative)
            negative = true;
        else if (digit(*p)) {
            (point ? frac : whole) += *p;
            any = true;
        } else if ((*p == '.' || *p == engine) && !point)
            point = true;
    }
    auto nonzero = [](const std::string &s) { return s.find_first_not_of('0') != std::string::npos; };
    std::string result;
    // Without digits the field becomes blank, unless amt_empty_zero lets it go on and be laid out
    // as zero.
    if (!any && !a->amt_empty_zero) {
        result.clear();
    } else if (a->amt_blank_zero && !nonzero(whole) && !nonzero(frac)) {
        result.clear();
    } else {
        // Drops trailing zeros down to the least number of decimals: with a least of 2, "1.500"
        // becomes "1.50".
        while (frac.size() > a->amt_min_dec && frac.back() == '0')
            frac.pop_back();
        if (frac.size() > a->amt_max_dec) {
            std::string dropped = frac.substr(a->amt_max_dec);
            frac.resize(a->amt_max_dec);
            bool up;
            // '.' rounds on the first dropped digit, '+' raises positive amounts and '-' enlarges
            // negative ones when anything nonzero is dropped; other values cut off.
            switch (a->amt_round) {
            case '.': up = dropped[0] >= '5'; break;
            case '+': up = !negative && nonzero(dropped); break;
            case '-': up = negative && nonzero(dropped); break;
            default: up = false;
            }
            // The carry moves into the whole part only if the decimals overflow. With two decimals
            // and '.', 9.995 turns "99" into "00" and "9" into "0", and the inserted 1 makes
            // 10.00.
            if (up && carry(frac) && carry(whole))
                whole.insert(whole.begin(), '1');
        }
        while (frac.size() < a->amt_min_dec)
            frac += '0';
        size_t lead = whole.find_first_not_of('0');
        whole = lead == std::string::npos ? "0" : whole.substr(lead);
        std::string grouped;
        for (size_t i = 0; i < whole.size(); ++i) {
            // Puts the mark where a multiple of three digits remains, so 1234567 becomes
            // 1,234,567.
            if (a->amt_thousands && i > 0 && (whole.size() - i) % 3 == 0)
                grouped += a->amt_thousands;
            grouped += whole[i];
        }
        char pos = a->amt_currency_pos;
        // A leading symbol comes ahead of the minus sign.
        if (pos == 'l')
            result += a->amt_currency;
        if (negative)
            result += '-';
        result += grouped;
        // A middle symbol replaces the decimal character and is written even when there are no
        // decimals.
        if (pos == 'm')
            result += a->amt_currency;
        else if (!frac.empty())
            result += static_cast<char>(amount_edit_char(a));
        result += frac;
        if (pos == 'r')
            result += a->amt_currency;
    }
    if (static_cast<int>(result.size()) > field)
        return -1;
    FIELD_REC *e = dataref_element(ref);
    int type = e ? e->widget->widget_type : 0;
    // Widget type 0 follows the amount's own left setting; other types are padded on the right
    // unless FB2_RTJUST is set.
    bool fill_right = (type == 0 && a->amt_left) || (type != 0 && !(ref->field_flags[2] & FB2_RTJUST));
    std::string fill(static_cast<size_t>(field) - result.size(), static_cast<char>(a->amt_fill ? a->amt_fill : ' '));
    result = fill_right ? result + fill : fill + result;
    std::memcpy(text, result.data(), result.size());
    text[result.size()] = 0;
    return 0;
}

// Returns 0 when stored, -1 when there is no reference or the store fails, and -2 when the
// formatted amount was too long and the plain number was stored in its place.
int dataref_store_amount(DATA_REF *ref, const char *text)
{
    if (!ref)
        return -1;
    char work[NUMBER_TEXT_MAX + 1];
    std::strncpy(work, text ? text : "", NUMBER_TEXT_MAX);
    work[NUMBER_TEXT_MAX] = 0;
    AMOUNT a;
    bool amounted = dataref_amount(ref, &a);
    bool misfit = false;
    if (amounted) {
        // If the amount's own decimal mark is absent, the original text is tried again with '.' or
        // the engine's character. With ',' as the mark, "12.5" first shrinks to "125"; the second
        // reading restores "12.5".
        if (!amount_text_to_number(work, &a, sizeof work)) {
            const char *given = text ? text : "";
            const char *point = std::strchr(given, '.');
            if (!point)
                point = std::strchr(given, engine_decimal_char());
            if (point) {
                std::strncpy(work, given, NUMBER_TEXT_MAX);
                work[NUMBER_TEXT_MAX] = 0;
                size_t at = static_cast<size_t>(point - given);
                if (at < NUMBER_TEXT_MAX)
                    work[at] = static_cast<char>(engine_decimal_char());
                amount_text_to_number(work, nullptr, sizeof work);
            }
        }
        char formatted[NUMBER_TEXT_MAX + 1];
        // Formatting works on a copy, so after a misfit work still holds the plain number.
        std::memcpy(formatted, work, sizeof work);
        if (amount_apply(formatted, &a, ref) == 0)
            std::memcpy(work, formatted, sizeof work);
        else
            misfit = true;
    } else if (char *point = std::strchr(work, '.')) {
        *point = static_cast<char>(engine_decimal_char());
    }
    char scratch[NUMBER_TEXT_MAX + 1];
    int rc = dataref_store_text(ref, work, 0, scratch);
    return rc < 0 ? -1 : misfit ? -2 : 0;
}
