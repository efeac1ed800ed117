/*
 * scale.cpp - scale widgets: parameters, limits, the thumb on the track,
 * the page step, and scaled integers read from and written to texts.
 */
#include "korv/executive/scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/foundation/messages.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"

namespace {
// Turns the text of a scale widget into a number, a thumb position and back. Values are integers
// scaled by the decimal places: with two places, 1.50 is held as 150. Places and vertical track
// length come from scale_params, the limits from the range edits, and scaled_parse and
// scaled_format convert at the text boundary. Reading and writing both clamp to the limits, so the
// thumb arithmetic works on values within them.
enum { PLACES_BYTE = 10, TRACK_BYTE = 11, OLD_DIGITS_AT = 12, PLACES_MAX = 9, DIGITS_MAX = 9 };
enum { RANGE_LOW = 2, RANGE_HIGH = 3 };
constexpr int32_t SATURATED = 999999999;
enum : uint32_t { SF_DESIGN = 0x8000, SF_FIELD_CHANGES = 0x100000 };
enum { FB0_VALIDED_BIT = 0x20, FB0_MDT_BIT = 0x40, FB3_CHANGED_BIT = 0x10 };
enum { WIDGET_FLAG_SCALE_FITTED = 0x02 };

int32_t power10(int n)
{
    int32_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

int decimal_char()
{
    // A zero answer means that no character is set, and the point is used.
    int c = msg_decimal_char();
    return c ? c : '.';
}

bool vertical(WIDGET_REC *w) { return w && w->widget_type == WT_SCALE_VERTICAL; }

const char *limit_text(WIDGET_REC *w, int type)
{
    edit_item *item = w ? edit_find(obj_ext_chain(w), type) : nullptr;
    return item ? reinterpret_cast<const char *>(item + 2) : nullptr;
}
} // namespace

// Returns a static buffer that the next call overwrites, so take the byte needed at once. Without
// the edit it holds defaults: no places, and a track of 1 for a vertical scale.
const unsigned char *scale_params(WIDGET_REC *w)
{
    static unsigned char buffer[SCALE_PARAMS_LENGTH + 1];
    std::memset(buffer, 0, sizeof buffer);
    buffer[0] = SCALE_PARAMS_LENGTH;
    buffer[1] = SCALE_EDIT;
    int length = 0;
    edit_item *item = w ? edit_find_len(obj_ext_chain(w), SCALE_EDIT, &length) : nullptr;
    if (!item) {
        buffer[TRACK_BYTE] = vertical(w) ? 1 : 0;
        return buffer;
    }
    /* What is found is the payload, after the two-byte head. */
    int payload = SCALE_PARAMS_LENGTH - 2;
    // The copy is limited to the current size; a shorter edit leaves the remaining bytes zero.
    std::memcpy(buffer + 2, item, static_cast<size_t>(std::clamp(length, 0, payload)));
    // A longer payload marks the older form, which is converted below except on design screens.
    if (length <= payload)
        return buffer;
    SCREEN_REC *s = w->h.owner;
    if (s && (s->flags & SF_DESIGN))
        return buffer;
    /* The older form: the places as decimal digits after byte 12. */
    std::string digits(reinterpret_cast<const char *>(item) + (OLD_DIGITS_AT - 2),
                       static_cast<size_t>(length - (OLD_DIGITS_AT - 2)));
    int places = std::clamp(std::atoi(digits.c_str()), 0, int{PLACES_MAX});
    buffer[0] = SCALE_PARAMS_LENGTH;
    buffer[PLACES_BYTE] = static_cast<unsigned char>(places);
    // The new form must be stored before scale_length_fit, which calls scale_params again through
    // scale_places. That inner call then finds the short payload and returns early instead of
    // converting once more.
    edit_put(obj_ext_chain(w), SCALE_EDIT, buffer + 2, SCALE_PARAMS_LENGTH - 2);
    scale_length_fit(w);
    w->widget_flags |= WIDGET_FLAG_SCALE_FITTED;
    if (s)
        s->flags |= SF_FIELD_CHANGES;
    return buffer;
}

int scale_places(WIDGET_REC *w) { return std::min<int>(scale_params(w)[PLACES_BYTE], PLACES_MAX); }

int32_t scale_low(WIDGET_REC *w)
{
    const char *t = limit_text(w, RANGE_LOW);
    return t ? scaled_parse(t, scale_places(w)) : 0;
}

int32_t scale_high(WIDGET_REC *w)
{
    const char *t = limit_text(w, RANGE_HIGH);
    // The default high limit is 100 in scaled form: 10000 with two places.
    return t ? scaled_parse(t, scale_places(w)) : 100 * power10(scale_places(w));
}

int scale_track_cells(WIDGET_REC *w) { return vertical(w) ? scale_params(w)[TRACK_BYTE] : 1; }

int scale_track_length(WIDGET_REC *w) { return vertical(w) ? scale_params(w)[TRACK_BYTE] : (w ? w->elem_length : 0); }

int32_t scale_page_step(WIDGET_REC *w)
{
    int64_t low = scale_low(w), high = scale_high(w);
    int track = scale_track_length(w);
    if (track <= 4)
        return static_cast<int32_t>(high - low);
    // Pages are sized by the cells between the two end positions. A track of 24 over 0 to 100
    // gives 99 / 20 = 4; the step is at least 1, so that paging moves even on a long track.
    return static_cast<int32_t>(std::max<int64_t>((high - low - 1) / (track - 4), 1));
}

int32_t scale_value_read(FIELD_REC *e)
{
    WIDGET_REC *w = e->widget;
    int32_t low = scale_low(w), high = scale_high(w);
    int n = std::min<int>(widget_data_length(w), w->elem_length);
    std::string text(e->text ? e->text : "", e->text ? static_cast<size_t>(n) : 0);
    // Missing or blank text reads as the low limit.
    if (text.find_first_not_of(' ') == std::string::npos)
        return low;
    int32_t v = scaled_parse(text.c_str(), scale_places(w));
    // min and max keep the clamp's bounds in order even when the low limit is above the high one.
    return std::clamp(v, std::min(low, high), std::max(low, high));
}

void scale_value_set(FIELD_REC *e, int32_t value)
{
    WIDGET_REC *w = e->widget;
    int32_t low = scale_low(w), high = scale_high(w);
    value = std::clamp(value, std::min(low, high), std::max(low, high));
    char buffer[32];
    scaled_format(buffer, scale_places(w), value);
    int n = w->elem_length;
    std::string text(buffer);
    // Pads with spaces to the element's length, and cuts a longer text to it.
    text.resize(static_cast<size_t>(n), ' ');
    if (e->text)
        std::memcpy(e->text, text.data(), static_cast<size_t>(n));
    element_save(e);
    e->flags[3] |= FB3_CHANGED_BIT;
    // A new value has to be validated again, so the VALIDED bit is cleared as MDT is set.
    e->flags[0] = static_cast<uint8_t>((e->flags[0] & ~FB0_VALIDED_BIT) | FB0_MDT_BIT);
    if (SCREEN_REC *s = w->h.owner)
        s->flags |= SF_FIELD_CHANGES;
    field_mark_changed(e);
}

// Rewrites each element's text in the form scaled_format gives: with two places and limits that
// allow it, "5" becomes "5.00". Surrounding spaces are ignored in the comparison, so an element
// that differs only in padding is not stored again.
void scale_value_prop_sync(WIDGET_REC *w)
{
    if (!w || (w->widget_type != WT_SCALE_HORIZONTAL && w->widget_type != WT_SCALE_VERTICAL))
        return;
    int n = std::min<int>(widget_data_length(w), w->elem_length);
    for (int i = 0; i < w->elem_count; ++i) {
        FIELD_REC *e = &w->elements[i];
        if (!e->text)
            continue;
        char value[32];
        scaled_format(value, scale_places(w), scale_value_read(e));
        std::string text(e->text, static_cast<size_t>(n));
        size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
        /* through the store: an opening screen keeps it unmodified */
        if (text != value)
            element_putfield(e, value);
    }
}

// Returns the thumb's zero-based cell. The low limit has cell 1 and the high limit cell n - 2 to
// themselves; values between share cells 2 to n - 3. With 24 cells over 0 to 100, 50 gives
// trunc(49 * 20 / 99) + 2 = 11.
int scale_thumb_pos(FIELD_REC *e)
{
    WIDGET_REC *w = e->widget;
    int n = scale_track_length(w);
    int64_t v = scale_value_read(e), lo = scale_low(w), hi = scale_high(w);
    int d;
    if (v == lo)
        d = 1;
    else if (v == hi)
        d = n - 2;
    else if (n <= 2)
        d = 0;
    else if (n <= 4 || hi - lo - 1 <= 0)
        d = 1;
    else
        d = std::min(static_cast<int>(std::trunc(static_cast<double>(v - (lo + 1)) * (n - 4) /
                                                 static_cast<double>(hi - lo - 1))) + 2,
                     n - 3);
    d = std::clamp(d, 0, std::max(n - 1, 0));
    // Vertical scales grow upwards, so the cell is mirrored: 11 of 24 becomes 12.
    return vertical(w) ? n - d - 1 : d;
}

// The reverse of scale_thumb_pos, with p counted from the low end; no mirroring is done here for
// vertical scales.
int32_t scale_value_at(WIDGET_REC *w, int p)
{
    int n = scale_track_length(w);
    int64_t lo = scale_low(w), hi = scale_high(w);
    if (p <= 1)
        return static_cast<int32_t>(lo);
    if (p >= n - 2 || n <= 4)
        return static_cast<int32_t>(hi);
    int64_t span = hi - lo - 1;
    // Rounds up, so the result is the smallest value whose thumb falls on p. With 24 cells over 0
    // to 100, cell 11 gives (9 * 99 + 19) / 20 + 1 = 46, while 45 still belongs to cell 10.
    int64_t step = (static_cast<int64_t>(p - 2) * span + (n - 4) - 1) / (n - 4);
    return static_cast<int32_t>(std::min(lo + step + 1, hi - 1));
}

// The length includes a minus sign.
int decimal_length(int32_t value)
{
    char buffer[16];
    return std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value));
}

int scale_value_width(WIDGET_REC *w)
{
    int width = std::max(decimal_length(scale_low(w)), decimal_length(scale_high(w)));
    int places = scale_places(w);
    if (places == 0)
        return width;
    // One more column for the decimal character: a high limit of 10000 with two places needs 6,
    // "100.00". When the places reach the width, a leading zero is needed too: 50 with three
    // places needs 5, "0.050".
    return places < width ? width + 1 : places + 2;
}

void scale_length_fit(WIDGET_REC *w)
{
    if (w)
        widget_field_modify(w, FD_LENG, scale_value_width(w));
}

// Reads text as an integer scaled by places: with two, "-1.5" gives -150 and "12.345" gives 1234,
// the extra digit being dropped. Null or unreadable text gives 0.
int32_t scaled_parse(const char *text, int places)
{
    places = std::clamp(places, 0, int{PLACES_MAX});
    const char *p = text ? text : "";
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Leading zeros are skipped so that they do not count towards the digit limit.
    while (*p == '0')
        ++p;
    std::string digits;
    while (*p >= '0' && *p <= '9') {
        digits += *p++;
        // Whole digits and places together may not exceed nine, which keeps the result within 32
        // bits. With two places an eighth whole digit returns the saturated value, sign kept.
        if (static_cast<int>(digits.size()) > DIGITS_MAX - places)
            return negative ? -SATURATED : SATURATED;
    }
    if (*p == decimal_char())
        ++p;
    for (int i = 0; i < places; ++i) {
        if (*p >= '0' && *p <= '9')
            digits += *p++;
        else
            digits += '0';
    }
    int32_t v = digits.empty() ? 0 : static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
    return negative ? -v : v;
}

// Writes the value with its decimal character: with two places 12345 gives "123.45" and -5 gives
// "-0.05". The buffer needs room for 13 bytes: sign, ten digits, decimal character and terminator.
char *scaled_format(char *buffer, int places, int32_t value)
{
    places = std::clamp(places, 0, int{PLACES_MAX});
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
    std::string d(digits);
    std::string sign;
    // The sign is set aside first, so that the zeros and the decimal character are placed by
    // digits alone.
    if (!d.empty() && d[0] == '-') {
        sign = "-";
        d.erase(0, 1);
    }
    if (places > 0) {
        if (static_cast<int>(d.size()) <= places)
            d = "0" + std::string(1, static_cast<char>(decimal_char())) +
                std::string(static_cast<size_t>(places) - d.size(), '0') + d;
        else
            d.insert(d.size() - static_cast<size_t>(places), 1, static_cast<char>(decimal_char()));
    }
    std::string out = sign + d;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return buffer;
}
