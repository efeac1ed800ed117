/*
 * scaleprops.cpp - a scale's value limits and decimal places: edits 2 and
 * 3 hold the limits as number texts with exactly the scale's decimal
 * places, byte 10 of the parameter edit (14) the places; the scale's value
 * is kept inside the limits after each change.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "answers.h"
#include "builtin.h"
#include "geomprops.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/messages.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/objects.h"
#include "korv/props/request.h"

using namespace geom;

namespace {
enum { ED_MINIMUM = 2, ED_MAXIMUM = 3, ED_SCALE = 14 };
enum { PROP_MINIMUM_VALUE = 308, PROP_MAXIMUM_VALUE = 309, DECIMAL_PLACES = 310 };
constexpr uint32_t MASK_SCALES = (1u << WT_HSCALE) | (1u << WT_VSCALE);
/* Payload of the parameter edit and the places byte in it. */
constexpr int SCALE_PAYLOAD = 10, PLACES_AT = 8, PLACES_MAX = 9;
/* Scaled integers keep at most nine significant digits. */
constexpr int DIGITS_MAX = 9;
constexpr int64_t DEFAULT_HIGH = 100;

int decimal_char()
{
    int c = msg_decimal_char();
    return c ? c : '.';
}

int places_of(WIDGET_REC *w)
{
    int length = 0;
    const edit_item *item = edit_find_len(obj_ext_chain(w), ED_SCALE, &length);
    // An edit of another length, or with a count above 9, is taken as 0 places, so the scaling
    // code gets a count from 0 to 9.
    return item && length == SCALE_PAYLOAD && item[PLACES_AT] <= PLACES_MAX ? item[PLACES_AT] : 0;
}

int64_t power10(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

/* A number text split into sign, integer digits and decimals; false when
   it is not an optional sign, digits and an optional decimal part. */
struct Number {
    bool negative = false;
    std::string whole, decimals;
    bool had_point = false;
};

// Appends to out, so it needs a fresh Number. "5." and ".5" pass; an empty text, a lone sign or
// point and a text with blanks fail.
bool number_parse(const char *text, Number *out)
{
    const char *p = text;
    if (*p == '+' || *p == '-')
        out->negative = *p++ == '-';
    while (*p >= '0' && *p <= '9')
        out->whole += *p++;
    if (*p == decimal_char()) {
        out->had_point = true;
        ++p;
        while (*p >= '0' && *p <= '9')
            out->decimals += *p++;
    }
    return *p == 0 && !(out->whole.empty() && out->decimals.empty());
}

/* The value times ten to the places; false past nine digits. */
bool scaled_of(const Number &n, int places, int64_t *out)
{
    // Decimals past the places are cut, not rounded: with 2 places "1.239" gives 123, and "12.5"
    // is padded to 1250.
    std::string digits = n.whole + n.decimals.substr(0, static_cast<size_t>(places));
    digits.append(static_cast<size_t>(places) - (n.decimals.size() < static_cast<size_t>(places) ? n.decimals.size() : static_cast<size_t>(places)), '0');
    // Leading zeros do not count toward the nine digits; the bound also keeps the sum below well
    // inside 64 bits.
    size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() - first > DIGITS_MAX)
        return false;
    int64_t v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    *out = n.negative ? -v : v;
    return true;
}

/* A limit as a scaled integer: the edit's text, else 0 and 100. */
int64_t limit_of(WIDGET_REC *w, int type, int places)
{
    // With 9 places the default maximum is 100000000000, more than nine digits, so a limit needs
    // the 64-bit type.
    int64_t fallback = type == ED_MINIMUM ? 0 : DEFAULT_HIGH * power10(places);
    int length = 0;
    const edit_item *item = edit_find_len(obj_ext_chain(w), type, &length);
    if (!item || length < 1)
        return fallback;
    std::string text(reinterpret_cast<const char *>(item), static_cast<size_t>(length));
    text.resize(std::strlen(text.c_str()));
    Number n;
    int64_t v = 0;
    // A text that starts with ':' does not parse, so the scale works with the default limit in its
    // place.
    return number_parse(text.c_str(), &n) && scaled_of(n, places, &v) ? v : fallback;
}

/* The text rewritten to exactly n decimals; empty removes the edit. */
std::string to_places(const std::string &text, int n)
{
    char point = static_cast<char>(decimal_char());
    size_t at = text.find(point);
    // Without a point, at is npos and head takes the whole text. With 2 places "2.5" gives "2.50"
    // and "2.567" gives "2.56"; with 0 the point goes too, and ".5" becomes empty.
    std::string head = text.substr(0, at), tail = at == std::string::npos ? "" : text.substr(at + 1);
    if (n == 0)
        return head;
    if (tail.size() > static_cast<size_t>(n))
        tail.resize(static_cast<size_t>(n));
    tail.append(static_cast<size_t>(n) - tail.size(), '0');
    return head + point + tail;
}

int rewrite_limit(WIDGET_REC *w, int type, int places)
{
    int length = 0;
    const edit_item *item = edit_find_len(obj_ext_chain(w), type, &length);
    // A text with ':' in front is not a number, so a change of the places leaves it untouched.
    if (!item || length < 1 || item[0] == ':')
        return 0;
    std::string text(reinterpret_cast<const char *>(item), static_cast<size_t>(length));
    // Without this cut a NUL stored with the text would count as a decimal in to_places, and "2.5"
    // would miss its padding to "2.50".
    text.resize(std::strlen(text.c_str()));
    std::string fresh = to_places(text, places);
    return edit_put_text(obj_ext_chain(w), type, fresh.empty() ? nullptr : fresh.c_str());
}

// The reverse of scaled_of. -5 with 2 places pads "5" to "005", puts the point before the last two
// digits and gives "-0.05".
std::string scaled_text(int64_t v, int places)
{
    bool negative = v < 0;
    std::string digits = std::to_string(negative ? -v : v);
    if (places > 0) {
        if (digits.size() <= static_cast<size_t>(places))
            digits.insert(0, static_cast<size_t>(places) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(places), 1, static_cast<char>(decimal_char()));
    }
    return negative ? "-" + digits : digits;
}

/* The value kept inside the new limits, the scale repainted and the
   window system told. */
void after_change(WIDGET_REC *w)
{
    // Places and limits are read back from the edits, so a caller must store its change before
    // calling this.
    int places = places_of(w);
    int64_t low = limit_of(w, ED_MINIMUM, places), high = limit_of(w, ED_MAXIMUM, places);
    FIELD_REC *e = &w->elements[0];
    int length = widget_data_length(w);
    std::string text(e->text, static_cast<size_t>(length));
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    Number n;
    int64_t v = low;
    if (!text.empty() && !(number_parse(text.c_str(), &n) && scaled_of(n, places, &v)))
        v = low;
    // With 1 place and limits 0 and 100, "120" is 1200 against 1000 and is put back as "100.0". An
    // empty or unreadable value has already become the low limit.
    v = v < low ? low : v > high ? high : v;
    element_putfield(e, scaled_text(v, places).c_str());
    field_mark_changed(e);
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(WSR_RANGE, 1, e);
}
} // namespace

const PROP_ROW_MASK_FUNCS widget_scale_values[] = {
    {PROP_MINIMUM_VALUE, ED_MINIMUM, MASK_SCALES, prop_scale_value_get, prop_scale_value_set},
    {PROP_MAXIMUM_VALUE, ED_MAXIMUM, MASK_SCALES, prop_scale_value_get, prop_scale_value_set},
    {DECIMAL_PLACES, ED_SCALE, MASK_SCALES, prop_scale_value_get, prop_scale_value_set},
    {0, 0, 0, nullptr, nullptr},
};

int32_t prop_scale_value_get(PROP_REQUEST *r)
{
    if (r->item)
        return PR_E_ITEM;
    if (r->prop_id == DECIMAL_PLACES)
        return prop_answer(r, places_of(widget_of(r)));
    return prop_ext_string_get(r);
}

int32_t prop_scale_value_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    EXT_BLOCK **chain = obj_ext_chain(w);
    if (r->prop_id == DECIMAL_PLACES) {
        if (int32_t rc = sm_prop_range_check(r, 0, PLACES_MAX))
            return rc;
        int length = 0;
        const edit_item *item = edit_find_len(chain, ED_SCALE, &length);
        unsigned char payload[SCALE_PAYLOAD] = {};
        // A missing edit, or one of another length, is replaced by a zeroed payload whose last
        // byte is 1 for a vertical scale; one of the right length keeps its other bytes.
        if (item && length == SCALE_PAYLOAD)
            std::memcpy(payload, item, SCALE_PAYLOAD);
        else
            payload[SCALE_PAYLOAD - 1] = w->widget_type == WT_VSCALE ? 1 : 0;
        payload[PLACES_AT] = static_cast<unsigned char>(r->int_value);
        // The places are stored first and both limits are then rewritten, so that after_change
        // reads texts and places that agree.
        if (edit_put(chain, ED_SCALE, payload, SCALE_PAYLOAD) || rewrite_limit(w, ED_MINIMUM, r->int_value) ||
            rewrite_limit(w, ED_MAXIMUM, r->int_value))
            return PR_E_MALLOC;
        after_change(w);
        return 0;
    }
    const char *text = r->text_value ? r->text_value : "";
    int type = prop_row_arg(r);
    // A text that starts with ':' is stored as it stands, with no number or range check.
    if (*text != ':') {
        int places = places_of(w);
        Number n;
        if (!number_parse(text, &n))
            return PR_E_PROP_VAL;
        // Trailing zeros are not counted: with 1 place "1.500" passes and is stored as "1.5",
        // while "1.55" is refused rather than cut.
        size_t used = n.decimals.find_last_not_of('0');
        if (used != std::string::npos && used + 1 > static_cast<size_t>(places))
            return PR_E_PROP_VAL;
        int64_t v = 0;
        if (!scaled_of(n, places, &v))
            return PR_E_PROP_VAL;
        // The new limit is compared with the opposite one in force and may not equal it. To move a
        // range from 0..100 to 200..300, the maximum has to be set first.
        bool inside = type == ED_MINIMUM ? v < limit_of(w, ED_MAXIMUM, places) : v > limit_of(w, ED_MINIMUM, places);
        if (!inside)
            return PR_E_RANGE;
        std::string fresh = to_places(text, places);
        if (edit_put_text(chain, type, fresh.empty() ? nullptr : fresh.c_str()))
            return PR_E_MALLOC;
    } else if (edit_put_text(chain, type, text)) {
        return PR_E_MALLOC;
    }
    after_change(w);
    return 0;
}
