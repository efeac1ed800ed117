/*
 * chartfile.cpp - the chart file: a plot as lines of "key value", written
 * when a report prints a chart and read back by whichever output draws it
 * (possibly from a report output file, so the reader trusts nothing).
 */
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <cstring>
#include <string>

#include "korv/foundation/osfile.h"
#include "korv/report/rwchart.h"

namespace {

// Turns an RW_CHART_PLOT into text and back. rw_chart_plot_write gathers the whole text in memory
// before it opens the file; rw_chart_plot_read loads a file and hands its bytes to
// rw_chart_plot_parse, which splits them at newlines and stores each value by its key. Order
// counts: the magic line comes first, and each "series" line starts a series to which the style,
// series_look, x and y lines after it belong. The first line refused ends the parse with -1 and
// leaves the plot partly filled. A key added to the writer needs a branch in the parser, which
// refuses words it does not know.
const char MAGIC[] = "korv-chart 1";
// MAX_LABELS bounds the plot's own label list and each axis's list separately; MAX_FILE is 1048576
// bytes.
enum { MAX_LABELS = 256, MAX_FILE = 1 << 20 };

// A line break inside a text would start a new line that the parser takes for another key, so each
// break becomes a blank. The cut to RW_CHART_MAX_TEXT counts bytes, and the replacement is one for
// one, so "a\r\nb" keeps its length with two blanks in the middle.
std::string one_line(const std::string &text)
{
    std::string t = text.substr(0, RW_CHART_MAX_TEXT);
    for (char &c : t)
        if (c == '\n' || c == '\r')
            c = ' ';
    return t;
}

// to_chars without a precision gives the shortest digits that read back as the same double, and it
// ignores the locale, so 0.1 is written "0.1" with a point everywhere.
std::string number_text(double v)
{
    // NaN travels as "-", which parse_value turns back into NaN.
    if (std::isnan(v))
        return "-";
    // The shortest form of a double takes about 24 characters at most, so the result code needs no
    // test.
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// The number must fill the whole text: "12x" stops short of the end and fails, as do an empty
// text, a leading blank and a plus sign. A failed call may still have stored something, here 12,
// so callers must not use the target after false.
bool parse_int(const std::string &text, int *out)
{
    const char *end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, *out);
    return r.ec == std::errc() && r.ptr == end;
}

/* Blank-separated integers, each within its bounds. */
bool parse_ints(const std::string &text, std::initializer_list<std::pair<int, int>> bounds, std::initializer_list<int *> out)
{
    // The bounds are stepped along with the targets, so both lists must have the same length and
    // the same order.
    size_t at = 0;
    auto bound = bounds.begin();
    for (int *target : out) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The word is stored before its bounds are checked, so a refused line can leave earlier
        // targets changed. Two blanks in a row give an empty word, which parse_int refuses.
        if (!parse_int(word, target) || *target < bound->first || *target > bound->second)
            return false;
        ++bound;
        // The last word has to meet the last target: "1 2" for three targets ends here at the
        // second one and gives false.
        if (end == std::string::npos)
            return target == *(out.end() - 1);
        at = end + 1;
    }
    // Reached when the targets run out before the words do, which includes a trailing blank: "5 "
    // for one target fails.
    return false;
}

bool parse_value(const std::string &text, double *out)
{
    if (text == "-") {
        *out = NAN;
        return true;
    }
    const char *end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, *out);
    // The comparison is false for NaN, so a spelled-out "nan" is refused and "-" stays the one way
    // to write it.
    return r.ec == std::errc() && r.ptr == end && std::fabs(*out) <= RW_CHART_LARGEST;
}

} // namespace

// Returns 0 once every byte is written and the file is closed, -1 for a null name or a failed
// open, write or close. The order of the numbers within a line must match the target lists in
// rw_chart_plot_parse, so change both together.
int rw_chart_plot_write(const RW_CHART_PLOT &plot, const char *file)
{
    std::string t = std::string(MAGIC) + "\n";
    t += "type " + std::to_string(plot.type) + "\n";
    t += "orientation " + std::to_string(plot.orientation) + "\n";
    t += "pie " + std::to_string(plot.pie_diameter) + " " + std::to_string(plot.pie_start) + "\n";
    for (int i = 0; i < RW_CHART_AXES; ++i) {
        const RW_CHART_AXIS &a = plot.axes[i];
        t += "axis " + std::to_string(i) + " " + std::to_string(a.title_place) + " " + std::to_string(a.log ? 1 : 0) +
             " " + std::to_string(a.location) + " " + std::to_string(a.ticks) + " " + std::to_string(a.grid) + " " +
             std::to_string(a.width) + "\n";
        // A limit has its own flag because zero is a valid limit; the reader sets the flag again
        // when it meets the line.
        if (a.has_min)
            t += "axis_min " + std::to_string(i) + " " + number_text(a.min) + "\n";
        if (a.has_max)
            t += "axis_max " + std::to_string(i) + " " + number_text(a.max) + "\n";
        // The steps have no flag: a step of zero or less means unset and is left out, and the
        // reader would refuse it.
        if (a.major > 0)
            t += "axis_major " + std::to_string(i) + " " + number_text(a.major) + "\n";
        if (a.minor > 0)
            t += "axis_minor " + std::to_string(i) + " " + number_text(a.minor) + "\n";
        if (!a.title.empty())
            t += "axis_title " + std::to_string(i) + " " + one_line(a.title) + "\n";
        for (const std::string &l : a.labels)
            t += "axis_label " + std::to_string(i) + " " + one_line(l) + "\n";
    }
    t += "pie_look " + std::to_string(plot.counter_clockwise ? 1 : 0) + " " + std::to_string(plot.pie_x) + " " +
         std::to_string(plot.pie_y) + " " + std::to_string(plot.segment_labels) + " " +
         std::to_string(plot.segment_percent) + " " + std::to_string(plot.segment_values) + "\n";
    for (int style : plot.segment_styles)
        t += "segment " + std::to_string(style) + "\n";
    t += "sizes " + std::to_string(plot.text_size) + " " + std::to_string(plot.title_size) + " " +
         std::to_string(plot.subtitle_size) + " " + std::to_string(plot.legend_size) + "\n";
    t += "colours " + std::to_string(plot.palette) + " " + std::to_string(rw_chart_table_entry(plot.foreground)) +
         " " + std::to_string(rw_chart_table_entry(plot.background)) + "\n";
    // The style number goes before the face because a face name can hold blanks; the reader splits
    // at the first blank only.
    t += "font " + std::to_string(plot.font_style) + " " + one_line(plot.font) + "\n";
    t += "bars " + std::to_string(plot.bars) + "\n";
    // The presence of this line is the flag itself: the reader turns three_d on when it meets it.
    if (plot.three_d)
        t += "3d " + std::to_string(plot.depth) + " " + std::to_string(plot.elevation) + "\n";
    const RW_CHART_LEGEND &l = plot.legend;
    t += "legend " + std::to_string(l.placement) + " " + std::to_string(l.x_side) + " " + std::to_string(l.y_side) +
         " " + std::to_string(l.inside ? 1 : 0) + " " + std::to_string(l.x) + " " + std::to_string(l.y) + " " +
         std::to_string(l.x_anchor) + " " + std::to_string(l.y_anchor) + " " + std::to_string(l.frame ? 1 : 0) + "\n";
    t += "legend_title " + one_line(l.title) + "\n";
    t += "title " + one_line(plot.title) + "\n";
    t += "subtitle " + one_line(plot.subtitle) + "\n";
    for (const std::string &l : plot.labels)
        t += "label " + one_line(l) + "\n";
    for (const RW_CHART_SERIES &s : plot.series) {
        // Must come before the other lines of the series, because the reader adds those to the
        // last series begun.
        t += "series " + one_line(s.legend) + "\n";
        t += "style " + std::to_string(s.style) + " " + std::to_string(s.line) + " " + std::to_string(s.width) + " " +
             std::to_string(s.marker) + " " + std::to_string(s.values) + "\n";
        t += "series_look " + std::to_string(s.second_axis ? 1 : 0) + " " + std::to_string(s.colour) + "\n";
        // The x and y values are independent lists, so a series without x values simply has no "x"
        // lines.
        for (double v : s.x)
            t += "x " + number_text(v) + "\n";
        for (double v : s.y)
            t += "y " + number_text(v) + "\n";
    }
    FILE *f = file ? file_open_path(file, FOPEN_WB) : nullptr;
    if (!f)
        return -1;
    bool ok = std::fwrite(t.data(), 1, t.size(), f) == t.size();
    // file_close stands first in the condition so that it runs even after a short write; its own
    // failure counts too, since buffered bytes may reach the disk only then.
    return file_close(f) == 0 && ok ? 0 : -1;
}

// The plot is reset first, so keys absent from the data keep their defaults and nothing of an
// earlier chart remains. The length alone marks the end of the data, which needs no closing zero.
int rw_chart_plot_parse(const char *data, size_t length, RW_CHART_PLOT *plot)
{
    *plot = RW_CHART_PLOT{};
    std::string all(data, length);
    size_t at = 0;
    bool first = true;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        // The last line may lack its newline; at then moves past the end and stops the loop.
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        if (first) {
            // The whole line must match, so even a carriage return at its end is refused.
            if (line != MAGIC)
                return -1;
            first = false;
            continue;
        }
        size_t blank = line.find(' ');
        // Without a blank the whole line is the key and the value is empty, so "title" and "title
        // " mean the same.
        std::string key = line.substr(0, blank);
        std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        // Tested once for every key, so the branches that store texts need no length check of
        // their own.
        if (value.size() > RW_CHART_MAX_TEXT)
            return -1;
        double v = 0;
        if (key == "type") {
            if (!parse_int(value, &plot->type) || plot->type < RW_CHART_PIE || plot->type > RW_CHART_HIGH_LOW)
                return -1;
        } else if (key == "orientation") {
            if (!parse_int(value, &plot->orientation))
                return -1;
        } else if (key == "pie") {
            size_t b = value.find(' ');
            if (b == std::string::npos || !parse_int(value.substr(0, b), &plot->pie_diameter) ||
                !parse_int(value.substr(b + 1), &plot->pie_start) || plot->pie_diameter < 1 ||
                plot->pie_diameter > 100)
                return -1;
            // The remainder keeps its sign: 450 becomes 90 and -90 stays -90, so the result lies
            // between -359 and 359.
            plot->pie_start %= 360;
        } else if (key == "axis") {
            int i = 0, log = 0;
            // The numbers go into a scratch axis because the index is known only after parsing,
            // and so that copying just these six fields keeps the title, limits and labels that
            // other lines may have set.
            RW_CHART_AXIS a;
            if (!parse_ints(value, {{0, RW_CHART_AXES - 1}, {RW_AXIS_TITLE_ALONG, RW_AXIS_TITLE_END}, {0, 1},
                                    {RW_AXIS_EDGE, RW_AXIS_HIDDEN}, {RW_TICKS_NONE, RW_TICKS_BOTH},
                                    {RW_LINE_NONE, RW_LINE_DOTTED}, {1, RW_CHART_MAX_WIDTH}},
                            {&i, &a.title_place, &log, &a.location, &a.ticks, &a.grid, &a.width}))
                return -1;
            RW_CHART_AXIS &kept = plot->axes[i];
            kept.title_place = a.title_place;
            kept.log = log != 0;
            kept.location = a.location;
            kept.ticks = a.ticks;
            kept.grid = a.grid;
            kept.width = a.width;
        } else if (key == "axis_min" || key == "axis_max" || key == "axis_major" || key == "axis_minor" ||
                   key == "axis_title" || key == "axis_label") {
            // Only the first blank separates: "axis_title 0 Sales by year" gives axis 0 and the
            // text "Sales by year".
            size_t b = value.find(' ');
            int i = 0;
            if (b == std::string::npos || !parse_int(value.substr(0, b), &i) || i < 0 || i >= RW_CHART_AXES)
                return -1;
            RW_CHART_AXIS &a = plot->axes[i];
            std::string rest = value.substr(b + 1);
            if (key == "axis_title") {
                a.title = rest;
            } else if (key == "axis_label") {
                if (a.labels.size() >= MAX_LABELS)
                    return -1;
                a.labels.push_back(rest);
            } else {
                // A "-" is valid for a data value but not for a limit or a step, hence the extra
                // NaN test.
                if (!parse_value(rest, &v) || std::isnan(v))
                    return -1;
                if (key == "axis_min") {
                    a.has_min = true;
                    a.min = v;
                } else if (key == "axis_max") {
                    a.has_max = true;
                    a.max = v;
                } else if (v > 0) {
                    (key == "axis_major" ? a.major : a.minor) = v;
                } else {
                    return -1;
                }
            }
        } else if (key == "pie_look") {
            // Flags are read as integers from 0 to 1 and converted afterwards, since parse_ints
            // stores only ints.
            int ccw = 0;
            if (!parse_ints(value, {{0, 1}, {0, 100}, {0, 100}, {RW_PIE_TEXT_NONE, RW_PIE_TEXT_LEGEND},
                                    {RW_PIE_TEXT_NONE, RW_PIE_TEXT_OUT}, {RW_PIE_TEXT_NONE, RW_PIE_TEXT_OUT}},
                            {&ccw, &plot->pie_x, &plot->pie_y, &plot->segment_labels, &plot->segment_percent,
                             &plot->segment_values}))
                return -1;
            plot->counter_clockwise = ccw != 0;
        } else if (key == "segment") {
            int style = 0;
            if (plot->segment_styles.size() >= RW_CHART_MAX_VALUES ||
                !parse_ints(value, {{RW_SEGMENT_NORMAL, RW_SEGMENT_HIDDEN}}, {&style}))
                return -1;
            plot->segment_styles.push_back(style);
        } else if (key == "sizes") {
            if (!parse_ints(value, {{0, 500}, {0, 500}, {0, 500}, {0, 500}},
                            {&plot->text_size, &plot->title_size, &plot->subtitle_size, &plot->legend_size}))
                return -1;
        } else if (key == "colours") {
            if (!parse_ints(value, {{RW_PALETTE_GREY, RW_PALETTE_COLOUR}, {0, 15}, {0, 15}},
                            {&plot->palette, &plot->foreground, &plot->background}))
                return -1;
        } else if (key == "font") {
            size_t b = value.find(' ');
            // With no blank, substr takes the whole value, so a line with just the style number is
            // accepted and leaves the face empty.
            if (!parse_int(value.substr(0, b), &plot->font_style) || plot->font_style < 0 || plot->font_style > 7)
                return -1;
            plot->font = b == std::string::npos ? std::string() : value.substr(b + 1);
        } else if (key == "series_look") {
            if (plot->series.empty())
                return -1;
            int second = 0;
            RW_CHART_SERIES &r = plot->series.back();
            if (!parse_ints(value, {{0, 1}, {-1, 15}}, {&second, &r.colour}))
                return -1;
            r.second_axis = second != 0;
        } else if (key == "bars") {
            if (!parse_ints(value, {{RW_BARS_SIDE, RW_BARS_OVERLAP}}, {&plot->bars}))
                return -1;
        } else if (key == "3d") {
            if (!parse_ints(value, {{0, RW_CHART_MAX_DEPTH}, {0, 90}}, {&plot->depth, &plot->elevation}))
                return -1;
            plot->three_d = true;
        } else if (key == "legend") {
            RW_CHART_LEGEND &l = plot->legend;
            int inside = 0, frame = 0;
            if (!parse_ints(value, {{RW_LEGEND_RIGHT, RW_LEGEND_POSITION}, {0, 2}, {0, 2}, {0, 1}, {0, 100}, {0, 100},
                                    {0, 2}, {0, 2}, {0, 1}},
                            {&l.placement, &l.x_side, &l.y_side, &inside, &l.x, &l.y, &l.x_anchor, &l.y_anchor, &frame}))
                return -1;
            l.inside = inside != 0;
            l.frame = frame != 0;
        } else if (key == "legend_title") {
            plot->legend.title = value;
        } else if (key == "style") {
            // Calling back() on an empty list is undefined, so a line that describes a series is
            // refused until one has begun.
            if (plot->series.empty())
                return -1;
            RW_CHART_SERIES &r = plot->series.back();
            if (!parse_ints(value, {{RW_STYLE_BAR, RW_STYLE_AREA}, {RW_LINE_NONE, RW_LINE_DASH_DOT},
                                    {1, RW_CHART_MAX_WIDTH}, {RW_MARK_NONE, RW_MARK_KINDS - 1},
                                    {RW_VALUES_NONE, RW_VALUES_OUT}},
                            {&r.style, &r.line, &r.width, &r.marker, &r.values}))
                return -1;
        } else if (key == "title") {
            plot->title = value;
        } else if (key == "subtitle") {
            plot->subtitle = value;
        } else if (key == "label") {
            if (plot->labels.size() >= MAX_LABELS)
                return -1;
            plot->labels.push_back(value);
        } else if (key == "series") {
            if (plot->series.size() >= RW_CHART_MAX_SERIES)
                return -1;
            // Only the legend text is known yet; the other settings keep their initial values
            // until style and series_look lines arrive.
            plot->series.push_back(RW_CHART_SERIES{value, {}, {}});
        } else if (key == "x" || key == "y") {
            if (plot->series.empty() || !parse_value(value, &v))
                return -1;
            std::vector<double> &list = key == "x" ? plot->series.back().x : plot->series.back().y;
            // The limit holds for x and y separately, as each is a list of its own.
            if (list.size() >= RW_CHART_MAX_VALUES)
                return -1;
            list.push_back(v);
        } else if (!line.empty()) {
            // Empty lines are skipped; a line with an unknown key is refused.
            return -1;
        }
    }
    // Still true for empty data, which never reached the magic check.
    return first ? -1 : 0;
}

// The plot stays untouched when the file cannot be opened or is too large, because only the parser
// resets it.
int rw_chart_plot_read(const char *file, RW_CHART_PLOT *plot)
{
    FILE *f = file ? file_open_path(file, FOPEN_RB) : nullptr;
    if (!f)
        return -1;
    std::string data;
    char piece[4096];
    size_t n;
    // Reading stops soon after the limit is passed, so at most MAX_FILE plus one piece of 4096
    // bytes is held. Going past the limit is what lets the test below tell a file of exactly
    // MAX_FILE bytes, which is accepted, from a longer one.
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0 && data.size() <= MAX_FILE)
        data.append(piece, n);
    file_close(f);
    if (data.size() > MAX_FILE)
        return -1;
    return rw_chart_plot_parse(data.data(), data.size(), plot);
}
