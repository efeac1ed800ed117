/*
 * numfmtprops.cpp - a widget's numeric (amount) format and its check-digit
 * rule, kept as edits of the widget. The row's arg is the byte offset into
 * the edit's data.
 */
#include <cstdio>
#include <cstring>

#include "builtin.h"
#include "korv/foundation/smmem.h"
#include "korv/model/edits.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"
#include "korv/props/request.h"

namespace {
/* Offsets into the amount edit's 17 data bytes (the record AMOUNT mirrors). */
enum {
    // The offset picks the byte a request reads or changes. Byte 2 has no property here, and the
    // currency takes bytes 11 to 16, five characters and a NUL, which ends the record at 17.
    AO_TYPE = 0,
    AO_FILL = 1,
    AO_ZERO = 3,
    AO_EMPTY = 4,
    AO_ROUND = 5,
    AO_DECIMAL = 6,
    AO_MIN_DEC = 7,
    AO_MAX_DEC = 8,
    AO_THOUSANDS = 9,
    AO_PLACEMENT = 10,
    AO_CURRENCY = 11,
};
// amount_read and amount_write copy the record as raw bytes and prop_amount_get indexes it by
// offset, so padding or a new member would shift what stored edits mean.
static_assert(sizeof(AMOUNT) == 17, "the amount edit's data is the record, byte for byte");
constexpr size_t CURRENCY_MAX = 5;
// The property counts the ready formats from 0 to 9 and the custom one as 10, while amt_code holds
// 1 to 10 and 0 for custom. Code 3 therefore answers 2.
constexpr int PV_CUSTOM = 10;
constexpr int DECIMALS_MAX = 9;
constexpr int NUMBER_ROOM = 2; /* room a number keeps beside its decimals and symbol */
const char PLACEMENTS[] = "lmr";      /* PV_LEFT, PV_MIDDLE, PV_RIGHT */

WIDGET_REC *widget_of(PROP_REQUEST *r) { return static_cast<WIDGET_REC *>(r->object); }

/* The widget's amount format; false without an amount edit. */
bool amount_read(PROP_REQUEST *r, AMOUNT *out)
{
    int length = 0;
    const edit_item *p = edit_find_len(obj_ext_chain(r->object), CURRED, &length);
    if (!p)
        return false;
    *out = AMOUNT{};
    // A shorter edit fills just its own bytes and the rest stay zero; a longer one is cut at 17.
    std::memcpy(out, p, length > 0 && static_cast<size_t>(length) < sizeof *out ? static_cast<size_t>(length) : sizeof *out);
    // Later strlen calls and text copies of the symbol rely on this NUL, whatever the edit held.
    out->amt_currency[CURRENCY_MAX] = 0;
    return true;
}

int32_t amount_write(PROP_REQUEST *r, const AMOUNT &a)
{
    return edit_put(obj_ext_chain(r->object), CURRED, &a, sizeof a) ? PR_E_MALLOC : 0;
}

bool one_of(int value, const char *allowed, size_t n)
{
    return value >= 0 && std::memchr(allowed, value, n) != nullptr;
}
} // namespace

int32_t prop_amount_get(PROP_REQUEST *r)
{
    AMOUNT a;
    if (!amount_read(r, &a))
        return PR_E_PROP;
    auto bytes = reinterpret_cast<const uint8_t *>(&a);
    int offset = prop_row_arg(r);
    r->type = PROP_T_INT;
    switch (offset) {
    case AO_TYPE:
        r->int_value = a.amt_code ? a.amt_code - 1 : PV_CUSTOM;
        return 0;
    case AO_CURRENCY: {
        char *out = scratch_buffer();
        std::memcpy(out, a.amt_currency, CURRENCY_MAX + 1);
        r->type = PROP_T_TEXT;
        r->text_value = out;
        return 0;
    }
    case AO_FILL: {
        char *out = scratch_buffer();
        out[0] = static_cast<char>(a.amt_fill);
        out[1] = 0;
        r->type = PROP_T_TEXT;
        r->text_value = out;
        return 0;
    }
    case AO_ZERO:
        r->type = PROP_T_BOOL;
        // The property is the inverse of the stored flag: amt_blank_zero 0 answers true, and
        // prop_amount_set turns it back.
        r->int_value = a.amt_blank_zero == 0;
        return 0;
    case AO_EMPTY:
        r->type = PROP_T_BOOL;
        r->int_value = a.amt_empty_zero;
        return 0;
    case AO_PLACEMENT: {
        /* with no symbol there is nothing to place */
        if (!a.amt_currency[0] && (r->flags & (PROP_F_SETTING | PROP_F_INTERACTIVE)))
            return PR_E_NO_SET;
        // A zero byte is tested first because strchr would find the closing NUL and answer 3. A
        // letter outside the list answers 0, as 'l' does.
        const char *at = a.amt_currency_pos ? std::strchr(PLACEMENTS, a.amt_currency_pos) : nullptr;
        r->int_value = at ? static_cast<int>(at - PLACEMENTS) : 0;
        return 0;
    }
    default:
        r->int_value = bytes[offset];
        return 0;
    }
}

int32_t prop_amount_set(PROP_REQUEST *r)
{
    AMOUNT a;
    // All changes are made in this copy, and a refused value returns before amount_write, so the
    // stored edit stays as it was.
    if (!amount_read(r, &a))
        return PR_E_PROP;
    int offset = prop_row_arg(r);
    int value = r->int_value;
    const char *text = r->text_value ? r->text_value : "";
    switch (offset) {
    case AO_DECIMAL:
    case AO_THOUSANDS:
    case AO_MIN_DEC:
    case AO_MAX_DEC:
    case AO_CURRENCY:
    case AO_PLACEMENT:
        // These parts belong to the custom format; with a ready format chosen they are refused
        // until the type is set to 10.
        if (a.amt_code != 0)
            return PR_E_PROP_VAL;
        break;
    default:
        break;
    }
    switch (offset) {
    case AO_TYPE: {
        if (int rc = sm_prop_range_check(r, 0, PV_CUSTOM))
            return rc;
        // The new code has to be in the record before amount_format_load receives it.
        a.amt_code = static_cast<uint8_t>(value == PV_CUSTOM ? 0 : value + 1);
        amount_format_load(&a);
        break;
    }
    case AO_DECIMAL:
        if (!one_of(value, ",.", 2))
            return PR_E_PROP_VAL;
        a.amt_decimal = static_cast<char>(value);
        break;
    case AO_THOUSANDS:
        if (value != 0 && !one_of(value, " ',.", 4))
            return PR_E_PROP_VAL;
        a.amt_thousands = static_cast<char>(value);
        break;
    case AO_PLACEMENT:
        if (value < 0 || value > 2)
            return PR_E_PROP_VAL;
        a.amt_currency_pos = PLACEMENTS[value];
        break;
    case AO_CURRENCY: {
        size_t n = std::strlen(text);
        if (n > CURRENCY_MAX)
            return PR_E_PROP_VAL;
        // Clearing first removes the tail of a longer symbol: "$" over "USD" would otherwise read
        // "$SD". The sixth byte also stays a NUL, since five characters is the limit.
        std::memset(a.amt_currency, 0, sizeof a.amt_currency);
        std::memcpy(a.amt_currency, text, n);
        if (n == 0)
            a.amt_currency_pos = PLACEMENTS[0];
        break;
    }
    case AO_ROUND:
        if (!one_of(value, "+-.", 3))
            return PR_E_PROP_VAL;
        a.amt_round = static_cast<char>(value);
        break;
    case AO_MIN_DEC:
    case AO_MAX_DEC: {
        // The decimals must fit the element beside the symbol: length 8 with "USD" leaves 8 - 3 -
        // 2 = 3. The next line keeps the limit in 0 to 9, so a narrow element still accepts 0.
        int high = widget_of(r)->elem_length - static_cast<int>(std::strlen(a.amt_currency)) - NUMBER_ROOM;
        high = high < 0 ? 0 : high > DECIMALS_MAX ? DECIMALS_MAX : high;
        if (int rc = sm_prop_range_check(r, 0, high))
            return rc;
        (offset == AO_MIN_DEC ? a.amt_min_dec : a.amt_max_dec) = static_cast<uint8_t>(value);
        break;
    }
    case AO_FILL:
        a.amt_fill = static_cast<uint8_t>(*text ? *text : ' ');
        break;
    case AO_ZERO:
        a.amt_blank_zero = value == 0 ? 1 : 0;
        break;
    case AO_EMPTY:
        a.amt_empty_zero = static_cast<uint8_t>(value & 0xFF);
        break;
    default:
        return PR_E_PROP;
    }
    return amount_write(r, a);
}

namespace {
/* The check-digit edit: the rule's number and the minimum digit count, each
 * as "%2d" text with its NUL. */
enum { CD_NUMBER = 0, CD_MIN_DIGITS = 3, CD_SIZE = 6, CD_MAX = 99 };
enum { ED_CHECK_DIGIT = 15 };
enum { WT_PLAIN = 0, WT_SINGLE_LINE = 2, WT_MULTILINE = 3, WT_COMBO_BOX = 12 };
constexpr uint8_t FB1_WRAP = 0x40;

bool check_digit_kind(const WIDGET_REC *w)
{
    switch (w->widget_type) {
    case WT_PLAIN:
    case WT_SINGLE_LINE:
    case WT_COMBO_BOX:
        return true;
    case WT_MULTILINE:
        return !(w->elem_count > 0 && (w->elements[0].flags[1] & FB1_WRAP));
    default:
        return false;
    }
}

int number_at(const edit_item *p, int length, int offset)
{
    char text[CD_SIZE / 2] = {};
    // Reads at most two bytes and stops at the edit's end. Characters that are not digits are
    // skipped below, so " 7" gives 7 and missing bytes give 0.
    for (int i = 0; i < 2 && offset + i < length; ++i)
        text[i] = static_cast<char>(p[offset + i]);
    int value = 0;
    for (char c : text)
        if (c >= '0' && c <= '9')
            value = value * 10 + (c - '0');
    return value;
}

// Two digits and the NUL fill the three bytes, so 7 becomes " 7"; a value above 99 would lose
// digits, which CD_MAX keeps out.
void number_put(char *record, int offset, int value) { std::snprintf(record + offset, 3, "%2d", value); }
} // namespace

int32_t prop_check_digit_get(PROP_REQUEST *r)
{
    if (!check_digit_kind(widget_of(r)))
        return PR_E_OBJ_TYPE;
    int length = 0;
    const edit_item *p = edit_find_len(obj_ext_chain(r->object), ED_CHECK_DIGIT, &length);
    int offset = prop_row_arg(r);
    // Without the edit the rule number answers 0, while the minimum digit count has no answer.
    if (!p && offset != CD_NUMBER)
        return PR_E_PROP;
    r->type = PROP_T_INT;
    r->int_value = p ? number_at(p, length, offset) : 0;
    return 0;
}

int32_t prop_check_digit_set(PROP_REQUEST *r)
{
    if (!check_digit_kind(widget_of(r)))
        return PR_E_OBJ_TYPE;
    if (int rc = sm_prop_range_check(r, 0, CD_MAX))
        return rc;
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    int offset = prop_row_arg(r);
    // Number 0 removes the whole edit, so the minimum digit count goes with it.
    if (offset == CD_NUMBER && r->int_value == 0)
        return edit_put(chain, ED_CHECK_DIGIT, nullptr, 0) ? PR_E_MALLOC : 0;
    int length = 0;
    const edit_item *p = edit_find_len(chain, ED_CHECK_DIGIT, &length);
    if (!p && offset != CD_NUMBER)
        return PR_E_PROP;
    char record[CD_SIZE] = {};
    if (p) {
        number_put(record, CD_NUMBER, number_at(p, length, CD_NUMBER));
        number_put(record, CD_MIN_DIGITS, number_at(p, length, CD_MIN_DIGITS));
    } else {
        number_put(record, CD_MIN_DIGITS, 0);
    }
    // The new value is written last, over the copied one: rule 10 with 5 digits becomes "10" and "
    // 7" when the minimum is set to 7.
    number_put(record, offset, r->int_value);
    return edit_put(chain, ED_CHECK_DIGIT, record, sizeof record) ? PR_E_MALLOC : 0;
}
