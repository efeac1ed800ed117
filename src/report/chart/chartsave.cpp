/*
 * chartsave.cpp - a chart widget's settings and the fields that feed it
 * resolved into a plot, kept in a chart file for the report's output, and
 * the chart component's operations on such files.
 */
#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/props.h"
#include "korv/props/chartdesc.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "korv/bitop.h"
#include "korv/foundation.h"
#include "korv/foundation/osfile.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldacc.h"
#include "korv/model/screen.h"
#include "rwalloc.h"
#include "korv/report/rwchart.h"
#include "rwscreen.h"

namespace {

// sm_chart_export and sm_chart_render_file compare this text with CHART_FILE_DRIVER. On a match
// the export saves a chart file; with any other text it would set up an output device instead, and
// rendering would refuse outright.
const char CHART_DRIVER[] = "grafsmanV";
/* The chart object's font properties. */
enum { PR_FONT_NAME = 25, PR_BOLD = 27, PR_ITALIC = 28, PR_UNDERLINED = 29 };
enum { FIELD_TEXT = 1024, GIF_WIDTH = 400, GIF_HEIGHT = 300 };
/* The mark of an empty occurrence in a data list. */
const char EMPTY_VALUE[] = ".000012312";

// Cuts text into words with blanks trimmed from both ends. Between punctuation an empty word is
// kept, so "a,,b" gives "a", "", "b" and later entries hold their positions; with a blank as
// separator, runs of blanks count as one and yield no empty words.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> words;
    std::string word;
    // The extra separator at the end closes the last word, so no flush is needed after the loop.
    // It also means an empty text split at a comma yields one empty word.
    for (char c : text + separator) {
        if (c != separator) {
            word += c;
            continue;
        }
        size_t a = word.find_first_not_of(' '), b = word.find_last_not_of(' ');
        if (a != std::string::npos)
            words.push_back(word.substr(a, b - a + 1));
        else if (separator != ' ')
            words.emplace_back();
        word.clear();
    }
    return words;
}

/* A source's entries: a literal list after "=" (its first character
   the separator when it is punctuation or a blank), or the occurrences
   of the field it names on the chart's screen. */
std::vector<std::string> source_entries(SCREEN_REC *screen, const char *source, bool data, size_t limit)
{
    std::vector<std::string> entries;
    if (!source || !*source)
        return entries;
    if (source[0] == '=') {
        char separator = ' ';
        const char *list = source + 1;
        // In "=,10,20" the comma becomes the separator and is consumed, leaving "10,20". In "=10
        // 20" the first character is a digit, so the blank stays the separator and nothing is
        // skipped.
        if (*list && (std::ispunct(static_cast<unsigned char>(*list)) || *list == ' '))
            separator = *list++;
        entries = split(list, separator);
    } else if (screen) {
        int count = screen_num_occurs_by_name(screen, source);
        // Occurrences count from 1. The walk ends at the first one that can't be read, and entries
        // gathered until then are kept.
        for (int i = 1; i <= count && entries.size() < limit; ++i) {
            char buffer[FIELD_TEXT] = {0};
            if (!screen_getfield_by_name(screen, source, i, buffer))
                break;
            buffer[FIELD_TEXT - 1] = '\0';
            std::string t = buffer;
            size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
            t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
            // A blank occurrence in a data list becomes the mark, which value_of turns into a
            // missing value, so the values after it keep their places. A blank label stays an
            // empty string.
            entries.push_back(data && t.empty() ? EMPTY_VALUE : t);
        }
    }
    // The field loop already stops at the limit; this cut is for literal lists, which split
    // returns whole.
    if (entries.size() > limit)
        entries.resize(limit);
    // Labels and names go through the output translation table byte by byte when one is installed.
    // Data entries are left alone, since they are parsed as numbers and not shown.
    if (!data)
        if (const unsigned char *table = xlate_table_installed(XLATE_OUTPUT))
            for (std::string &e : entries)
                for (char &c : e)
                    c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return entries;
}

/* A value of a data list: the empty-occurrence mark and anything that is
   no number are missing; an amount's grouping and currency are dropped. */
double value_of(const std::string &word)
{
    if (word == EMPTY_VALUE)
        return NAN;
    // "$1,234.50" is reduced to "1234.50" and gives 1234.5. A word without digits, such as "n/a",
    // leaves nothing to parse and gives NAN.
    std::string plain;
    for (char c : word)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')
            plain += c;
    double v = NAN;
    auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    // The whole reduced text must be consumed: "1-2" parses as 1 but stops at the minus sign, so
    // it counts as missing. Magnitudes above RW_CHART_LARGEST are missing too.
    return r.ec == std::errc() && r.ptr == plain.data() + plain.size() && !plain.empty() && std::fabs(v) <= RW_CHART_LARGEST ? v
                                                                                                         : NAN;
}

// Flattens entries into numbers. One entry may hold several, so "10 20" adds two values and the
// result can be longer than the list it came from; an empty entry adds one NAN to hold its place.
std::vector<double> values_of(const std::vector<std::string> &words)
{
    std::vector<double> values;
    for (const std::string &w : words) {
        if (w.empty())
            values.push_back(NAN);
        for (const std::string &piece : split(w, ' '))
            values.push_back(value_of(piece));
    }
    return values;
}

// Walks from the start instead of indexing, because the vector's length is known only by its
// closing null. A null vector or an index past the end gives null, which number_of and
// source_entries accept as no setting.
const char *entry(char **vector, int index)
{
    for (int i = 0; vector && vector[i]; ++i)
        if (i == index)
            return vector[i];
    return nullptr;
}

/* A 16-bit setting of series i; dflt when it has none. */
int short_entry(const int16_t *vector, int index, int dflt)
{
    // The scan must stop at CHART_SHORTS_END, as a vector may describe fewer series or axes than
    // are asked for. An entry that is there but holds CHART_UNSET also gives the default.
    for (int i = 0; vector && vector[i] != CHART_SHORTS_END; ++i)
        if (i == index)
            return vector[i] == CHART_UNSET ? dflt : vector[i];
    return dflt;
}

/* A kept value's place in a run of kept values; dflt outside it. */
int kept_index(int kept, int first, int count, int dflt)
{
    // With first 99 and count 3, a kept 100 gives 1 and a kept 102 gives the default. This works
    // only while the matching RW_ values count up from 0 in the same order as the kept ones.
    return kept >= first && kept < first + count ? kept - first : dflt;
}

// Writes out only on success, so callers can preload it with a default or pass a plot member
// directly. NAN is never handed out, which lets them clamp and convert the result to int.
bool number_of(const char *text, double *out)
{
    if (!text || !*text)
        return false;
    double v = value_of(text);
    if (std::isnan(v))
        return false;
    *out = v;
    return true;
}

/* Kept values of the settings drawn here. */
enum {
    // These numbers are what the settings hold, so they can't be renumbered freely. Where only the
    // first of a run is named, as with KEPT_X_LOCATION, the following values are reached through
    // kept_index.
    KEPT_BARS_SIDE = 11, KEPT_BARS_STACKED = 12, KEPT_BARS_STEP = 14, KEPT_BARS_PERCENT = 15, KEPT_BARS_OVERLAP = 16,
    KEPT_STYLE_BAR = 38, KEPT_LINE_NONE = 44, KEPT_MARK_NONE = 50,
    KEPT_LEGEND_DEFAULT = 89, KEPT_IN_DATA_SPACE = 91, KEPT_X_LOCATION = 93, KEPT_Y_LOCATION = 96,
    KEPT_X_ANCHOR = 99, KEPT_Y_ANCHOR = 102,
};

int bars_of(int kept)
{
    // The bar kinds have a gap at 13, so they are mapped one by one and not through kept_index. An
    // unset or unknown kind means bars side by side.
    switch (kept) {
    case KEPT_BARS_STACKED: return RW_BARS_STACKED;
    case KEPT_BARS_STEP: return RW_BARS_STEP;
    case KEPT_BARS_PERCENT: return RW_BARS_PERCENT;
    case KEPT_BARS_OVERLAP: return RW_BARS_OVERLAP;
    default: return RW_BARS_SIDE;
    }
}

int style_of(int kept, int dflt)
{
    switch (kept) {
    case KEPT_STYLE_BAR: return RW_STYLE_BAR;
    case KEPT_STYLE_LINE: return RW_STYLE_LINE;
    case KEPT_STYLE_CURVE: return RW_STYLE_CURVE;
    case KEPT_STYLE_POINT: return RW_STYLE_POINT;
    case KEPT_STYLE_TREND: return RW_STYLE_TREND;
    case KEPT_STYLE_AREA: return RW_STYLE_AREA;
    default: return dflt;
    }
}

/* The drawing settings of series i. */
void series_look(const CHART_DESC *d, int type, int i, RW_CHART_SERIES *s)
{
    // An XY series can only be a line, a curve or points, so any other kept style, such as bar or
    // area, falls back to a line. Bar charts take every style; for the remaining types the series
    // keeps the style it was created with.
    if (type == RW_CHART_XY) {
        s->style = style_of(short_entry(d->xy_style, i, KEPT_STYLE_LINE), RW_STYLE_LINE);
        if (s->style != RW_STYLE_CURVE && s->style != RW_STYLE_POINT)
            s->style = RW_STYLE_LINE;
    } else if (type == RW_CHART_BAR) {
        s->style = style_of(short_entry(d->bar_style, i, KEPT_STYLE_BAR), RW_STYLE_BAR);
    }
    // The default is the second value of the run, 45, which gives index 1; a kept 44 gives 0. The
    // run is as long as RW_LINE_DASH_DOT + 1, so it grows with that enumeration.
    s->line = kept_index(short_entry(d->line_style, i, KEPT_LINE_NONE + 1), KEPT_LINE_NONE, RW_LINE_DASH_DOT + 1,
                         RW_LINE_SOLID);
    double width = 1;
    // The fraction is dropped after clamping: "2.9" gives 2 and "0" gives 1. A setting that is no
    // number leaves the series' own width.
    if (number_of(entry(d->line_width, i), &width))
        s->width = static_cast<int>(std::clamp(width, 1.0, static_cast<double>(RW_CHART_MAX_WIDTH)));
    s->marker = kept_index(short_entry(d->point_marker, i, KEPT_MARK_NONE), KEPT_MARK_NONE, RW_MARK_KINDS, RW_MARK_NONE);
    if (type == RW_CHART_BAR || type == RW_CHART_HIGH_LOW)
        s->values = kept_index(short_entry(d->data_value_location, i, KEPT_VALUES_NONE), KEPT_VALUES_NONE,
                               RW_VALUES_OUT + 1, RW_VALUES_NONE);
}

/* Where the legend stands; a position without both numbers falls back to
   the legend's usual place. */
void legend_look(const CHART_DESC *d, RW_CHART_LEGEND *l)
{
    double x = 0, y = 0, border = 0;
    bool positioned = number_of(d->legend_x_position, &x) && number_of(d->legend_y_position, &y);
    l->title = d->legend_title ? d->legend_title : "";
    // The cases change only what they know. An unset placement, or a position lacking a number,
    // leaves the placement the fresh plot came with, so the caller must pass a legend that is
    // already initialised.
    switch (d->legend_placement) {
    case KEPT_LEGEND_NONE:
        l->placement = RW_LEGEND_NONE;
        break;
    case KEPT_LEGEND_LOCATION:
        l->placement = RW_LEGEND_AT;
        l->inside = d->legend_in_data_space == KEPT_IN_DATA_SPACE;
        l->x_side = kept_index(d->legend_x_location, KEPT_X_LOCATION, 3, RW_SIDE_END);
        l->y_side = kept_index(d->legend_y_location, KEPT_Y_LOCATION, 3, RW_SIDE_START);
        break;
    case KEPT_LEGEND_POSITION:
        if (positioned) {
            l->placement = RW_LEGEND_POSITION;
            l->x = static_cast<int>(std::clamp(x, 0.0, 100.0));
            l->y = static_cast<int>(std::clamp(y, 0.0, 100.0));
            l->x_anchor = kept_index(d->legend_x_anchor, KEPT_X_ANCHOR, 3, RW_SIDE_START);
            l->y_anchor = kept_index(d->legend_y_anchor, KEPT_Y_ANCHOR, 3, RW_SIDE_START);
        }
        break;
    default:
        break;
    }
    // Tested last because it depends on the placement chosen above: a legend left at
    // RW_LEGEND_RIGHT gets no frame whatever its border width says.
    l->frame = l->placement != RW_LEGEND_RIGHT && number_of(d->legend_border_width, &border) && border != 0;
}

/* Kept values of the axes, the pie and the series' axis. */
enum {
    KEPT_Y1 = 64, KEPT_Y2 = 65,
    KEPT_TITLE_ALONG = 69, KEPT_TITLE_LEVEL = 70,
    KEPT_LOG = 73,
    KEPT_EDGE = 75, KEPT_OPPOSITE = 76, KEPT_ZERO = 77, KEPT_AXIS_NONE = 78,
    KEPT_TICKS_NONE = 79, KEPT_TICKS_IN = 80, KEPT_TICKS_OUT = 81, KEPT_TICKS_BOTH = 82,
    KEPT_GRID_NONE = 83, KEPT_GRID_SOLID = 84, KEPT_GRID_DASHED = 85, KEPT_GRID_DOTTED = 86,
    KEPT_CLOCKWISE = 32,
    KEPT_LABEL_IN = 22, KEPT_LABEL_OUT = 23, KEPT_LABEL_LEGEND = 24,
    KEPT_PERCENT_IN = 27, KEPT_PERCENT_OUT = 28, KEPT_VALUE_IN = 30, KEPT_VALUE_OUT = 31,
};

/* A colour number's table entry: bits 0-2, and 8 more for bit 7. */
int colour_entry(int number) { return number < 0 ? -1 : (number & 7) + ((number & 0x80) ? 8 : 0); }

/* A size setting in tenths of a percent of the chart's height. */
int size_of(const char *text, int dflt)
{
    double v = 0;
    // "3.25" becomes 32.5 and rounds to 33, while "60" is held at 50 and gives 500. Text that is
    // no number gives the default, which text_look passes in from the plot itself.
    return number_of(text, &v) ? static_cast<int>(std::lround(std::clamp(v, 0.0, 50.0) * 10)) : dflt;
}

void axis_look(SCREEN_REC *screen, const CHART_DESC *d, int i, RW_CHART_AXIS *a)
{
    // The flag and the number belong together: when the text is no number, the flag is false and
    // the limit stays as it was.
    a->has_min = number_of(entry(d->axis_minimum, i), &a->min);
    a->has_max = number_of(entry(d->axis_maximum, i), &a->max);
    const char *title = entry(d->axis_label, i);
    a->title = title ? title : "";
    // An unset place means along the axis, but a set value that is neither of the two known ones
    // means at its end.
    int place = short_entry(d->axis_label_location, i, KEPT_TITLE_ALONG);
    a->title_place = place == KEPT_TITLE_ALONG ? RW_AXIS_TITLE_ALONG
                     : place == KEPT_TITLE_LEVEL ? RW_AXIS_TITLE_LEVEL
                                                 : RW_AXIS_TITLE_END;
    a->log = short_entry(d->axis_scale, i, 0) == KEPT_LOG;
    // With no location set, the x axis lies at zero and the other axes at the edge. A set but
    // unknown value puts any axis at the edge, the x axis included.
    switch (short_entry(d->axis_location, i, i == RW_AXIS_X ? KEPT_ZERO : KEPT_EDGE)) {
    case KEPT_OPPOSITE: a->location = RW_AXIS_OPPOSITE; break;
    case KEPT_ZERO: a->location = RW_AXIS_ZERO; break;
    case KEPT_AXIS_NONE: a->location = RW_AXIS_HIDDEN; break;
    default: a->location = RW_AXIS_EDGE; break;
    }
    double v = 0;
    // Zero and negative increments are passed over, leaving the axis's own step. The variable v
    // may hold an older number afterwards, but it is read only when number_of has just succeeded.
    if (number_of(entry(d->tick_major_increment, i), &v) && v > 0)
        a->major = v;
    if (number_of(entry(d->tick_minor_increment, i), &v) && v > 0)
        a->minor = v;
    // Both runs hold four values, 79 to 82 and 83 to 86, so a kept 84 gives grid style 1. Unset
    // ticks point outwards and an unset grid isn't drawn.
    a->ticks = kept_index(short_entry(d->tick_style, i, KEPT_TICKS_OUT), KEPT_TICKS_NONE, 4, RW_TICKS_OUT);
    a->grid = kept_index(short_entry(d->tick_grid_style, i, KEPT_GRID_NONE), KEPT_GRID_NONE, 4, RW_LINE_NONE);
    if (number_of(entry(d->tick_width, i), &v))
        a->width = static_cast<int>(std::clamp(v, 1.0, static_cast<double>(RW_CHART_MAX_WIDTH)));
    /* the x axis's tick labels are the categories */
    if (i != RW_AXIS_X)
        a->labels = source_entries(screen, entry(d->tick_label_source, i), false, 256);
}

int pie_text_of(int kept, int in, int out)
{
    return kept == in ? RW_PIE_TEXT_IN : kept == out ? RW_PIE_TEXT_OUT : RW_PIE_TEXT_NONE;
}

/* Segment style names; anything else is a plain segment. */
int segment_style_of(const std::string &name)
{
    // The comparison is exact, so "explode" in lower case is a plain segment.
    if (name == "Explode")
        return RW_SEGMENT_EXPLODE;
    if (name == "Prev" || name == "With Prev")
        return RW_SEGMENT_WITH_PREVIOUS;
    if (name == "Hidden")
        return RW_SEGMENT_HIDDEN;
    return RW_SEGMENT_NORMAL;
}

void pie_look(SCREEN_REC *screen, const CHART_DESC *d, RW_CHART_PLOT *plot)
{
    // Only the clockwise value turns the pie clockwise; an unset direction counts as
    // counter-clockwise.
    plot->counter_clockwise = d->pie_direction != KEPT_CLOCKWISE;
    double v = 0;
    if (number_of(d->pie_x_position, &v))
        plot->pie_x = static_cast<int>(std::clamp(v, 0.0, 100.0));
    if (number_of(d->pie_y_position, &v))
        plot->pie_y = static_cast<int>(std::clamp(v, 0.0, 100.0));
    plot->segment_labels = d->seg_label_location == KEPT_LABEL_LEGEND ? RW_PIE_TEXT_LEGEND
                           : pie_text_of(d->seg_label_location, KEPT_LABEL_IN, KEPT_LABEL_OUT);
    // pie_text_of would answer none for an unset location, so labels get their outside default
    // here. Percentages and values have no such step and stay off until they are set.
    if (d->seg_label_location == CHART_UNSET)
        plot->segment_labels = RW_PIE_TEXT_OUT;
    plot->segment_percent = pie_text_of(d->seg_percent_location, KEPT_PERCENT_IN, KEPT_PERCENT_OUT);
    plot->segment_values = pie_text_of(d->seg_value_location, KEPT_VALUE_IN, KEPT_VALUE_OUT);
    // One style is pushed for each name, blank ones included, so styles line up with the segments
    // by position.
    for (const std::string &name : source_entries(screen, d->seg_style_source, false, RW_CHART_MAX_VALUES))
        plot->segment_styles.push_back(segment_style_of(name));
}

/* Text sizes, the chart's font and its colours: the grey table when the
   chart is printed, the 16 colours on screens. */
void text_look(BOX_REC *chart, const CHART_DESC *d, RW_CHART_PLOT *plot)
{
    plot->text_size = size_of(d->text_size, plot->text_size);
    plot->title_size = size_of(d->title_text_size, plot->title_size);
    plot->subtitle_size = size_of(d->subtitle_text_size, plot->subtitle_size);
    plot->legend_size = size_of(d->legend_text_size, plot->legend_size);
    /* a legend is at least this tall to be read */
    if (plot->legend_size > 0 && plot->legend_size < 3)
        plot->legend_size = 3;
    // Without an object id no font property can be asked for, so the plot keeps its initial font
    // and style.
    int id = sm_prop_objid_of(PROP_SPACE_API, chart);
    if (char *face = id ? sm_prop_fetch_str(PROP_SPACE_API, id, 0, PR_FONT_NAME, 0) : nullptr) {
        /* the platform's font text starts with the face, before its first "-" */
        std::string f = face;
        // "Courier-12" gives "Courier"; a text without "-" is taken whole. An empty font name
        // stands for the default face.
        plot->font = f.substr(0, f.find('-'));
        if (plot->font == "Default")
            plot->font.clear();
    }
    if (id) {
        plot->font_style = (sm_prop_get_int(id, PR_BOLD) == 1 ? RW_FONT_BOLD : 0) |
                           (sm_prop_get_int(id, PR_ITALIC) == 1 ? RW_FONT_ITALIC : 0) |
                           (sm_prop_get_int(id, PR_UNDERLINED) == 1 ? RW_FONT_UNDERLINE : 0);
    }
    // A screen that has a report structure is taken as printed. sm_chart_draw relies on this
    // choice: it looks up the screen's colours only for the colour palette.
    plot->palette = sm_rw_structure_get(chart->h.owner) ? RW_PALETTE_GREY : RW_PALETTE_COLOUR;
}

// Gives the name of an empty file it has just created, or an empty string on failure. The caller
// owns that file and must remove it if it goes unused.
std::string temporary_name(const char *extension)
{
    const char *base = sm_tmpnam();
    if (!base)
        return std::string();
    char *built = sm_rw_add_extension(base, extension);
    std::string name = built ? built : "";
    sm_rw_free(built);
    // Creating the file at once reserves the extended name. The base file is removed only
    // afterwards, whether or not the new one could be opened.
    FILE *f = name.empty() ? nullptr : file_open_path(name.c_str(), FOPEN_WB);
    file_remove(base);
    if (!f)
        return std::string();
    file_close(f);
    return name;
}

} // namespace

// Returns 0, or -2 for an object that is no chart and -7 for a chart without settings; in both
// failures the plot is untouched. On success the plot is first reset, because the helpers below
// leave its members alone wherever a setting is missing.
int rw_chart_plot_of(BOX_REC *chart, RW_CHART_PLOT *plot)
{
    if (!chart || chart->h.obj_kind != OBJ_BOX || !(chart->box_flags & BX_CHART))
        return -2;
    CHART_DESC *d = chart_desc_of(chart);
    if (!d)
        return -7;
    *plot = RW_CHART_PLOT{};
    SCREEN_REC *screen = chart->h.owner;
    plot->type = d->chart_type >= RW_CHART_PIE && d->chart_type <= RW_CHART_HIGH_LOW ? static_cast<int>(d->chart_type) : static_cast<int>(RW_CHART_BAR);
    plot->orientation = d->orientation;
    plot->title = d->title ? d->title : "";
    plot->subtitle = d->subtitle ? d->subtitle : "";
    double n = 0;
    if (number_of(d->pie_diameter, &n) && n >= 1 && n <= 100)
        plot->pie_diameter = static_cast<int>(n);
    // The bound keeps the conversion to int in range. The remainder keeps its sign, so "-450"
    // gives -90.
    if (number_of(d->pie_start_angle, &n) && std::fabs(n) < 1e6)
        plot->pie_start = static_cast<int>(n) % 360;
    if (plot->type == RW_CHART_BAR)
        plot->bars = bars_of(d->bar_chart_type);
    if (d->chart_3d == KEPT_3D_YES && (plot->type == RW_CHART_BAR || plot->type == RW_CHART_PIE)) {
        plot->three_d = true;
        if (number_of(d->depth, &n))
            plot->depth = static_cast<int>(std::clamp(n, 0.0, static_cast<double>(RW_CHART_MAX_DEPTH)));
        if (number_of(d->vert_rotation, &n))
            plot->elevation = static_cast<int>(std::clamp(n, 0.0, 90.0));
    }
    legend_look(d, &plot->legend);
    for (int i = 0; i < RW_CHART_AXES; ++i)
        axis_look(screen, d, i, &plot->axes[i]);
    pie_look(screen, d, plot);
    text_look(chart, d, plot);

    size_t limit = RW_CHART_MAX_VALUES;
    // On bar and high-low charts the maximum of axis 0 counts categories: "5" reads the first five
    // entries of each source, and "0" reads none.
    if ((plot->type == RW_CHART_BAR || plot->type == RW_CHART_HIGH_LOW) && number_of(entry(d->axis_maximum, 0), &n) &&
        n >= 0 && n < limit)
        limit = static_cast<size_t>(n);
    double legend_size = 0;
    // Legend texts are left out only when a size is given and is below 0.01; no size at all still
    // shows them.
    bool legends = !number_of(d->legend_text_size, &legend_size) || legend_size >= 0.01;
    int count = plot->type == RW_CHART_PIE ? 1 : text_vector_count(d->value_source);
    count = std::min<int>(count, RW_CHART_MAX_SERIES);
    for (int i = 0; i < count; ++i) {
        RW_CHART_SERIES s;
        s.y = values_of(source_entries(screen, entry(d->value_source, i), true, limit));
        // The limit counted entries, and an entry can hold several numbers, so the values have to
        // be cut again.
        if (s.y.size() > RW_CHART_MAX_VALUES)
            s.y.resize(RW_CHART_MAX_VALUES);
        if (plot->type == RW_CHART_XY) {
            s.x = values_of(source_entries(screen, entry(d->x_value_source, i), true, limit));
            // A first series without x values is numbered from 1, to at least 2: three y values
            // give 1, 2, 3 and a single one gives 1, 2. A later series takes the x values of the
            // one before it, which was pushed in the previous round.
            if (s.x.empty() && i == 0)
                for (size_t k = 1; k <= std::max<size_t>(2, s.y.size()); ++k)
                    s.x.push_back(static_cast<double>(k));
            else if (s.x.empty())
                s.x = plot->series.back().x;
            if (s.x.size() > RW_CHART_MAX_VALUES)
                s.x.resize(RW_CHART_MAX_VALUES);
        }
        series_look(d, plot->type, i, &s);
        s.second_axis = plot->type != RW_CHART_PIE && short_entry(d->y_axis, i, KEPT_Y1) == KEPT_Y2;
        // A series with no colour passes -1 through both calls, which colour_entry keeps as -1.
        s.colour = colour_entry(short_entry(d->data_basic_color, i, -1));
        if (legends && plot->type != RW_CHART_PIE)
            if (const char *l = entry(d->legend, i))
                s.legend = l;
        plot->series.push_back(std::move(s));
    }
    // A pie takes its labels from the segments' source, the other types from axis 0, the axis that
    // axis_look leaves without labels.
    const char *labels = plot->type == RW_CHART_PIE ? d->seg_label_source : entry(d->tick_label_source, 0);
    plot->labels = source_entries(screen, labels, false, 256);
    return 0;
}

// Returns an item whose file member names the chart file, or null with the temporary file removed.
// The file and the name then last until sm_rw_chart_export consumes them.
RW_ITEM_CHART *sm_rw_chart_save(BOX_REC *chart)
{
    std::string name = temporary_name("v");
    if (name.empty())
        return nullptr;
    if (sm_chart_export(chart, name.c_str(), CHART_DRIVER) != 0) {
        file_remove(name.c_str());
        return nullptr;
    }
    RW_ITEM_CHART *c = rw_new<RW_ITEM_CHART>();
    if (c)
        c->file = sm_rw_strdup(name.c_str());
    if (!c || !c->file) {
        file_remove(name.c_str());
        sm_rw_free(c);
        return nullptr;
    }
    return c;
}

// Trades the chart file named by *name for a rendered one and returns name itself. The old file
// and its string are gone even if rendering fails; *name is then null, so callers must test it and
// not the result.
char **sm_rw_chart_export(char **name, int mode)
{
    if (!name || !*name)
        return name;
    const char *extension = mode == 1 ? "wmf" : "eps";
    std::string target = temporary_name(extension);
    int rc = target.empty() ? -1 : sm_chart_render_file(*name, CHART_DRIVER, target.c_str(), extension);
    // The chart file may go only now, since rendering has just read it.
    file_remove(*name);
    sm_rw_free(*name);
    *name = nullptr;
    if (rc != 0) {
        if (!target.empty())
            file_remove(target.c_str());
        return name;
    }
    *name = sm_rw_strdup(target.c_str());
    return name;
}
