/*
 * chartfields.cpp - the chart descriptor table, property ids to rows, and
 * the translation between kept values and property values.
 */
#include <cassert>
#include <cstring>

#include "korv/props/chartdesc.h"

namespace {

// Gives each chart setting one row that ties its code to a field of CHART_DESC, a type, the chart
// types it suits and its defaults, and translates between kept numbers and property values. The
// rows are completed in place on first use, after which a code finds its row by direct indexing. A
// request goes from property id and element to a row and a vector index, and its number is then
// looked up in the value table by code. Callers should reach the rows through the functions, since
// an unprepared row lacks flags and defaults.
#define F(field) offsetof(CHART_DESC, field)

// Chart types are a mask within the flags. A row with none of these bits applies to every chart
// type, as type_matches reads it; the per-axis rows carry BXH, which leaves pie charts out.
constexpr uint16_t BXH = CF_BAR | CF_XY | CF_HIGH_LOW;
constexpr uint16_t PBX = CF_PIE | CF_BAR | CF_XY;

/* In the stored data's item order. */
CHART_FIELD_ROW fields[] = {
    {10, F(title), CF_TEXT, nullptr, 0},
    {11, F(subtitle), CF_TEXT, nullptr, 0},
    {55, F(text_size), CF_TEXT, "2", 0},
    {56, F(title_text_size), CF_TEXT, "5", 0},
    {57, F(subtitle_text_size), CF_TEXT, "4", 0},
    {58, F(legend_text_size), CF_TEXT, "2", 0},
    {6, F(chart_type), CF_SHORT, nullptr, 1},
    {7, F(bar_chart_type), CF_SHORT | CF_BAR, nullptr, 11},
    {9, F(orientation), CF_SHORT | BXH, nullptr, 18},
    {8, F(chart_3d), CF_SHORT, nullptr, 19},
    {19, F(seg_label_source), CF_TEXT | CF_PIE, nullptr, 0},
    {20, F(seg_style_source), CF_TEXT | CF_PIE, nullptr, 0},
    {21, F(pie_start_angle), CF_TEXT | CF_PIE | CF_NUMBER, "0", 0},
    {22, F(pie_direction), CF_SHORT | CF_PIE, nullptr, 33},
    {23, F(pie_x_position), CF_TEXT | CF_PIE, "50", 0},
    {24, F(pie_y_position), CF_TEXT | CF_PIE, "50", 0},
    {25, F(pie_diameter), CF_TEXT | CF_PIE | CF_REQUIRED, "30", 0},
    {26, F(seg_label_location), CF_SHORT | CF_PIE, nullptr, 23},
    {27, F(seg_percent_location), CF_SHORT | CF_PIE, nullptr, 25},
    {28, F(seg_value_location), CF_SHORT | CF_PIE, nullptr, 31},
    {1, F(x_value_source), CF_TEXTS | CF_SERIES | CF_XY, nullptr, 0},
    {2, F(value_source), CF_TEXTS | CF_SERIES, nullptr, 0},
    {14, F(bar_style), CF_SHORTS | CF_SERIES | CF_BAR, nullptr, 38},
    {13, F(xy_style), CF_SHORTS | CF_SERIES | CF_XY, nullptr, 39},
    {15, F(line_style), CF_SHORTS | CF_SERIES | PBX, nullptr, 45},
    {17, F(line_width), CF_TEXTS | CF_SERIES | PBX, "1", 0},
    {16, F(point_marker), CF_SHORTS | CF_SERIES | PBX, nullptr, 50},
    {18, F(y_axis), CF_SHORTS | CF_SERIES, nullptr, 64},
    {54, F(data_value_location), CF_SHORTS | CF_SERIES | CF_BAR, nullptr, 66},
    {12, F(legend), CF_TEXTS | CF_SERIES, nullptr, 0},
    {59, F(data_basic_color), CF_SHORTS | CF_SERIES, nullptr, 0},
    {29, F(axis_minimum), CF_TEXTS | BXH, nullptr, 0},
    {30, F(axis_maximum), CF_TEXTS | BXH, nullptr, 0},
    {31, F(axis_scale), CF_SHORTS | BXH, nullptr, 72},
    {32, F(axis_location), CF_SHORTS | BXH, nullptr, 75},
    {33, F(axis_label), CF_TEXTS | BXH, nullptr, 0},
    {34, F(axis_label_location), CF_SHORTS | BXH, nullptr, 69},
    {35, F(tick_major_increment), CF_TEXTS | BXH, nullptr, 0},
    {36, F(tick_minor_increment), CF_TEXTS | BXH, nullptr, 0},
    {37, F(tick_style), CF_SHORTS | BXH, nullptr, 81},
    {38, F(tick_grid_style), CF_SHORTS | BXH, nullptr, 83},
    {39, F(tick_width), CF_TEXTS | BXH | CF_NUMBER, "1", 0},
    {40, F(tick_label_source), CF_TEXTS | BXH, nullptr, 0},
    {41, F(legend_title), CF_TEXT, nullptr, 0},
    {42, F(legend_border_width), CF_TEXT | CF_NUMBER, "0", 0},
    {43, F(legend_placement), CF_SHORT, nullptr, 89},
    {44, F(legend_in_data_space), CF_SHORT, nullptr, 92},
    {45, F(legend_x_location), CF_SHORT, nullptr, 95},
    {46, F(legend_y_location), CF_SHORT, nullptr, 97},
    {49, F(legend_x_anchor), CF_SHORT, nullptr, 100},
    {50, F(legend_y_anchor), CF_SHORT, nullptr, 103},
    {47, F(legend_x_position), CF_TEXT, nullptr, 0},
    {48, F(legend_y_position), CF_TEXT, nullptr, 0},
    {51, F(horiz_rotation), CF_TEXT | BXH | CF_NUMBER, nullptr, 0},
    {52, F(vert_rotation), CF_TEXT | CF_NUMBER, "20", 0},
    {53, F(depth), CF_TEXT, "10", 0},
    {0, 0, 0, nullptr, 0},
};

#undef F

/* Kept value and property value of a code; listed false: the kept value
   translates but a set may not store it. */
struct VALUE_ROW {
    // Code is part of every lookup because kept numbers are not unique: kept 42 belongs to both
    // code 14 and code 13.
    int16_t code, kept, value;
    bool listed;
};

// The scans stop at the row with code -1, so it must stay last. Example: for code 9 a property
// value of 1 is kept as 18 and reads back as 1. For code 26 the kept 22 reads as 10, but setting
// 10 gives 22 again, which is not listed and so is refused by the value check.
const VALUE_ROW values[] = {
    {6, 1, 10, true}, {6, 2, 11, true}, {6, 3, 12, true}, {6, 4, 13, true},
    {7, 11, 20, true}, {7, 12, 21, true}, {7, 14, 22, true}, {7, 15, 23, true}, {7, 16, 24, true},
    {9, 18, 1, true}, {9, 17, 0, true},
    {8, 19, 0, true}, {8, 20, 1, true},
    {22, 32, 0, true}, {22, 33, 1, true},
    {26, 22, 10, false}, {26, 23, 11, true}, {26, 24, 12, true},
    {27, 25, 0, true}, {27, 27, 10, true}, {27, 28, 11, true},
    {28, 29, 0, true}, {28, 30, 10, true}, {28, 31, 11, true},
    {14, 38, 11, true}, {14, 39, 41, true}, {14, 42, 42, true}, {14, 40, 43, true}, {14, 41, 44, true},
    {14, 43, 45, true},
    {13, 42, 42, true}, {13, 39, 41, true}, {13, 40, 43, true},
    {15, 44, 0, true}, {15, 45, 50, true}, {15, 46, 51, true}, {15, 47, 52, true}, {15, 48, 53, true},
    {15, 49, 54, true},
    {16, 50, 0, true}, {16, 51, 46, true}, {16, 52, 43, true}, {16, 53, 42, true}, {16, 54, 79, true},
    {16, 55, 88, true}, {16, 56, 115, true}, {16, 57, 100, true}, {16, 58, 116, true}, {16, 59, 99, true},
    {16, 60, 83, true}, {16, 61, 68, true}, {16, 62, 84, true}, {16, 63, 67, true},
    {18, 64, 80, true}, {18, 65, 81, true},
    {54, 66, 0, true}, {54, 67, 10, true}, {54, 68, 11, true},
    {34, 69, 110, true}, {34, 70, 111, true}, {34, 71, 0, true},
    {31, 72, 90, true}, {31, 73, 91, true},
    {32, 75, 100, true}, {32, 76, 101, true}, {32, 77, 102, true}, {32, 78, 0, true},
    {37, 80, 10, true}, {37, 81, 11, true}, {37, 82, 1, true}, {37, 79, 0, true},
    {38, 84, 50, true}, {38, 85, 51, true}, {38, 86, 52, true}, {38, 83, 0, true},
    {43, 87, 120, true}, {43, 88, 121, true}, {43, 89, 9999, true}, {43, 90, 0, true},
    {44, 91, 1, true}, {44, 92, 0, true},
    {45, 93, 0, true}, {45, 94, 1, true}, {45, 95, 2, true},
    {46, 96, 0, true}, {46, 97, 1, true}, {46, 98, 2, true},
    {49, 99, 0, true}, {49, 100, 1, true}, {49, 101, 2, true},
    {50, 102, 0, true}, {50, 103, 1, true}, {50, 104, 2, true},
    {-1, 0, 0, false},
};

/* Codes whose 16-bit values are free (colour numbers, value locations). */
bool unlisted_code(int code) { return code == CC_DATA_VALUE_LOCATION || code == CC_DATA_BASIC_COLOR; }

// Codes index by_code directly, so a new row needs a code from 0 to 255.
enum { CODE_COUNT = 256, NO_ROW = -1 };

// Completes the writable rows of fields and builds the index from code to row. It changes the
// table itself, so it must run before a row is handed out.
struct Prepared {
    short by_code[CODE_COUNT];
    Prepared()
    {
        // Codes without a row must give null later; a zero here would point them at row 0, the
        // title.
        for (short &i : by_code)
            i = NO_ROW;
        // Flags of 0 end the table, so a real row must have at least one flag set. The end row is
        // not indexed, which leaves code 0 without a row.
        for (short i = 0; fields[i].flags; ++i) {
            CHART_FIELD_ROW &f = fields[i];
            int type = f.flags & CF_TYPE;
            /* a per-series setting must be a vector */
            assert(!(f.flags & CF_SERIES) || (f.flags & CF_VECTOR));
            // The type decides this, so the rows above need not repeat the flag.
            if (type == CF_SHORT || type == CF_SHORTS)
                f.flags |= CF_REQUIRED;
            // After this a text row has a default that is never null, though it may be empty.
            if ((type == CF_TEXT || type == CF_TEXTS) && !f.text_default)
                f.text_default = "";
            // Rows stand in stored order, not code order: code 55 is row 2. Two rows with one code
            // would leave just the later one reachable.
            by_code[f.code] = i;
        }
    }
};

// The local static is built on the first call and once only, so the order in which other files
// start up does not matter.
const Prepared &prepared()
{
    static const Prepared p;
    return p;
}

} // namespace

void chart_fields_init() { (void)prepared(); }

// The walk over the result ends at the row whose flags are 0, as in series_adjust.
const CHART_FIELD_ROW *chart_fields()
{
    chart_fields_init();
    return fields;
}

const CHART_FIELD_ROW *chart_field_by_code(int code)
{
    // Property ids below 170 arrive here as negative codes, so both ends are tested before
    // indexing.
    if (code < 0 || code >= CODE_COUNT)
        return nullptr;
    short i = prepared().by_code[code];
    return i == NO_ROW ? nullptr : &fields[i];
}

/* Property ids of the per-axis rows: the x axis from 199, y1 from 270 and
   y2 from 282; title is 30 and every other setting sits at code + 170. */
enum { ID_TITLE = 30, ID_BASE = 170, X_FIRST = 199, X_LAST = 210, Y1_FIRST = 270, Y1_LAST = 281,
       // The shifts bring all three axes to the same codes 29 to 40: 199 - 170, 270 - 241 and 282
       // - 253 are each 29, axis_minimum, while 210, 281 and 293 each give 40, tick_label_source.
       Y2_FIRST = 282, Y2_LAST = 293, Y1_SHIFT = 241, Y2_SHIFT = 253 };

// Elements count from 1 and indexes from 0, so element 3 gives index 2 and element 0 gives -1. For
// the axis ranges the id itself picks the vector entry, 0 for x, 1 for y1 and 2 for y2, and the
// element is ignored. An id without a row gives null, but index is set even then.
const CHART_FIELD_ROW *chart_field_of_prop(int prop_id, int element, int *index)
{
    int code;
    *index = element - 1;
    if (prop_id == ID_TITLE) {
        code = CC_TITLE;
    } else if (prop_id >= Y1_FIRST && prop_id <= Y1_LAST) {
        code = prop_id - Y1_SHIFT;
        *index = 1;
    } else if (prop_id >= Y2_FIRST && prop_id <= Y2_LAST) {
        code = prop_id - Y2_SHIFT;
        *index = 2;
    } else {
        code = prop_id - ID_BASE;
        if (prop_id >= X_FIRST && prop_id <= X_LAST)
            *index = 0;
    }
    return chart_field_by_code(code);
}

// Returns 1 when a row matched; otherwise out holds the number unchanged and the result is 0.
// Since kept is passed by value, out may point at the caller's own variable, as chart_prop_get
// does.
int chart_value_to_prop(int code, int kept, int *out)
{
    *out = kept;
    for (const VALUE_ROW *v = values; v->code >= 0; ++v)
        if (v->code == code && v->kept == kept) {
            *out = v->value;
            return 1;
        }
    return 0;
}

// The listed mark is not looked at here, so an unlisted value still translates; refusing it is
// left to chart_value_listed.
int chart_value_from_prop(int code, int value, int *out)
{
    *out = value;
    for (const VALUE_ROW *v = values; v->code >= 0; ++v)
        if (v->code == code && v->value == value) {
            *out = v->kept;
            return 1;
        }
    return 0;
}

// Two answers come back together: has_list false means the code has no fixed set of values, while
// has_list true with a false result means the value is not allowed.
bool chart_value_listed(int code, int kept, bool *has_list)
{
    *has_list = false;
    // Leaving before the scan keeps has_list false even if the value table has rows for the code,
    // so those rows serve translation and do not limit what may be set.
    if (unlisted_code(code))
        return false;
    for (const VALUE_ROW *v = values; v->code >= 0; ++v) {
        if (v->code != code)
            continue;
        *has_list = true;
        if (v->kept == kept && v->listed)
            return true;
    }
    return false;
}
