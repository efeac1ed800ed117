/*
 * chartdraw.cpp - a plot laid out as shapes in chart units (0..1000
 * across and up): titles, a legend, axes with their scale, and the bars,
 * lines or pie segments of the data. Charts in reports are drawn in the
 * grey table, series and segments taking its entries in fixed sequences.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "rwchart.h"

namespace {

constexpr int GREY[16] = {0, 8192, 10082, 11973, 13863, 15754, 17644, 19534,
                          21425, 23315, 25205, 27000, 28986, 30877, 32767, 65535};
constexpr int SERIES_SEQUENCE[12] = {4, 11, 14, 13, 1, 3, 12, 2, 9, 5, 10, 7};
constexpr int SEGMENT_SEQUENCE[12] = {1, 15, 3, 14, 4, 6, 10, 2, 13, 5, 11, 16};
constexpr double PI = 3.14159265358979323846;
enum { BLACK = 0, WHITE = 15 };
constexpr double TEXT = 20, TITLE = 50, SUBTITLE = 40, MARGIN = 20;

using Shapes = std::vector<RW_CHART_SHAPE>;

void text(Shapes *out, double x, double y, const std::string &t, double size, int anchor)
{
    if (!t.empty())
        out->push_back(RW_CHART_SHAPE{RW_CHART_SHAPE::TEXT, BLACK, {x, y}, t, size, anchor});
}

void line(Shapes *out, std::vector<double> points, int shade = BLACK)
{
    out->push_back(RW_CHART_SHAPE{RW_CHART_SHAPE::LINE, shade, std::move(points), {}, 0, 0});
}

void fill(Shapes *out, std::vector<double> points, int shade)
{
    out->push_back(RW_CHART_SHAPE{RW_CHART_SHAPE::FILL, shade, std::move(points), {}, 0, 0});
}

void rect(Shapes *out, double x0, double y0, double x1, double y1, int shade)
{
    fill(out, {x0, y0, x1, y0, x1, y1, x0, y1}, shade);
}

/* Decimal text of a scale value without the locale: at most two decimals. */
std::string scale_text(double v)
{
    long long hundredths = std::llround(v * 100);
    bool negative = hundredths < 0;
    unsigned long long a = static_cast<unsigned long long>(negative ? -hundredths : hundredths);
    std::string t = (negative ? "-" : "") + std::to_string(a / 100);
    if (unsigned long long f = a % 100) {
        t += "." + std::string(1, char('0' + f / 10));
        if (f % 10)
            t += char('0' + f % 10);
    }
    return t;
}

struct Scale {
    double lo = 0, hi = 1, step = 1;
};

Scale scale_of(double lo, double hi, const RW_CHART_PLOT &plot, bool from_zero)
{
    if (from_zero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    if (plot.has_y_min)
        lo = plot.y_min;
    if (plot.has_y_max)
        hi = plot.y_max;
    if (!(hi > lo))
        hi = lo + 1;
    double raw = (hi - lo) / 5;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    Scale s;
    s.step = step;
    s.lo = plot.has_y_min ? lo : std::floor(lo / step) * step;
    s.hi = plot.has_y_max ? hi : std::ceil(hi / step) * step;
    if (!(s.hi > s.lo))
        s.hi = s.lo + step;
    return s;
}

struct Box {
    double left, bottom, right, top;
};

bool horizontal(const RW_CHART_PLOT &plot)
{
    return plot.orientation == RW_CHART_HORIZONTAL && plot.type != RW_CHART_XY;
}

/* A point from a place along the category axis (0..1) and a value. */
void place(const RW_CHART_PLOT &plot, const Box &b, const Scale &s, double along, double value, double *x, double *y)
{
    double v = (std::clamp(value, s.lo, s.hi) - s.lo) / (s.hi - s.lo);
    if (horizontal(plot)) {
        *x = b.left + v * (b.right - b.left);
        *y = b.top - along * (b.top - b.bottom);
    } else {
        *x = b.left + along * (b.right - b.left);
        *y = b.bottom + v * (b.top - b.bottom);
    }
}

void value_axis(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scale &s)
{
    int ticks = static_cast<int>(std::llround((s.hi - s.lo) / s.step));
    for (int i = 0; i <= ticks && i <= 50; ++i) {
        double v = std::min(s.lo + i * s.step, s.hi);
        double x = 0, y = 0;
        place(plot, b, s, 0, v, &x, &y);
        if (horizontal(plot)) {
            line(out, {x, b.bottom, x, b.bottom - 8});
            text(out, x, b.bottom - 10 - TEXT, scale_text(v), TEXT, 1);
        } else {
            line(out, {b.left - 8, y, b.left, y});
            text(out, b.left - 12, y - TEXT / 3, scale_text(v), TEXT, 2);
        }
    }
}

size_t values_across(const RW_CHART_PLOT &plot)
{
    size_t k = plot.labels.size();
    for (const RW_CHART_SERIES &s : plot.series)
        k = std::max(k, s.y.size());
    return k;
}

double at(const std::vector<double> &values, size_t i) { return i < values.size() ? values[i] : NAN; }

/* The values as drawn: percent of their category's total in a chart of
   bars stacked to a hundred percent. */
std::vector<std::vector<double>> shown_values(const RW_CHART_PLOT &plot, size_t k)
{
    std::vector<std::vector<double>> shown;
    for (const RW_CHART_SERIES &s : plot.series)
        shown.push_back(s.y);
    if (plot.type != RW_CHART_BAR || plot.bars != RW_BARS_PERCENT)
        return shown;
    for (size_t i = 0; i < k; ++i) {
        double total = 0;
        for (const RW_CHART_SERIES &s : plot.series)
            if (!std::isnan(at(s.y, i)))
                total += std::fabs(at(s.y, i));
        for (auto &values : shown)
            if (i < values.size() && !std::isnan(values[i]))
                values[i] = total > 0 ? 100 * values[i] / total : 0;
    }
    return shown;
}

bool stacks(const RW_CHART_PLOT &plot)
{
    return plot.type == RW_CHART_BAR && (plot.bars == RW_BARS_STACKED || plot.bars == RW_BARS_PERCENT);
}

/* Where each bar of a stacking chart starts: on the bars of the series
   before it, positive and negative values apart. */
std::vector<std::vector<double>> bar_bases(const RW_CHART_PLOT &plot, const std::vector<std::vector<double>> &shown,
                                           size_t k)
{
    std::vector<std::vector<double>> bases(shown.size(), std::vector<double>(k, 0.0));
    if (!stacks(plot))
        return bases;
    for (size_t i = 0; i < k; ++i) {
        double up = 0, down = 0;
        for (size_t j = 0; j < shown.size(); ++j) {
            double v = at(shown[j], i);
            if (plot.series[j].style != RW_STYLE_BAR || std::isnan(v))
                continue;
            bases[j][i] = v >= 0 ? up : down;
            (v >= 0 ? up : down) += v;
        }
    }
    return bases;
}

void value_range(const RW_CHART_PLOT &plot, const std::vector<std::vector<double>> &shown,
                 const std::vector<std::vector<double>> &bases, double *lo, double *hi)
{
    *lo = INFINITY;
    *hi = -INFINITY;
    for (size_t j = 0; j < shown.size(); ++j)
        for (size_t i = 0; i < shown[j].size(); ++i) {
            double v = shown[j][i];
            if (std::isnan(v))
                continue;
            if (plot.series[j].style == RW_STYLE_BAR && i < bases[j].size())
                v += bases[j][i];
            *lo = std::min(*lo, v);
            *hi = std::max(*hi, v);
        }
    if (*lo > *hi)
        *lo = *hi = 0;
}

void category_labels(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, size_t k)
{
    for (size_t i = 0; i < plot.labels.size() && i < k; ++i) {
        double along = (i + 0.5) / k;
        if (horizontal(plot))
            text(out, b.left - 12, b.top - along * (b.top - b.bottom) - TEXT / 3, plot.labels[i], TEXT, 2);
        else
            text(out, b.left + along * (b.right - b.left), b.bottom - 10 - TEXT, plot.labels[i], TEXT, 1);
    }
}

int lighter(int shade) { return shade >= 12 ? WHITE : shade + 3; }
int darker(int shade) { return std::max(shade - 3, 0); }

/* A bar's top and side faces, drawn before its front. */
void bar_depth(Shapes *out, double x0, double y0, double x1, double y1, double d, int shade)
{
    double xa = std::min(x0, x1), xb = std::max(x0, x1), ya = std::min(y0, y1), yb = std::max(y0, y1);
    fill(out, {xb, ya, xb + d, ya + d, xb + d, yb + d, xb, yb}, darker(shade));
    fill(out, {xa, yb, xb, yb, xb + d, yb + d, xa + d, yb + d}, lighter(shade));
}

/* A data value at the end of a bar or beside a point. */
void value_text(Shapes *out, const RW_CHART_PLOT &plot, int where, double x, double y, double value, bool negative)
{
    if (where == RW_VALUES_NONE)
        return;
    bool outside = where == RW_VALUES_OUT;
    if (horizontal(plot)) {
        bool right = outside != negative;
        text(out, x + (right ? 6 : -6), y - TEXT / 3, scale_text(value), TEXT, right ? 0 : 2);
    } else {
        bool above = outside != negative;
        text(out, x, above ? y + 6 : y - 6 - TEXT, scale_text(value), TEXT, 1);
    }
}

void bars(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scale &s, size_t k,
          const std::vector<std::vector<double>> &shown, const std::vector<std::vector<double>> &bases, double depth)
{
    std::vector<size_t> members;
    for (size_t j = 0; j < plot.series.size(); ++j)
        if (plot.series[j].style == RW_STYLE_BAR)
            members.push_back(j);
    double m = static_cast<double>(members.size());
    double zero = std::clamp(0.0, s.lo, s.hi);
    for (size_t i = 0; i < k; ++i) {
        bool touching = plot.bars == RW_BARS_STEP;
        double group = (touching ? 1.0 : 0.8) / k, start = (i + (touching ? 0.0 : 0.1)) / k;
        for (size_t n = 0; n < members.size(); ++n) {
            size_t j = members[n];
            double v = at(shown[j], i);
            if (std::isnan(v))
                continue;
            double a0 = start, a1 = start + group;
            if (plot.bars == RW_BARS_OVERLAP) {
                a0 = start + group * n / (m + 1);
                a1 = start + group * (n + 2) / (m + 1);
            } else if (!stacks(plot)) {
                a0 = start + group * n / m;
                a1 = start + group * (n + 1) / m;
            }
            double base = stacks(plot) ? bases[j][i] : zero;
            double x0, y0, x1, y1;
            place(plot, b, s, a0, base, &x0, &y0);
            place(plot, b, s, a1, base + v, &x1, &y1);
            int shade = rw_chart_series_shade(static_cast<int>(j));
            if (depth > 0)
                bar_depth(out, x0, y0, x1, y1, depth, shade);
            rect(out, x0, y0, x1, y1, shade);
            double mx, my;
            place(plot, b, s, (a0 + a1) / 2, base + v, &mx, &my);
            value_text(out, plot, plot.series[j].values, mx, my, plot.bars == RW_BARS_PERCENT ? v : plot.series[j].y[i],
                       v < 0);
        }
    }
}

/* Marks at a series' points. */
void marker(Shapes *out, int kind, double x, double y, int shade)
{
    const double r = 7;
    switch (kind) {
    case RW_MARK_DOT:
        rect(out, x - 3, y - 3, x + 3, y + 3, shade);
        break;
    case RW_MARK_PLUS:
        line(out, {x - r, y, x + r, y}, shade);
        line(out, {x, y - r, x, y + r}, shade);
        break;
    case RW_MARK_STAR:
        line(out, {x - r, y, x + r, y}, shade);
        line(out, {x, y - r, x, y + r}, shade);
        [[fallthrough]];
    case RW_MARK_X:
        line(out, {x - r, y - r, x + r, y + r}, shade);
        line(out, {x - r, y + r, x + r, y - r}, shade);
        break;
    case RW_MARK_SQUARE:
        line(out, {x - r, y - r, x + r, y - r, x + r, y + r, x - r, y + r, x - r, y - r}, shade);
        break;
    case RW_MARK_FILLED_SQUARE:
        rect(out, x - r, y - r, x + r, y + r, shade);
        break;
    case RW_MARK_DIAMOND:
        line(out, {x, y - r, x + r, y, x, y + r, x - r, y, x, y - r}, shade);
        break;
    case RW_MARK_FILLED_DIAMOND:
        fill(out, {x, y - r, x + r, y, x, y + r, x - r, y}, shade);
        break;
    case RW_MARK_TRIANGLE:
        line(out, {x - r, y - r, x + r, y - r, x, y + r, x - r, y - r}, shade);
        break;
    case RW_MARK_FILLED_TRIANGLE:
        fill(out, {x - r, y - r, x + r, y - r, x, y + r}, shade);
        break;
    case RW_MARK_O:
    case RW_MARK_CIRCLE:
    case RW_MARK_FILLED_CIRCLE: {
        std::vector<double> p;
        for (int a = 0; a <= 360; a += 30)
            p.insert(p.end(), {x + r * std::cos(a * PI / 180), y + r * std::sin(a * PI / 180)});
        if (kind == RW_MARK_FILLED_CIRCLE) {
            p.resize(p.size() - 2);
            fill(out, p, shade);
        } else {
            line(out, p, shade);
        }
        break;
    }
    default:
        break;
    }
}

/* A line in a series' line style; none draws nothing. */
void styled_line(Shapes *out, std::vector<double> points, const RW_CHART_SERIES &series, int shade)
{
    if (series.line == RW_LINE_NONE || points.size() < 4)
        return;
    out->push_back(RW_CHART_SHAPE{RW_CHART_SHAPE::LINE, shade, std::move(points), {}, 0, 0, series.line, series.width});
}

/* A smooth curve through the points (Catmull-Rom, eight steps a span). */
std::vector<double> curve_through(const std::vector<double> &p)
{
    size_t n = p.size() / 2;
    if (n < 3)
        return p;
    auto pt = [&](long i, int c) { return p[2 * static_cast<size_t>(std::clamp<long>(i, 0, static_cast<long>(n) - 1)) + c]; };
    std::vector<double> out;
    for (size_t i = 0; i + 1 < n; ++i)
        for (int step = 0; step < 8; ++step) {
            double t = step / 8.0, t2 = t * t, t3 = t2 * t;
            long a = static_cast<long>(i);
            for (int c = 0; c < 2; ++c)
                out.push_back(0.5 * (2 * pt(a, c) + (-pt(a - 1, c) + pt(a + 1, c)) * t +
                                     (2 * pt(a - 1, c) - 5 * pt(a, c) + 4 * pt(a + 1, c) - pt(a + 2, c)) * t2 +
                                     (-pt(a - 1, c) + 3 * pt(a, c) - 3 * pt(a + 1, c) + pt(a + 2, c)) * t3));
        }
    out.push_back(p[p.size() - 2]);
    out.push_back(p[p.size() - 1]);
    return out;
}

/* A series drawn through its points: a line, a curve, a trend line, an
   area down to the base, or its markers only. */
void drawn_series(Shapes *out, const RW_CHART_SERIES &series, const std::vector<std::vector<double>> &runs, int shade,
                  std::vector<double> base_line)
{
    int mark = series.marker;
    if (series.style == RW_STYLE_POINT && mark == RW_MARK_NONE)
        mark = RW_MARK_DOT;
    std::vector<double> all;
    for (const auto &run : runs)
        all.insert(all.end(), run.begin(), run.end());
    if (series.style == RW_STYLE_AREA && all.size() >= 4 && base_line.size() == 4) {
        std::vector<double> p = {all[0], base_line[1]};
        p.insert(p.end(), all.begin(), all.end());
        p.insert(p.end(), {all[all.size() - 2], base_line[3]});
        fill(out, p, shade);
    } else if (series.style == RW_STYLE_TREND && all.size() >= 4) {
        /* least squares over the points */
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i + 1 < all.size(); i += 2, ++n) {
            sx += all[i];
            sy += all[i + 1];
            sxx += all[i] * all[i];
            sxy += all[i] * all[i + 1];
        }
        double d = n * sxx - sx * sx;
        if (std::fabs(d) > 1e-9) {
            double slope = (n * sxy - sx * sy) / d, cut = (sy - slope * sx) / n;
            double xa = all[0], xb = all[all.size() - 2];
            styled_line(out, {xa, cut + slope * xa, xb, cut + slope * xb}, series, shade);
        }
    } else if (series.style != RW_STYLE_POINT) {
        for (const auto &run : runs)
            styled_line(out, series.style == RW_STYLE_CURVE ? curve_through(run) : run, series, shade);
    }
    for (size_t p = 0; p + 1 < all.size(); p += 2)
        marker(out, mark, all[p], all[p + 1], shade);
}

/* Series of a bar chart that are not bars: through the categories'
   middles, a missing value breaking the line. */
void series_across(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scale &s, size_t k,
                   const std::vector<std::vector<double>> &shown, bool areas)
{
    for (size_t j = 0; j < plot.series.size(); ++j) {
        const RW_CHART_SERIES &series = plot.series[j];
        if (series.style == RW_STYLE_BAR || (series.style == RW_STYLE_AREA) != areas)
            continue;
        int shade = rw_chart_series_shade(static_cast<int>(j));
        std::vector<std::vector<double>> runs(1);
        for (size_t i = 0; i < k; ++i) {
            double v = at(shown[j], i);
            if (std::isnan(v)) {
                if (!runs.back().empty())
                    runs.emplace_back();
                continue;
            }
            double x, y;
            place(plot, b, s, (i + 0.5) / k, v, &x, &y);
            runs.back().insert(runs.back().end(), {x, y});
            value_text(out, plot, series.values, x, y, series.y[i], v < 0);
        }
        double zero = std::clamp(0.0, s.lo, s.hi), x0, y0, x1, y1;
        place(plot, b, s, 0, zero, &x0, &y0);
        place(plot, b, s, 1, zero, &x1, &y1);
        if (series.style == RW_STYLE_AREA) {
            for (const auto &run : runs)
                drawn_series(out, series, {run}, shade, {x0, y0, x1, y1});
        } else {
            drawn_series(out, series, runs, shade, {});
        }
    }
}

void high_low(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scale &s, size_t k)
{
    for (size_t i = 0; i < k; ++i) {
        double lo = INFINITY, hi = -INFINITY;
        for (const RW_CHART_SERIES &series : plot.series)
            if (i < series.y.size() && !std::isnan(series.y[i])) {
                lo = std::min(lo, series.y[i]);
                hi = std::max(hi, series.y[i]);
            }
        if (lo > hi)
            continue;
        double along = (i + 0.5) / k, x0, y0, x1, y1;
        place(plot, b, s, along, lo, &x0, &y0);
        place(plot, b, s, along, hi, &x1, &y1);
        line(out, {x0, y0, x1, y1});
        if (horizontal(plot)) {
            line(out, {x0, y0, x0, y0 - 10});
            line(out, {x1, y1, x1, y1 + 10});
        } else {
            line(out, {x0, y0, x0 - 10, y0});
            line(out, {x1, y1, x1 + 10, y1});
        }
        for (size_t j = 0; j < plot.series.size(); ++j) {
            double v = at(plot.series[j].y, i), x, y;
            if (std::isnan(v) || plot.series[j].values == RW_VALUES_NONE)
                continue;
            place(plot, b, s, along, v, &x, &y);
            /* beside the line: outside to the right (or above), inside to the left */
            bool out_side = plot.series[j].values == RW_VALUES_OUT;
            if (horizontal(plot))
                text(out, x, out_side ? y + 14 : y - 14 - TEXT, scale_text(v), TEXT, 1);
            else
                text(out, out_side ? x + 14 : x - 14, y - TEXT / 3, scale_text(v), TEXT, out_side ? 0 : 2);
        }
    }
}

void xy_lines(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scale &s)
{
    double xlo = INFINITY, xhi = -INFINITY;
    for (const RW_CHART_SERIES &series : plot.series)
        for (double v : series.x)
            if (!std::isnan(v)) {
                xlo = std::min(xlo, v);
                xhi = std::max(xhi, v);
            }
    if (xlo > xhi)
        xlo = xhi = 0;
    RW_CHART_PLOT free_scale;
    Scale xs = scale_of(xlo, xhi, free_scale, false);
    int ticks = static_cast<int>(std::llround((xs.hi - xs.lo) / xs.step));
    for (int i = 0; i <= ticks && i <= 50; ++i) {
        double v = xs.lo + i * xs.step;
        double x = b.left + (v - xs.lo) / (xs.hi - xs.lo) * (b.right - b.left);
        line(out, {x, b.bottom, x, b.bottom - 8});
        text(out, x, b.bottom - 10 - TEXT, scale_text(v), TEXT, 1);
    }
    for (size_t j = 0; j < plot.series.size(); ++j) {
        const RW_CHART_SERIES &series = plot.series[j];
        int shade = rw_chart_series_shade(static_cast<int>(j));
        std::vector<double> points;
        for (size_t i = 0; i < series.y.size() && i < series.x.size(); ++i) {
            if (std::isnan(series.x[i]) || std::isnan(series.y[i]))
                continue;
            double x = b.left + (std::clamp(series.x[i], xs.lo, xs.hi) - xs.lo) / (xs.hi - xs.lo) * (b.right - b.left);
            double y = b.bottom + (std::clamp(series.y[i], s.lo, s.hi) - s.lo) / (s.hi - s.lo) * (b.top - b.bottom);
            points.push_back(x);
            points.push_back(y);
        }
        RW_CHART_SERIES drawn = series;
        if (drawn.style != RW_STYLE_CURVE && drawn.style != RW_STYLE_POINT)
            drawn.style = RW_STYLE_LINE;
        drawn_series(out, drawn, {points}, shade, {});
    }
}

void pie(Shapes *out, const RW_CHART_PLOT &plot, const Box &b)
{
    if (plot.series.empty())
        return;
    const std::vector<double> &values = plot.series[0].y;
    double total = 0;
    for (double v : values)
        if (!std::isnan(v) && v > 0)
            total += v;
    if (!(total > 0))
        return;
    double r = std::min(b.right - b.left, b.top - b.bottom) * plot.pie_diameter / 100.0;
    /* 3-D: an ellipse seen from the elevation, standing on its rim */
    double squash = 1, rim = 0;
    if (plot.three_d) {
        squash = std::clamp(std::sin(plot.elevation * PI / 180), 0.25, 1.0);
        rim = r * plot.depth / 50.0 * std::cos(plot.elevation * PI / 180);
    }
    double cx = (b.left + b.right) / 2, cy = (b.bottom + b.top) / 2 + rim / 2;
    int count = static_cast<int>(values.size());
    for (int pass = plot.three_d ? 0 : 1; pass < 2; ++pass) {
        double angle = plot.pie_start;
        for (int i = 0; i < count; ++i) {
            double v = values[static_cast<size_t>(i)];
            if (std::isnan(v) || v <= 0)
                continue;
            double sweep = 360 * v / total;
            int steps = std::max(1, static_cast<int>(std::ceil(sweep / 3)));
            std::vector<double> arc;
            for (int k = 0; k <= steps; ++k) {
                double a = (angle - sweep * k / steps) * PI / 180; /* clockwise */
                arc.push_back(cx + r * std::cos(a));
                arc.push_back(cy + r * squash * std::sin(a));
            }
            int shade = rw_chart_segment_shade(i, count);
            if (pass == 0) {
                std::vector<double> rim_band = arc;
                for (size_t p = arc.size(); p >= 2; p -= 2)
                    rim_band.insert(rim_band.end(), {arc[p - 2], arc[p - 1] - rim});
                fill(out, rim_band, darker(shade));
            } else {
                std::vector<double> points{cx, cy};
                points.insert(points.end(), arc.begin(), arc.end());
                fill(out, points, shade);
                if (static_cast<size_t>(i) < plot.labels.size()) {
                    double mid = (angle - sweep / 2) * PI / 180;
                    double lx = cx + (r + 15) * std::cos(mid);
                    double ly = cy + (r * squash + 15) * std::sin(mid) - TEXT / 3 - (std::sin(mid) < 0 ? rim : 0);
                    text(out, lx, ly, plot.labels[static_cast<size_t>(i)], TEXT, std::cos(mid) >= 0 ? 0 : 2);
                }
            }
            angle -= sweep;
        }
    }
}

constexpr double LEGEND_WIDTH = 210, LEGEND_ENTRY = 35, LEGEND_GAP = 20;

bool has_legend(const RW_CHART_PLOT &plot)
{
    bool any = false;
    for (const RW_CHART_SERIES &s : plot.series)
        any = any || !s.legend.empty();
    return any && plot.type != RW_CHART_PIE && plot.legend.placement != RW_LEGEND_NONE;
}

double legend_height(const RW_CHART_PLOT &plot)
{
    return LEGEND_ENTRY * static_cast<double>(plot.series.size()) + 10 + (plot.legend.title.empty() ? 0 : LEGEND_ENTRY);
}

/* The legend with its top left corner at (x, top): a sample of each
   series' shade and its text, under the legend's title. */
void legend_at(Shapes *out, const RW_CHART_PLOT &plot, double x, double top)
{
    double y = top - LEGEND_ENTRY;
    if (!plot.legend.title.empty()) {
        text(out, x + 10, y + 8, plot.legend.title, TEXT, 0);
        y -= LEGEND_ENTRY;
    }
    for (size_t j = 0; j < plot.series.size(); ++j, y -= LEGEND_ENTRY) {
        rect(out, x + 10, y, x + 35, y + 25, rw_chart_series_shade(static_cast<int>(j)));
        text(out, x + 45, y + 4, plot.series[j].legend, TEXT, 0);
    }
    if (plot.legend.frame)
        line(out, {x, top, x + LEGEND_WIDTH, top, x + LEGEND_WIDTH, top - legend_height(plot), x,
                   top - legend_height(plot), x, top});
}

/* A legend's left edge from where it stands across a span, and its top
   from where it stands up one (start is the top). */
double left_on(int side, double left, double right, double width)
{
    return side == RW_SIDE_START ? left : side == RW_SIDE_END ? right - width : (left + right - width) / 2;
}
double top_on(int side, double bottom, double top, double height)
{
    return side == RW_SIDE_START ? top : side == RW_SIDE_END ? bottom + height : (top + bottom + height) / 2;
}
/* The offset of an anchor from a legend's left edge or top. */
double anchor_offset(int anchor, double size)
{
    return anchor == RW_SIDE_CENTRE ? size / 2 : anchor == RW_SIDE_END ? size : 0;
}

} // namespace

int rw_chart_grey(int entry) { return GREY[std::clamp(entry, 0, 15)] >> 8; }

int rw_chart_series_shade(int series) { return SERIES_SEQUENCE[((series % 12) + 12) % 12]; }

int rw_chart_segment_shade(int segment, int count)
{
    int entry = segment % 12;
    int left = count % 12;
    if (left >= 1 && left <= 6 && segment > 11 && segment >= count - 6)
        entry = (segment + 6) % 12;
    /* the sequence counts the table's entries from 1 */
    return SEGMENT_SEQUENCE[entry] - 1;
}

std::vector<RW_CHART_SHAPE> rw_chart_shapes(const RW_CHART_PLOT &plot)
{
    Shapes out;
    double top = 1000 - MARGIN;
    if (!plot.title.empty()) {
        top -= TITLE;
        text(&out, 500, top, plot.title, TITLE, 1);
        top -= TITLE / 2;
    }
    if (!plot.subtitle.empty()) {
        top -= SUBTITLE;
        text(&out, 500, top, plot.subtitle, SUBTITLE, 1);
        top -= SUBTITLE / 2;
    }
    /* the room of the plot, less what a legend beside it takes */
    Box room{MARGIN, MARGIN, 1000 - MARGIN, top};
    const RW_CHART_LEGEND &lg = plot.legend;
    bool legend = has_legend(plot);
    double lw = LEGEND_WIDTH, lh = legend_height(plot);
    if (legend && lg.placement == RW_LEGEND_RIGHT) {
        legend_at(&out, plot, 780, top - 5);
        room.right -= 230;
    } else if (legend && lg.placement == RW_LEGEND_AT && !lg.inside) {
        if (lg.x_side == RW_SIDE_CENTRE) {
            double x = 500 - lw / 2;
            if (lg.y_side == RW_SIDE_START) {
                legend_at(&out, plot, x, room.top);
                room.top -= lh + LEGEND_GAP;
            } else {
                legend_at(&out, plot, x, room.bottom + lh);
                room.bottom += lh + LEGEND_GAP;
            }
        } else {
            double x = lg.x_side == RW_SIDE_START ? room.left : room.right - lw;
            legend_at(&out, plot, x, top_on(lg.y_side, room.bottom, room.top, lh));
            if (lg.x_side == RW_SIDE_START)
                room.left += lw + LEGEND_GAP;
            else
                room.right -= lw + LEGEND_GAP;
        }
    } else if (legend && lg.placement == RW_LEGEND_POSITION) {
        /* the anchor at the position, the legend kept on the chart */
        double x = std::clamp(lg.x * 10.0 - anchor_offset(lg.x_anchor, lw), 0.0, 1000 - lw);
        double y = std::clamp(lg.y * 10.0 + anchor_offset(lg.y_anchor, lh), std::min(lh, 1000.0), 1000.0);
        legend_at(&out, plot, x, y);
    }
    /* inside the plot: over the drawing's box, once it is known */
    auto legend_inside = [&](const Box &b) {
        if (legend && lg.placement == RW_LEGEND_AT && lg.inside)
            legend_at(&out, plot, left_on(lg.x_side, b.left + 10, b.right - 10, lw),
                      top_on(lg.y_side, b.bottom + 10, b.top - 10, lh));
    };
    if (plot.type == RW_CHART_PIE) {
        pie(&out, plot, room);
        legend_inside(room);
        return out;
    }
    bool across = horizontal(plot);
    size_t k = std::max<size_t>(1, values_across(plot));
    Box b{room.left + (across ? 180.0 : 90.0), room.bottom + 70, room.right - 20, room.top - 20};
    /* 3-D bars stand out to the upper right: the plot leaves them room */
    double depth = 0;
    if (plot.three_d && plot.type == RW_CHART_BAR) {
        double span = across ? b.top - b.bottom : b.right - b.left;
        depth = std::max(0.0, span / k * plot.depth / 50.0 * 0.5);
        depth = std::min(depth, std::min(b.right - b.left, b.top - b.bottom) / 4);
        b.right -= depth;
        b.top -= depth;
    }
    if (b.right - b.left < 10)
        b.right = b.left + 10;
    if (b.top - b.bottom < 10)
        b.top = b.bottom + 10;
    std::vector<std::vector<double>> shown = shown_values(plot, k);
    std::vector<std::vector<double>> bases = bar_bases(plot, shown, k);
    double lo = 0, hi = 0;
    value_range(plot, shown, bases, &lo, &hi);
    Scale s = scale_of(lo, hi, plot, plot.type == RW_CHART_BAR);
    if (plot.type == RW_CHART_XY) {
        xy_lines(&out, plot, b, s);
        RW_CHART_PLOT upright = plot;
        upright.orientation = 0;
        value_axis(&out, upright, b, s);
    } else {
        if (plot.type == RW_CHART_HIGH_LOW) {
            high_low(&out, plot, b, s, k);
        } else {
            series_across(&out, plot, b, s, k, shown, true);
            bars(&out, plot, b, s, k, shown, bases, depth);
            series_across(&out, plot, b, s, k, shown, false);
        }
        value_axis(&out, plot, b, s);
        category_labels(&out, plot, b, k);
    }
    line(&out, {b.left, b.top, b.left, b.bottom, b.right, b.bottom});
    legend_inside(b);
    return out;
}
