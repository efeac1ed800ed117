/*
 * chartprops.cpp - chart settings as properties: which settings apply to
 * which chart, the value checks, the store with its series bookkeeping,
 * and the kind-row functions of the chart rows.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "korv/props/chartdesc.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/messages.h"
#include "korv/model/scanrefs.h"
#include "korv/model/screen.h"

namespace {

/* Window-system request: a geometry property changed; code 58 a chart. */
enum { GEOMETRY_CHART = 58 };

// Handed to the window-system hook by address from a local variable in chart_field_store, so it is
// valid only during that call.
struct GEOMETRY_NOTICE {
    int32_t kind;
    void *object;
};

int type_of(const CHART_FIELD_ROW *row) { return row->flags & CF_TYPE; }
bool is_vector(const CHART_FIELD_ROW *row) { return (row->flags & CF_VECTOR) != 0; }

// An unset text reads as empty, which lets callers test the first character without a null check.
// The code must have a row, because the lookup result is used unchecked.
const char *text_field(CHART_DESC *d, int code)
{
    const char *t = *chart_text_at(d, chart_field_by_code(code));
    return t ? t : "";
}

int16_t short_field(CHART_DESC *d, int code) { return *chart_short_at(d, chart_field_by_code(code)); }

/* Style of a series: xy_style on an XY chart, bar_style otherwise. */
int series_style(CHART_DESC *d, int index)
{
    const int16_t *v = d->chart_type == CT_XY ? d->xy_style : d->bar_style;
    // A series beyond the end of the vector has no style yet. The index must not be negative;
    // chart_field_applies tests that before calling.
    return index < short_vector_count(v) ? v[index] : CHART_UNSET;
}

bool type_matches(const CHART_DESC *d, const CHART_FIELD_ROW *row, int index)
{
    uint16_t types = row->flags & CF_CHART_TYPES;
    // No chart type bits means the setting is common to all charts, such as the title.
    if (!types)
        return true;
    switch (d->chart_type) {
    case CT_PIE: return types & CF_PIE;
    case CT_BAR: return types & CF_BAR;
    case CT_XY: return types & CF_XY;
    // On a high-low chart entries 0 to 3 follow the high-low rows and later ones the bar rows. So
    // bar_style, which carries only the bar bit, applies at index 4 but not at index 2.
    case CT_HIGH_LOW: return types & (index < 4 ? CF_HIGH_LOW : CF_BAR);
    default: return false;
    }
}

/* Legend settings that the placement leaves out. */
bool legend_excluded(int placement, int code)
{
    // Codes 44 to 46 are the data-space switch and the x and y locations; 47 to 50 are the x and y
    // positions and anchors. The two groups are alternatives, and the placement decides which one
    // is in force.
    bool location = code >= 44 && code <= 46, position = code >= 47 && code <= 50;
    if (placement == KEPT_LEGEND_LOCATION)
        return position;
    if (placement == KEPT_LEGEND_POSITION)
        return location;
    // Under any other placement neither group applies.
    if (location || position)
        return true;
    return placement == KEPT_LEGEND_NONE &&
           (code == CC_LEGEND_TITLE || code == CC_LEGEND_BORDER_WIDTH || code == CC_LEGEND_TEXT_SIZE);
}

/* A decimal integer with nothing after it. */
bool integer_text(const char *t, long *out)
{
    // strtol skips leading blanks and turns an empty text into 0, so both are refused beforehand.
    if (!*t || std::isspace(static_cast<unsigned char>(*t)))
        return false;
    char *end;
    *out = std::strtol(t, &end, 10);
    // Text such as "12a" stops at the letter and fails. A number too large for long is clamped by
    // strtol, and the range test that follows then refuses it.
    return *end == '\0';
}

/* A decimal number with the locale's decimal character and nothing after
   it but blanks. */
bool number_text(const char *t, double *out)
{
    // Reads the number by hand so that the decimal character comes from the message settings. With
    // a comma, "12,5" builds 12 and then adds 5 * 0.1, giving 12.5. Exponents are not read.
    int point = msg_decimal_char();
    double value = 0, scale = 1;
    bool negative = false, digits = false, fraction = false;
    if (*t == '-' || *t == '+')
        negative = *t++ == '-';
    for (; *t; ++t) {
        if (std::isdigit(static_cast<unsigned char>(*t))) {
            digits = true;
            // The scale shrinks before each use, so the first digit after the decimal character
            // counts tenths and the next hundredths.
            if (fraction)
                value += (*t - '0') * (scale /= 10);
            else
                value = value * 10 + (*t - '0');
        } else if (*t == point && !fraction) {
            fraction = true;
        } else {
            // A second decimal character also ends up here, and the final test then fails because
            // text remains.
            break;
        }
    }
    while (*t == ' ')
        ++t;
    *out = negative ? -value : value;
    // At least one digit is needed, so a lone sign or decimal character is not a number.
    return digits && *t == '\0';
}

/* Exactly one data reference, as the calculator's reference reader reads
   it; without a reader no reference can be read. */
bool one_reference(const char *t)
{
    PARSED_REF *context = scan_ref_context_new();
    if (!context)
        return false;
    const char *cursor = t;
    // The reader must report 1 and also have used up the whole text, so a reference followed by
    // anything else fails.
    bool ok = scan_ref_parse(context, &cursor, 0, 0) == 1 && *cursor == '\0';
    scan_ref_context_free(context);
    return ok;
}

// A text without a leading '=' must be a single reference. After '=', the character that follows
// may itself be '|', and then more of them may come: "=|a|b" passes, while "=a|b" does not.
// Testing for the end of the text first keeps t + 2 from pointing past it.
bool data_source_ok(const char *t)
{
    if (*t != '=')
        return one_reference(t);
    return t[1] == '\0' || t[1] == '|' || !std::strchr(t + 2, '|');
}

// Both ends are inclusive unless above_low is set, which shuts out the low end itself. The integer
// mark picks integer_text over number_text.
struct Range {
    int code;
    double low, high;
    bool integer, above_low;
};
// Stands for no limit, yet stays finite: a text with so many digits that it reads as infinity
// still fails the comparison.
constexpr double ANY = 1e308;
// Only text settings are looked up here; one without a row is not limited.
const Range ranges[] = {
    {CC_LINE_WIDTH, 1, 100, true, false},      {CC_TICK_WIDTH, 1, 100, true, false},
    {CC_PIE_START_ANGLE, 0, 359, true, false}, {CC_LEGEND_BORDER_WIDTH, 0, 100, true, false},
    {CC_HORIZ_ROTATION, 0, 90, true, false},   {CC_VERT_ROTATION, 0, 90, true, false},
    {CC_PIE_X, 0, 100, false, false},          {CC_PIE_Y, 0, 100, false, false},
    {CC_LEGEND_X_POSITION, 0, 100, false, false}, {CC_LEGEND_Y_POSITION, 0, 100, false, false},
    {CC_DEPTH, 0, 100, false, false},          {CC_TEXT_SIZE, 0, 100, false, false},
    {CC_TITLE_TEXT_SIZE, 0, 100, false, false}, {CC_SUBTITLE_TEXT_SIZE, 0, 100, false, false},
    {CC_LEGEND_TEXT_SIZE, 0, 100, false, false}, {CC_PIE_DIAMETER, 0, 200, false, false},
    {CC_AXIS_MINIMUM, -ANY, ANY, false, false}, {CC_AXIS_MAXIMUM, -ANY, ANY, false, false},
    {CC_TICK_MAJOR, 0, ANY, false, true},      {CC_TICK_MINOR, 0, ANY, false, true},
};

// These texts name where data comes from, so they are checked as references and not against
// ranges.
bool is_data_source(int code)
{
    return code == CC_X_VALUE_SOURCE || code == CC_VALUE_SOURCE || code == CC_SEG_LABEL_SOURCE ||
           code == CC_SEG_STYLE_SOURCE || code == CC_TICK_LABEL_SOURCE;
}

/* Every per-series field of a series that appeared gets its default; one
   that went away is removed everywhere (emptied on a pie chart). */
int series_adjust(CHART_DESC *d, int index, bool appeared)
{
    // The row flags drive the loop, so a new per-series row in the table is covered without a
    // change here.
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags; ++row) {
        if (!(row->flags & CF_SERIES))
            continue;
        bool source = row->code == CC_VALUE_SOURCE;
        int rc = 0;
        if (appeared) {
            // The source text was stored just before, and storing it is what made the series
            // appear; a default would overwrite it.
            if (source)
                continue;
            if (type_of(row) == CF_TEXTS)
                rc = text_vector_set(chart_texts_at(d, row), index, chart_text_default(d, row));
            else
                rc = short_vector_set(chart_shorts_at(d, row), index, chart_short_default(d, row, index));
        } else if (d->chart_type == CT_PIE) {
            // A pie chart has one series at most, so the vectors are emptied whole: texts by
            // removing entry 0 until none is left, shorts by putting the end mark first.
            if (type_of(row) == CF_TEXTS)
                while (text_vector_count(*chart_texts_at(d, row)))
                    text_vector_set(chart_texts_at(d, row), 0, nullptr);
            else if (int16_t *v = *chart_shorts_at(d, row))
                *v = CHART_SHORTS_END;
        } else if (type_of(row) == CF_TEXTS) {
            // Removing the entry moves later ones down. The same index goes from every per-series
            // vector, value_source included, so the remaining series keep their own settings.
            text_vector_set(chart_texts_at(d, row), index, nullptr);
        } else {
            short_vector_set(chart_shorts_at(d, row), index, CHART_SHORTS_END);
        }
        if (rc)
            return -1;
    }
    return 0;
}

CHART_DESC *request_desc(PROP_REQUEST *r) { return chart_desc_of(static_cast<BOX_REC *>(r->object)); }

bool is_chart(const PROP_REQUEST *r) { return (static_cast<BOX_REC *>(r->object)->box_flags & BX_CHART) != 0; }

} // namespace

// Returns 1 when the result is in text and 0 when it is in value; the other one is left empty or
// 0. An index outside the vector is not an error but gives an empty text or CHART_UNSET. The text
// points into the record, so a later store can make it invalid.
int chart_field_get(CHART_DESC *d, const CHART_FIELD_ROW *row, int index, int *value, const char **text)
{
    *value = 0;
    *text = "";
    switch (type_of(row)) {
    case CF_TEXT: {
        const char *t = *chart_text_at(d, row);
        *text = t ? t : "";
        return 1;
    }
    case CF_SHORT: *value = *chart_short_at(d, row); return 0;
    case CF_TEXTS: {
        char **v = *chart_texts_at(d, row);
        if (index >= 0 && index < text_vector_count(v))
            *text = v[index];
        return 1;
    }
    default: {
        const int16_t *v = *chart_shorts_at(d, row);
        *value = index >= 0 && index < short_vector_count(v) ? v[index] : CHART_UNSET;
        return 0;
    }
    }
}

// Decides whether a setting exists for this chart in its present state. The code is an error to
// report and has meaning only when the result is false. It starts as PR_E_PROP and changes to
// PR_E_PROP_ITEM where just the index is wrong. The row may be null, as chart_field_of_prop gives
// it for an unknown id.
bool chart_field_applies(CHART_DESC *d, const CHART_FIELD_ROW *row, int index, int *code)
{
    *code = PR_E_PROP;
    if (!row || !type_matches(d, row, index))
        return false;
    if (is_vector(row) && index < 0) {
        *code = PR_E_PROP_ITEM;
        return false;
    }
    bool pie = d->chart_type == CT_PIE;
    if (row->flags & CF_SERIES) {
        int allowed = pie ? 1 : CHART_MAX_SERIES;
        int in_use = chart_series_count(d);
        // The value source may address one place past the last series, since storing there starts
        // a new one. With two series, index 2 is open to value_source but not to the other
        // per-series settings.
        if (row->code == CC_VALUE_SOURCE && in_use < allowed)
            ++in_use;
        if (index >= allowed || index >= in_use) {
            *code = PR_E_PROP_ITEM;
            return false;
        }
        // On a pie chart the value source is the only per-series setting that applies.
        if (pie && row->code != CC_VALUE_SOURCE)
            return false;
    }
    // These settings mean nothing until the text they belong to is set: segment labels need their
    // source, a title size its title.
    if ((row->code == CC_SEG_LABEL_LOCATION && !*text_field(d, CC_SEG_LABEL_SOURCE)) ||
        (row->code == CC_TITLE_TEXT_SIZE && !*text_field(d, CC_TITLE)) ||
        (row->code == CC_SUBTITLE_TEXT_SIZE && !*text_field(d, CC_SUBTITLE)))
        return false;
    // Rotation and depth exist on 3D charts only. The test relies on their codes standing next to
    // each other.
    if (row->code >= CC_HORIZ_ROTATION && row->code <= CC_DEPTH && short_field(d, CC_CHART_3D) != KEPT_3D_YES)
        return false;
    if ((row->flags & CF_SERIES) && index >= 0) {
        int s = series_style(d, index);
        bool lined = s == KEPT_STYLE_LINE || s == KEPT_STYLE_TREND || s == KEPT_STYLE_CURVE;
        if ((row->code == CC_LINE_STYLE || row->code == CC_LINE_WIDTH) && !lined)
            return false;
        // The marker test relies on the order of the style numbers: everything from line to area
        // takes markers, a wider range than the styles with lines above.
        if (row->code == CC_POINT_MARKER && (s < KEPT_STYLE_LINE || s > KEPT_STYLE_AREA))
            return false;
    }
    return !legend_excluded(short_field(d, CC_LEGEND_PLACEMENT), row->code);
}

// Expects a kept number, not a property value, so callers translate first. Returns 0 when the
// value may be stored and -1 when not.
int chart_value_check(CHART_DESC *, const CHART_FIELD_ROW *row, int, int value, const char *text)
{
    int type = type_of(row);
    if (type == CF_TEXT || type == CF_TEXTS) {
        // An empty text clears a setting, except for a required one such as the pie diameter.
        if (!text || !*text)
            return (row->flags & CF_REQUIRED) ? -1 : 0;
        if (is_data_source(row->code))
            return data_source_ok(text) ? 0 : -1;
        for (const Range &g : ranges) {
            if (g.code != row->code)
                continue;
            double number;
            long whole;
            if (g.integer) {
                if (!integer_text(text, &whole))
                    return -1;
                number = static_cast<double>(whole);
            } else if (!number_text(text, &number)) {
                return -1;
            }
            // Examples: a line width of "0" fails against the low end 1, a start angle of "360" is
            // above 359, and a major tick increment of "0" fails because its low end is excluded.
            bool low_ok = g.above_low ? number > g.low : number >= g.low;
            return low_ok && number <= g.high ? 0 : -1;
        }
        return 0;
    }
    bool has_list;
    bool listed = chart_value_listed(row->code, value, &has_list);
    if (has_list)
        return listed ? 0 : -1;
    /* free 16-bit values are colour numbers and locations: the vector's
       end and "not set" marks would remove or blank an entry */
    return value < 0 ? -1 : 0;
}

// Writes one setting without checking it; chart_value_check is expected to have passed. A change
// to the value source can also add or remove a whole series.
int chart_field_store(CHART_DESC *d, const CHART_FIELD_ROW *row, int index, int value, const char *text)
{
    // Counted before the write, because afterwards it can no longer be told whether the series was
    // there.
    int before = chart_series_count(d);
    int rc = 0;
    switch (type_of(row)) {
    case CF_TEXT: {
        char **slot = chart_text_at(d, row);
        // The copy is made before the old text is freed, so running out of memory leaves the
        // setting as it was, and text may even point at the old value.
        char *copy = text ? static_cast<char *>(std::malloc(std::strlen(text) + 1)) : nullptr;
        if (text && !copy)
            return -1;
        if (copy)
            std::strcpy(copy, text);
        std::free(*slot);
        *slot = copy;
        break;
    }
    case CF_SHORT: *chart_short_at(d, row) = static_cast<int16_t>(value); break;
    // A null text would tell text_vector_set to remove the entry, so it is stored as an empty text
    // instead.
    case CF_TEXTS: rc = text_vector_set(chart_texts_at(d, row), index, text ? text : ""); break;
    default: rc = short_vector_set(chart_shorts_at(d, row), index, value); break;
    }
    if (rc)
        return -1;
    if (row->code == CC_VALUE_SOURCE) {
        bool existed = index < before;
        bool exists = index < chart_series_count(d) && text && *text;
        // With two series, a text stored at index 2 makes a third, which receives its defaults.
        // Clearing index 0 removes that series, and the second becomes the first.
        if (existed != exists)
            rc = series_adjust(d, index, exists);
        else if (!exists)
            text_vector_set(chart_texts_at(d, row), index, nullptr); /* no empty series left behind */
    }
    // Runs once the series bookkeeping is done, so the receiver finds the vectors already
    // adjusted. Without a hook the store still succeeds.
    if (ws_hook_fn hook = foundation_cells().ws_hook) {
        GEOMETRY_NOTICE notice{OBJ_BOX, d->chart};
        hook(WSR_PROPERTY_CHANGED, GEOMETRY_CHART, &notice);
    }
    return rc;
}

int32_t chart_prop_get(PROP_REQUEST *r)
{
    if (!is_chart(r))
        return PR_E_PROP;
    CHART_DESC *d = request_desc(r);
    if (!d)
        return PR_E_OBJ_TYPE;
    int index, code;
    const CHART_FIELD_ROW *row = chart_field_of_prop(r->prop_id, r->element, &index);
    // Settings that do not apply are reported as errors and not as empty values.
    if (!chart_field_applies(d, row, index, &code))
        return code;
    int value;
    const char *text;
    if (chart_field_get(d, row, index, &value, &text)) {
        r->type = PROP_T_TEXT;
        r->text_value = text;
    } else {
        r->type = PROP_T_INT;
        // A number without a row in the value table, such as a colour, is passed on as it is kept.
        chart_value_to_prop(row->code, value, &value);
        r->int_value = value;
    }
    return 0;
}

int32_t chart_prop_set(PROP_REQUEST *r)
{
    CHART_DESC *d = request_desc(r);
    if (!d)
        return PR_E_OBJ_TYPE;
    int index;
    const CHART_FIELD_ROW *row = chart_field_of_prop(r->prop_id, r->element, &index);
    if (!row)
        return PR_E_PROP;
    int value = r->int_value;
    // A request that carries a number leaves this null, and a text setting takes that as empty.
    const char *text = r->type == PROP_T_TEXT ? r->text_value : nullptr;
    // The check and the store work on kept numbers, so translation comes first: a chart type of 11
    // becomes 2.
    if (r->type != PROP_T_TEXT)
        chart_value_from_prop(row->code, value, &value);
    if (chart_value_check(d, row, index, value, text) < 0)
        return PR_E_PROP_VAL;
    return chart_field_store(d, row, index, value, text) < 0 ? PR_E_MALLOC : 0;
}

/* The chart rows of the group-widget entry: settings at code + 170 (title
   at 30), the x axis at 199-210, y1 at 270-281 and y2 at 282-293; the y1
   rows stand twice, once for each of their names. */
const PROP_ROW_ID chart_rows[] = {
    {171}, {172}, {176}, {177}, {178}, {179}, {30}, {181}, {182}, {183}, {184}, {185}, {186}, {187}, {188},
    {189}, {190}, {191}, {192}, {193}, {194}, {195}, {196}, {197}, {198}, {199}, {200}, {201}, {202}, {203},
    {204}, {205}, {206}, {207}, {208}, {209}, {210}, {211}, {212}, {213}, {214}, {215}, {216}, {217}, {218},
    {219}, {220}, {221}, {222}, {223}, {224}, {225}, {226}, {227}, {228}, {229}, {270}, {271}, {272}, {273},
    {274}, {275}, {276}, {277}, {278}, {279}, {280}, {281}, {282}, {283}, {284}, {285}, {286}, {287}, {288},
    {289}, {290}, {291}, {292}, {293}, {270}, {271}, {272}, {273}, {274}, {275}, {276}, {277}, {278}, {279},
    {280}, {281}, {0},
};
