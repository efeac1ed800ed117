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

void value_range(const RW_CHART_PLOT &plot, double *lo, double *hi)
{
    *lo = INFINITY;
    *hi = -INFINITY;
    for (const RW_CHART_SERIES &s : plot.series)
        for (double v : s.y)
            if (!std::isnan(v)) {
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

void bars(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scale &s, size_t k)
{
    size_t n = plot.series.size();
    double base = std::clamp(0.0, s.lo, s.hi);
    for (size_t i = 0; i < k; ++i) {
        double group = 0.8 / k, start = (i + 0.1) / k;
        for (size_t j = 0; j < n; ++j) {
            if (i >= plot.series[j].y.size() || std::isnan(plot.series[j].y[i]))
                continue;
            double a0 = start + group * j / n, a1 = start + group * (j + 1) / n;
            double x0, y0, x1, y1;
            place(plot, b, s, a0, base, &x0, &y0);
            place(plot, b, s, a1, plot.series[j].y[i], &x1, &y1);
            rect(out, x0, y0, x1, y1, rw_chart_series_shade(static_cast<int>(j)));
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
        if (points.size() >= 4)
            line(out, points, shade);
        for (size_t p = 0; p + 1 < points.size(); p += 2)
            rect(out, points[p] - 6, points[p + 1] - 6, points[p] + 6, points[p + 1] + 6, shade);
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
    double cx = (b.left + b.right) / 2, cy = (b.bottom + b.top) / 2;
    double r = std::min(b.right - b.left, b.top - b.bottom) * plot.pie_diameter / 100.0;
    double angle = plot.pie_start;
    int count = static_cast<int>(values.size());
    for (int i = 0; i < count; ++i) {
        double v = values[static_cast<size_t>(i)];
        if (std::isnan(v) || v <= 0)
            continue;
        double sweep = 360 * v / total;
        std::vector<double> points{cx, cy};
        int steps = std::max(1, static_cast<int>(std::ceil(sweep / 3)));
        for (int k = 0; k <= steps; ++k) {
            double a = (angle - sweep * k / steps) * PI / 180; /* clockwise */
            points.push_back(cx + r * std::cos(a));
            points.push_back(cy + r * std::sin(a));
        }
        fill(out, points, rw_chart_segment_shade(i, count));
        if (static_cast<size_t>(i) < plot.labels.size()) {
            double mid = (angle - sweep / 2) * PI / 180;
            double lx = cx + (r + 15) * std::cos(mid), ly = cy + (r + 15) * std::sin(mid) - TEXT / 3;
            text(out, lx, ly, plot.labels[static_cast<size_t>(i)], TEXT, std::cos(mid) >= 0 ? 0 : 2);
        }
        angle -= sweep;
    }
}

/* Legend at the right: a sample of each series' shade and its text;
 * answers the room it takes. */
double legend(Shapes *out, const RW_CHART_PLOT &plot, double top)
{
    bool any = false;
    for (const RW_CHART_SERIES &s : plot.series)
        any = any || !s.legend.empty();
    if (!any || plot.type == RW_CHART_PIE)
        return 0;
    double y = top - 40;
    for (size_t j = 0; j < plot.series.size(); ++j, y -= 35) {
        rect(out, 790, y, 815, y + 25, rw_chart_series_shade(static_cast<int>(j)));
        text(out, 825, y + 4, plot.series[j].legend, TEXT, 0);
    }
    return 230;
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
    double right = 1000 - MARGIN - legend(&out, plot, top);
    if (plot.type == RW_CHART_PIE) {
        pie(&out, plot, Box{MARGIN, MARGIN, right, top});
        return out;
    }
    bool across = horizontal(plot);
    Box b{across ? 200.0 : 110.0, 90, right - 20, top - 20};
    double lo = 0, hi = 0;
    value_range(plot, &lo, &hi);
    Scale s = scale_of(lo, hi, plot, plot.type == RW_CHART_BAR);
    size_t k = std::max<size_t>(1, values_across(plot));
    if (plot.type == RW_CHART_XY) {
        xy_lines(&out, plot, b, s);
        RW_CHART_PLOT upright = plot;
        upright.orientation = 0;
        value_axis(&out, upright, b, s);
    } else {
        if (plot.type == RW_CHART_HIGH_LOW)
            high_low(&out, plot, b, s, k);
        else
            bars(&out, plot, b, s, k);
        value_axis(&out, plot, b, s);
        category_labels(&out, plot, b, k);
    }
    line(&out, {b.left, b.top, b.left, b.bottom, b.right, b.bottom});
    return out;
}
