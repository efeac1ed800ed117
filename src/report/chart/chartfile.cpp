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
#include "rwchart.h"

namespace {

const char MAGIC[] = "korv-chart 1";
enum { MAX_LABELS = 256, MAX_FILE = 1 << 20 };

std::string one_line(const std::string &text)
{
    std::string t = text.substr(0, RW_CHART_MAX_TEXT);
    for (char &c : t)
        if (c == '\n' || c == '\r')
            c = ' ';
    return t;
}

std::string number_text(double v)
{
    if (std::isnan(v))
        return "-";
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

bool parse_int(const std::string &text, int *out)
{
    const char *end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, *out);
    return r.ec == std::errc() && r.ptr == end;
}

/* Blank-separated integers, each within its bounds. */
bool parse_ints(const std::string &text, std::initializer_list<std::pair<int, int>> bounds, std::initializer_list<int *> out)
{
    size_t at = 0;
    auto bound = bounds.begin();
    for (int *target : out) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!parse_int(word, target) || *target < bound->first || *target > bound->second)
            return false;
        ++bound;
        if (end == std::string::npos)
            return target == *(out.end() - 1);
        at = end + 1;
    }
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
    return r.ec == std::errc() && r.ptr == end && std::fabs(*out) <= RW_CHART_LARGEST;
}

} // namespace

int rw_chart_plot_write(const RW_CHART_PLOT &plot, const char *file)
{
    std::string t = std::string(MAGIC) + "\n";
    t += "type " + std::to_string(plot.type) + "\n";
    t += "orientation " + std::to_string(plot.orientation) + "\n";
    t += "pie " + std::to_string(plot.pie_diameter) + " " + std::to_string(plot.pie_start) + "\n";
    if (plot.has_y_min)
        t += "ymin " + number_text(plot.y_min) + "\n";
    if (plot.has_y_max)
        t += "ymax " + number_text(plot.y_max) + "\n";
    t += "bars " + std::to_string(plot.bars) + "\n";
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
        t += "series " + one_line(s.legend) + "\n";
        t += "style " + std::to_string(s.style) + " " + std::to_string(s.line) + " " + std::to_string(s.width) + " " +
             std::to_string(s.marker) + " " + std::to_string(s.values) + "\n";
        for (double v : s.x)
            t += "x " + number_text(v) + "\n";
        for (double v : s.y)
            t += "y " + number_text(v) + "\n";
    }
    FILE *f = file ? file_open_path(file, FOPEN_WB) : nullptr;
    if (!f)
        return -1;
    bool ok = std::fwrite(t.data(), 1, t.size(), f) == t.size();
    return file_close(f) == 0 && ok ? 0 : -1;
}

int rw_chart_plot_parse(const char *data, size_t length, RW_CHART_PLOT *plot)
{
    *plot = RW_CHART_PLOT{};
    std::string all(data, length);
    size_t at = 0;
    bool first = true;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != MAGIC)
                return -1;
            first = false;
            continue;
        }
        size_t blank = line.find(' ');
        std::string key = line.substr(0, blank);
        std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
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
            plot->pie_start %= 360;
        } else if (key == "ymin" || key == "ymax") {
            if (!parse_value(value, &v) || std::isnan(v))
                return -1;
            (key == "ymin" ? plot->y_min : plot->y_max) = v;
            (key == "ymin" ? plot->has_y_min : plot->has_y_max) = true;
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
            plot->series.push_back(RW_CHART_SERIES{value, {}, {}});
        } else if (key == "x" || key == "y") {
            if (plot->series.empty() || !parse_value(value, &v))
                return -1;
            std::vector<double> &list = key == "x" ? plot->series.back().x : plot->series.back().y;
            if (list.size() >= RW_CHART_MAX_VALUES)
                return -1;
            list.push_back(v);
        } else if (!line.empty()) {
            return -1;
        }
    }
    return first ? -1 : 0;
}

int rw_chart_plot_read(const char *file, RW_CHART_PLOT *plot)
{
    FILE *f = file ? file_open_path(file, FOPEN_RB) : nullptr;
    if (!f)
        return -1;
    std::string data;
    char piece[4096];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0 && data.size() <= MAX_FILE)
        data.append(piece, n);
    file_close(f);
    if (data.size() > MAX_FILE)
        return -1;
    return rw_chart_plot_parse(data.data(), data.size(), plot);
}
