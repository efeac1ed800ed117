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

#include "korv/report/rwchart.h"

namespace {

// Turns a plot's data into a flat list of lines, fills and texts, with y growing upward.
// rw_chart_shapes sets the titles from the top down, lets the legend take its share, and gives the
// remaining box to pie or plotted. plotted derives the shown values, then stack bases, then
// scales, and from these the room for labels, since each step needs the one before. Shapes are
// added back to front: areas, bars, lines, axes. Foreground shapes carry a placeholder shade that
// the last pass replaces. The functions at the end turn table entries into greys, colours and dash
// patterns.
constexpr int GREY[16] = {0, 8192, 10082, 11973, 13863, 15754, 17644, 19534,
                          21425, 23315, 25205, 27000, 28986, 30877, 32767, 65535};
// These are indexes into the grey table from 0, while the segment sequence below counts from 1 and
// is lowered by 1 on use.
constexpr int SERIES_SEQUENCE[12] = {4, 11, 14, 13, 1, 3, 12, 2, 9, 5, 10, 7};
constexpr int SEGMENT_SEQUENCE[12] = {1, 15, 3, 14, 4, 6, 10, 2, 13, 5, 11, 16};
constexpr double PI = 3.14159265358979323846;
enum { BLACK = 0, WHITE = 15, LIGHT_GREY = 7, GRID_GREY = 14 };
/* Texts and lines drawn in the chart's foreground colour. */
enum { FOREGROUND = -1 };
// Limits on the ticks of a scale, so a tiny step set on an axis cannot flood the chart with
// shapes.
constexpr int MAX_TICKS = 50, MAX_MINOR_TICKS = 500;
constexpr double MARGIN = 20;
/* The least room of an axis's labels: beside an upright axis, below a level one. */
constexpr double MIN_UPRIGHT_ROOM = 90, MIN_ACROSS_ROOM = 70;

using Shapes = std::vector<RW_CHART_SHAPE>;

// Anchor 0 starts the text at x, 1 centres it and 2 ends it there. Callers wanting a text level
// with a height lower y by a third of its size. An empty text adds no shape.
void text(Shapes *out, double x, double y, const std::string &t, double size, int anchor)
{
    if (!t.empty())
        out->push_back(RW_CHART_SHAPE{RW_CHART_SHAPE::TEXT, FOREGROUND, {x, y}, t, size, anchor});
}

// Points are a flat list of x, y pairs, as in the other shapes.
void line(Shapes *out, std::vector<double> points, int shade = FOREGROUND)
{
    out->push_back(RW_CHART_SHAPE{RW_CHART_SHAPE::LINE, shade, std::move(points), {}, 0, 0});
}

void fill(Shapes *out, std::vector<double> points, int shade)
{
    out->push_back(RW_CHART_SHAPE{RW_CHART_SHAPE::FILL, shade, std::move(points), {}, 0, 0});
}

// The corners may come in any order: a bar running down or to the left still gives a proper
// rectangle.
void rect(Shapes *out, double x0, double y0, double x1, double y1, int shade)
{
    fill(out, {x0, y0, x1, y0, x1, y1, x0, y1}, shade);
}

} // namespace

/* Decimal text of a scale value without the locale: at most two decimals. */
std::string rw_chart_number(double v)
{
    // Rounding to whole hundredths first keeps the rest in integers: 1.999 becomes 200 and prints
    // "2", and -0.004 becomes 0 and prints without a sign.
    long long hundredths = std::llround(v * 100);
    bool negative = hundredths < 0;
    unsigned long long a = static_cast<unsigned long long>(negative ? -hundredths : hundredths);
    std::string t = (negative ? "-" : "") + std::to_string(a / 100);
    if (unsigned long long f = a % 100) {
        t += "." + std::string(1, char('0' + f / 10));
        // The second decimal is left out when zero: 2.5 prints "2.5", while 2.05 keeps both
        // digits.
        if (f % 10)
            t += char('0' + f % 10);
    }
    return t;
}

namespace {

/* A value scale: linear or common logarithm, with its major and minor
   steps (a logarithmic scale steps by decades). */
struct Scale {
    // hi must stay above lo, and a logarithmic lo above 0, because frac divides by their distance.
    // scale_of sees to both.
    double lo = 0, hi = 1, step = 1, minor = 0;
    bool log = false;

    // Gives a value's place on the scale from 0 to 1; values outside are held at the nearer end,
    // so drawing stays inside the plot.
    double frac(double v) const
    {
        if (log) {
            // Zero and negative values have no logarithm and go to the low end. On a scale from 1
            // to 1000 the value 10 lies at 1/3.
            v = std::clamp(v > 0 ? v : lo, lo, hi);
            return (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo));
        }
        return (std::clamp(v, lo, hi) - lo) / (hi - lo);
    }
    std::vector<double> majors() const
    {
        std::vector<double> v;
        if (log) {
            // The slack on hi keeps the last decade when repeated multiplying lands slightly above
            // it: 1 to 1000 gives 1, 10, 100 and 1000.
            for (double d = lo; d <= hi * 1.000001 && v.size() <= static_cast<size_t>(MAX_TICKS); d *= 10)
                v.push_back(d);
            return v;
        }
        // Rounding the count can place a last tick on an uneven end: 0 to 10 by 4 gives 3 steps,
        // thus 0, 4, 8 and 12 held to 10. With 0 to 9 the count is 2 and the ticks stop at 8.
        int ticks = static_cast<int>(std::llround((hi - lo) / step));
        for (int i = 0; i <= ticks && i <= MAX_TICKS; ++i)
            v.push_back(std::min(lo + i * step, hi));
        return v;
    }
    std::vector<double> minors() const
    {
        std::vector<double> v;
        // Zero means no minor ticks. On a logarithmic scale the size does not matter, just that it
        // is above zero.
        if (!(minor > 0))
            return v;
        if (log) {
            // Minor ticks stand at 2 to 9 times each decade. Those beyond a hi that is no power of
            // ten are held at the plot's edge by frac.
            for (double d = lo; d < hi && v.size() <= static_cast<size_t>(MAX_MINOR_TICKS); d *= 10)
                for (int m = 2; m <= 9; ++m)
                    v.push_back(d * m);
            return v;
        }
        // The small allowance before hi keeps rounding from adding a minor tick at the very end.
        for (double x = lo + minor; x < hi - minor / 1000 && v.size() <= static_cast<size_t>(MAX_MINOR_TICKS); x += minor) {
            /* none where a major tick stands */
            double k = (x - lo) / step;
            // A place within a millionth of a whole number of major steps counts as a major tick.
            // With minor 1 and step 5, the 5 is left out.
            if (std::fabs(k - std::round(k)) > 1e-6)
                v.push_back(x);
        }
        return v;
    }
};

// Turns a data range and the axis's own limits into a usable scale. Whatever the input, the result
// has hi above lo, so frac can divide.
Scale scale_of(double lo, double hi, const RW_CHART_AXIS &axis, bool from_zero)
{
    Scale s;
    if (axis.log) {
        s.log = true;
        s.minor = axis.minor;
        // Data reaching zero or below cannot set a logarithmic end, so the low end is taken a
        // decade below hi, or 1 when hi is no help either.
        if (!(lo > 0))
            lo = hi > 0 ? hi / 10 : 1;
        if (!(hi > 0))
            hi = lo * 10;
        // Without limits the ends move out to whole decades: data from 3 to 250 gives 1 to 1000. A
        // limit that a logarithm cannot use is passed over.
        s.lo = axis.has_min && axis.min > 0 ? axis.min : std::pow(10.0, std::floor(std::log10(lo)));
        s.hi = axis.has_max && axis.max > s.lo ? axis.max : std::pow(10.0, std::ceil(std::log10(hi)));
        // Needed when the data is a single power of ten: 100 to 100 rounds to itself both ways and
        // becomes 100 to 1000.
        if (!(s.hi > s.lo))
            s.hi = s.lo * 10;
        return s;
    }
    // Bars grow from zero, so zero has to be in the range; limits set on the axis are applied
    // after this and may still cut it off.
    if (from_zero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    if (axis.has_min)
        lo = axis.min;
    if (axis.has_max)
        hi = axis.max;
    // Equal values, or limits in the wrong order, get a range of 1.
    if (!(hi > lo))
        hi = lo + 1;
    // Aims at about five steps, rounded up to 1, 2, 5 or 10 times a power of ten. For 0 to 87 the
    // raw step is 17.4 and the magnitude 10, so the step is 20 and the scale ends at 100.
    double raw = (hi - lo) / 5;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    // The axis's own step is used unless it would give too many ticks; then the computed one
    // stays.
    if (axis.major > 0 && (hi - lo) / axis.major <= MAX_TICKS)
        step = axis.major;
    s.step = step;
    // Ends taken from the data move outward to a whole step; ends set on the axis stay exactly as
    // given.
    s.lo = axis.has_min ? lo : std::floor(lo / step) * step;
    s.hi = axis.has_max ? hi : std::ceil(hi / step) * step;
    if (!(s.hi > s.lo))
        s.hi = s.lo + step;
    if (axis.minor > 0 && (s.hi - s.lo) / axis.minor <= MAX_MINOR_TICKS)
        s.minor = axis.minor;
    return s;
}

struct Box {
    double left, bottom, right, top;
};

bool horizontal(const RW_CHART_PLOT &plot)
{
    // A plot of x against y keeps its upright form whatever the orientation says.
    return plot.orientation == RW_CHART_HORIZONTAL && plot.type != RW_CHART_XY;
}

/* A point from a place along the category axis (0..1) and a value. */
void place(const RW_CHART_PLOT &plot, const Box &b, const Scale &s, double along, double value, double *x, double *y)
{
    double v = s.frac(value);
    // In a horizontal chart the values run left to right and the categories from the top down, so
    // the first category is uppermost.
    if (horizontal(plot)) {
        *x = b.left + v * (b.right - b.left);
        *y = b.top - along * (b.top - b.bottom);
    } else {
        *x = b.left + along * (b.right - b.left);
        *y = b.bottom + v * (b.top - b.bottom);
    }
}

/* The sides of the plot an axis can stand on; outward is away from the plot. */
enum Side { LEFT, RIGHT, BOTTOM, TOP };

bool upright(Side side) { return side == LEFT || side == RIGHT; }
// The sign that leads away from the plot, so one formula serves opposite sides.
double outward(Side side) { return side == LEFT || side == BOTTOM ? -1 : 1; }

double edge_of(const Box &b, Side side)
{
    switch (side) {
    case LEFT: return b.left;
    case RIGHT: return b.right;
    case BOTTOM: return b.bottom;
    default: return b.top;
    }
}

Side opposite(Side side)
{
    switch (side) {
    case LEFT: return RIGHT;
    case RIGHT: return LEFT;
    case BOTTOM: return TOP;
    default: return BOTTOM;
    }
}

/* Width of a text in chart units, as the outputs' sans-serif sets it. */
double text_width(const std::string &t, double size) { return 0.55 * size * static_cast<double>(t.size()); }

/* An axis's line, where its location puts it; zero: where the other
   axis has its zero, when it has one inside the plot. */
void axis_line(Shapes *out, const RW_CHART_AXIS &axis, const Box &b, Side side, double zero, int shade)
{
    if (axis.location == RW_AXIS_HIDDEN)
        return;
    double at = edge_of(b, axis.location == RW_AXIS_OPPOSITE ? opposite(side) : side);
    // Without a zero inside the plot the line stays at the axis's usual edge.
    if (axis.location == RW_AXIS_ZERO && !std::isnan(zero))
        at = zero;
    if (upright(side))
        line(out, {at, b.bottom, at, b.top}, shade);
    else
        line(out, {b.left, at, b.right, at}, shade);
}

/* Ticks of an axis at positions along it (chart units), on its line at
   the plot's edge: outside, inside or across it. */
void ticks_at(Shapes *out, const RW_CHART_AXIS &axis, const Box &b, Side side, const std::vector<double> &along,
              double length, int shade)
{
    if (axis.ticks == RW_TICKS_NONE || axis.location == RW_AXIS_HIDDEN)
        return;
    double at = edge_of(b, side), dir = outward(side);
    // For a left axis at 100 and length 8, outside runs from 100 to 92, inside from 108 to 100,
    // and across from 108 to 92.
    double from = axis.ticks == RW_TICKS_OUT ? at : at - dir * length;
    double to = axis.ticks == RW_TICKS_IN ? at : at + dir * length;
    for (double a : along) {
        RW_CHART_SHAPE tick{RW_CHART_SHAPE::LINE, shade, {}, {}, 0, 0, RW_LINE_SOLID, axis.width};
        tick.points = upright(side) ? std::vector<double>{from, a, to, a} : std::vector<double>{a, from, a, to};
        out->push_back(std::move(tick));
    }
}

/* Grid lines across the plot at positions along an axis. */
void grid_at(Shapes *out, const RW_CHART_AXIS &axis, const Box &b, Side side, const std::vector<double> &along,
             int shade)
{
    if (axis.grid == RW_LINE_NONE)
        return;
    for (double a : along) {
        RW_CHART_SHAPE g{RW_CHART_SHAPE::LINE, shade, {}, {}, 0, 0, axis.grid, 1};
        g.points = upright(side) ? std::vector<double>{b.left, a, b.right, a} : std::vector<double>{a, b.bottom, a, b.top};
        out->push_back(std::move(g));
    }
}

/* The axis's title, its room taken by the tick labels beside it. */
void axis_title(Shapes *out, const RW_CHART_PLOT &plot, const RW_CHART_AXIS &axis, const Box &b, Side side,
                double labels_room)
{
    if (axis.title.empty())
        return;
    double size = plot.text_size, gap = 10;
    // The title starts beyond the tick labels, so the caller passes the room those really took.
    double at = edge_of(b, side) + outward(side) * (labels_room + gap);
    RW_CHART_SHAPE t{RW_CHART_SHAPE::TEXT, FOREGROUND, {}, axis.title, size, 1};
    // A title at the end stands above an upright axis, or to the right of a level one.
    if (axis.title_place == RW_AXIS_TITLE_END) {
        t.anchor = upright(side) ? 1 : 0;
        t.points = upright(side) ? std::vector<double>{edge_of(b, side), b.top + gap}
                                 : std::vector<double>{b.right + gap, edge_of(b, side) - size / 3};
    } else if (upright(side) && axis.title_place == RW_AXIS_TITLE_ALONG) {
        // Both turned titles run along the axis, the left one reading upward and the right one
        // downward.
        t.angle = side == LEFT ? 90 : 270;
        double x = side == LEFT ? at - size / 3 : at + size / 3;
        t.points = {x, (b.bottom + b.top) / 2};
    } else if (upright(side)) {
        // A level title ends at its place on the left side and begins there on the right, so it
        // grows away from the plot.
        t.anchor = side == LEFT ? 2 : 0;
        t.points = {at, (b.bottom + b.top) / 2 - size / 3};
    } else {
        // A text stands on its y, so below the plot it is lowered by its own height first.
        t.points = {(b.left + b.right) / 2, side == BOTTOM ? at - size : at};
    }
    out->push_back(std::move(t));
}

/* The room an axis title takes beside the plot. */
double title_room(const RW_CHART_PLOT &plot, const RW_CHART_AXIS &axis, Side side)
{
    // A title at the end takes nothing beside the plot; plotted takes its room from the top or the
    // right instead.
    if (axis.title.empty() || axis.title_place == RW_AXIS_TITLE_END)
        return 0;
    // A level title beside an upright axis needs its full width, while the other forms need about
    // one line: size 24 takes 46 units.
    if (upright(side) && axis.title_place == RW_AXIS_TITLE_LEVEL)
        return text_width(axis.title, plot.text_size) + 15;
    return plot.text_size * 1.5 + 10;
}

/* A value axis: its line, ticks, grid, labels (numbers, or the axis's
   own tick labels) and title. */
void value_axis(Shapes *out, const RW_CHART_PLOT &plot, const RW_CHART_AXIS &axis, const Box &b, const Scale &s,
                Side side, double zero, bool with_line = true)
{
    auto along = [&](double v) {
        double f = s.frac(v);
        return upright(side) ? b.bottom + f * (b.top - b.bottom) : b.left + f * (b.right - b.left);
    };
    std::vector<double> majors, minors;
    for (double v : s.majors())
        majors.push_back(along(v));
    for (double v : s.minors())
        minors.push_back(along(v));
    // The grid comes first so that the axis line and ticks lie over it.
    grid_at(out, axis, b, side, majors, plot.palette == RW_PALETTE_COLOUR ? LIGHT_GREY : GRID_GREY);
    if (with_line)
        axis_line(out, axis, b, side, zero, FOREGROUND);
    ticks_at(out, axis, b, side, majors, 8, FOREGROUND);
    ticks_at(out, axis, b, side, minors, 4, FOREGROUND);
    double size = plot.text_size, room = 0;
    // Ticks that stand out are up to 8 long, so the labels move to 12; otherwise 6 is enough.
    double gap = axis.ticks == RW_TICKS_OUT || axis.ticks == RW_TICKS_BOTH ? 12 : 6;
    std::vector<double> values = s.majors();
    for (size_t i = 0; i < values.size(); ++i) {
        // The axis's own labels replace the numbers as a whole: ticks beyond the end of that list
        // stay without text. labels_room makes the same choice and must change along with this.
        std::string t = axis.labels.empty() ? rw_chart_number(values[i]) : i < axis.labels.size() ? axis.labels[i] : "";
        // The values and their positions come from the same scale, so equal indexes belong
        // together.
        double a = majors[i];
        if (upright(side)) {
            double x = edge_of(b, side) + outward(side) * gap;
            text(out, x, a - size / 3, t, size, side == LEFT ? 2 : 0);
            room = std::max(room, gap + text_width(t, size));
        } else {
            double y = side == BOTTOM ? b.bottom - gap - size : b.top + gap;
            text(out, a, y, t, size, 1);
            room = gap + size;
        }
    }
    axis_title(out, plot, axis, b, side, room);
}

/* The room the labels of a value axis take beside the plot. */
double labels_room(const RW_CHART_PLOT &plot, const RW_CHART_AXIS &axis, const Scale &s, Side side)
{
    double size = plot.text_size, room = 0;
    // Labels of a level axis take one line, however long they are. At size 30 this is 54, raised
    // to the least room of 70.
    if (!upright(side))
        return std::max(MIN_ACROSS_ROOM, 12 + size * 1.4);
    std::vector<double> values = s.majors();
    for (size_t i = 0; i < values.size(); ++i) {
        std::string t = axis.labels.empty() ? rw_chart_number(values[i]) : i < axis.labels.size() ? axis.labels[i] : "";
        room = std::max(room, text_width(t, size));
    }
    // The widest label plus 20 leaves space for the gap and the ticks. value_axis measures its
    // labels again to place the title.
    return std::max(MIN_UPRIGHT_ROOM, room + 20);
}

// The number of categories is the longest of the label list and the series, so neither is cut
// short.
size_t values_across(const RW_CHART_PLOT &plot)
{
    size_t k = plot.labels.size();
    for (const RW_CHART_SERIES &s : plot.series)
        k = std::max(k, s.y.size());
    return k;
}

// Beyond the end of a short series the value is NaN, which the drawing code treats as missing.
double at(const std::vector<double> &values, size_t i) { return i < values.size() ? values[i] : NAN; }

/* The two y scales; a series takes the one of its axis. */
struct Scales {
    Scale y1, y2;
    bool second = false; /* some series stands on the second axis */
    const Scale &of(const RW_CHART_PLOT &plot, size_t series) const
    {
        // Checking second first matters: without it y2 has not been worked out and still holds its
        // default range.
        return second && plot.series[series].second_axis ? y2 : y1;
    }
};

/* The values as drawn: percent of their category's total in a chart of
   bars stacked to a hundred percent. */
std::vector<std::vector<double>> shown_values(const RW_CHART_PLOT &plot, size_t k)
{
    // Works on copies, because the value texts of bars and lines still read the plot's own
    // numbers.
    std::vector<std::vector<double>> shown;
    for (const RW_CHART_SERIES &s : plot.series)
        shown.push_back(s.y);
    if (plot.type != RW_CHART_BAR || plot.bars != RW_BARS_PERCENT)
        return shown;
    for (size_t i = 0; i < k; ++i) {
        // The total adds magnitudes, so mixed signs keep their proportions: 30 and -10 give a
        // total of 40 and shares of 75 and -25. A total of 0 gives shares of 0 rather than
        // dividing.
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
   before it on the same axis, positive and negative values apart. */
std::vector<std::vector<double>> bar_bases(const RW_CHART_PLOT &plot, const std::vector<std::vector<double>> &shown,
                                           size_t k)
{
    std::vector<std::vector<double>> bases(shown.size(), std::vector<double>(k, 0.0));
    if (!stacks(plot))
        return bases;
    // The stacks of the two axes are built apart, since their scales differ.
    for (int axis = 0; axis < 2; ++axis)
        for (size_t i = 0; i < k; ++i) {
            double up = 0, down = 0;
            for (size_t j = 0; j < shown.size(); ++j) {
                double v = at(shown[j], i);
                if (plot.series[j].style != RW_STYLE_BAR || std::isnan(v) || plot.series[j].second_axis != (axis == 1))
                    continue;
                // The values 3, -2 and 4 get the bases 0, 0 and 3: positive bars pile up from zero
                // and negative ones hang down.
                bases[j][i] = v >= 0 ? up : down;
                (v >= 0 ? up : down) += v;
            }
        }
    return bases;
}

/* The range of the values of the series on one axis. */
void value_range(const RW_CHART_PLOT &plot, const std::vector<std::vector<double>> &shown,
                 const std::vector<std::vector<double>> &bases, bool second, double *lo, double *hi)
{
    *lo = INFINITY;
    *hi = -INFINITY;
    for (size_t j = 0; j < shown.size(); ++j) {
        if (plot.series[j].second_axis != second)
            continue;
        for (size_t i = 0; i < shown[j].size(); ++i) {
            double v = shown[j][i];
            if (std::isnan(v))
                continue;
            // In a stack the scale must reach the bar's far end, not just its own height. Without
            // stacking the base is 0 and changes nothing.
            if (plot.series[j].style == RW_STYLE_BAR && i < bases[j].size())
                v += bases[j][i];
            *lo = std::min(*lo, v);
            *hi = std::max(*hi, v);
        }
    }
    // No values at all give 0 to 0, which scale_of widens.
    if (*lo > *hi)
        *lo = *hi = 0;
}

/* Where a scale's zero lies across the plot (NaN when outside it). */
double zero_of(const Scale &s, const Box &b, bool up)
{
    // A logarithmic scale has no zero, and one outside the range cannot carry an axis; NaN makes
    // axis_line stay at the edge.
    if (s.log || s.lo > 0 || s.hi < 0)
        return NAN;
    double f = s.frac(0);
    return up ? b.bottom + f * (b.top - b.bottom) : b.left + f * (b.right - b.left);
}

/* The category axis: its line, a tick between categories, the
   categories' names and its title. */
void category_axis(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, size_t k, double zero, bool with_line)
{
    const RW_CHART_AXIS &axis = plot.axes[RW_AXIS_X];
    Side side = horizontal(plot) ? LEFT : BOTTOM;
    double size = plot.text_size;
    std::vector<double> bounds;
    // There is one more bound than categories, since both ends get a tick. k must be at least 1,
    // which plotted ensures.
    for (size_t i = 0; i <= k; ++i) {
        double f = static_cast<double>(i) / k;
        bounds.push_back(side == LEFT ? b.top - f * (b.top - b.bottom) : b.left + f * (b.right - b.left));
    }
    if (with_line)
        axis_line(out, axis, b, side, zero, FOREGROUND);
    ticks_at(out, axis, b, side, bounds, 8, FOREGROUND);
    double room = 0;
    for (size_t i = 0; i < plot.labels.size() && i < k; ++i) {
        // Names stand at the middle of their category: with 4 categories the first lies at 0.125.
        double along = (i + 0.5) / k;
        if (side == LEFT) {
            text(out, b.left - 12, b.top - along * (b.top - b.bottom) - size / 3, plot.labels[i], size, 2);
            room = std::max(room, 12 + text_width(plot.labels[i], size));
        } else {
            text(out, b.left + along * (b.right - b.left), b.bottom - 12 - size, plot.labels[i], size, 1);
            room = 12 + size;
        }
    }
    axis_title(out, plot, axis, b, side, room);
}

double category_room(const RW_CHART_PLOT &plot, bool across)
{
    // Names below the plot need one line; beside it the widest name decides.
    if (!across)
        return std::max(MIN_ACROSS_ROOM, 12 + plot.text_size * 1.4);
    double room = 0;
    for (const std::string &l : plot.labels)
        room = std::max(room, text_width(l, plot.text_size));
    return std::max(2 * MIN_UPRIGHT_ROOM, room + 20);
}

// The faces of a 3-D bar move three entries along the table and stop at its ends: 11 becomes 14,
// 12 and above become white, and in darker 2 becomes 0.
int lighter(int shade) { return shade >= 12 ? WHITE : shade + 3; }
int darker(int shade) { return std::max(shade - 3, 0); }

/* A bar's top and side faces, drawn before its front. */
void bar_depth(Shapes *out, double x0, double y0, double x1, double y1, double d, int shade)
{
    // Bars can run down or to the left, so the corners are sorted first; the side face then lies
    // on the right and the top face above.
    double xa = std::min(x0, x1), xb = std::max(x0, x1), ya = std::min(y0, y1), yb = std::max(y0, y1);
    fill(out, {xb, ya, xb + d, ya + d, xb + d, yb + d, xb, yb}, darker(shade));
    fill(out, {xa, yb, xb, yb, xb + d, yb + d, xa + d, yb + d}, lighter(shade));
}

/* A data value at the end of a bar or beside a point. */
void value_text(Shapes *out, const RW_CHART_PLOT &plot, int where, double x, double y, double value, bool negative)
{
    if (where == RW_VALUES_NONE)
        return;
    double size = plot.text_size;
    bool outside = where == RW_VALUES_OUT;
    if (horizontal(plot)) {
        // A negative bar ends on the other side, which swaps the directions: outside goes right
        // for a positive value and left for a negative one, and inside the reverse.
        bool right = outside != negative;
        text(out, x + (right ? 6 : -6), y - size / 3, rw_chart_number(value), size, right ? 0 : 2);
    } else {
        bool above = outside != negative;
        text(out, x, above ? y + 6 : y - 6 - size, rw_chart_number(value), size, 1);
    }
}

// Where bars and areas start when not stacked: zero if the scale holds it, else the nearest end. A
// scale from 5 to 10 starts at 5, one from -10 to -2 at -2.
double base_of(const Scale &s) { return s.log ? s.lo : std::clamp(0.0, s.lo, s.hi); }

void bars(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scales &sc, size_t k,
          const std::vector<std::vector<double>> &shown, const std::vector<std::vector<double>> &bases, double depth)
{
    // Only series drawn as bars share the width of a category; lines in the same chart take none
    // of it.
    std::vector<size_t> members;
    for (size_t j = 0; j < plot.series.size(); ++j)
        if (plot.series[j].style == RW_STYLE_BAR)
            members.push_back(j);
    double m = static_cast<double>(members.size());
    for (size_t i = 0; i < k; ++i) {
        bool touching = plot.bars == RW_BARS_STEP;
        // Bars fill the middle 0.8 of their category, or all of it when they touch. With 4
        // categories a group is 0.2 wide and the second starts at 0.275.
        double group = (touching ? 1.0 : 0.8) / k, start = (i + (touching ? 0.0 : 0.1)) / k;
        for (size_t n = 0; n < members.size(); ++n) {
            size_t j = members[n];
            const Scale &s = sc.of(plot, j);
            double v = at(shown[j], i);
            if (std::isnan(v))
                continue;
            double a0 = start, a1 = start + group;
            if (plot.bars == RW_BARS_OVERLAP) {
                // An overlapping bar covers two of m + 1 equal parts, half shared with its
                // neighbour: two bars take 0 to 2/3 and 1/3 to 1 of the group.
                a0 = start + group * n / (m + 1);
                a1 = start + group * (n + 2) / (m + 1);
            } else if (!stacks(plot)) {
                a0 = start + group * n / m;
                a1 = start + group * (n + 1) / m;
            }
            // A stacked bar keeps the group's full width and starts where the previous one of its
            // sign ended.
            double base = stacks(plot) ? bases[j][i] : base_of(s);
            double end = stacks(plot) ? base + v : v;
            double x0, y0, x1, y1;
            place(plot, b, s, a0, base, &x0, &y0);
            place(plot, b, s, a1, end, &x1, &y1);
            int shade = rw_chart_series_entry(plot, static_cast<int>(j));
            // The side faces go first, so the front covers their inner edges.
            if (depth > 0)
                bar_depth(out, x0, y0, x1, y1, depth, shade);
            rect(out, x0, y0, x1, y1, shade);
            double mx, my;
            place(plot, b, s, (a0 + a1) / 2, end, &mx, &my);
            // Percent charts print the share; others print the plot's own value, not the top of
            // the stack.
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
        // A star is the plus above together with the x below.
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
        // Steps of 30 degrees give 13 points, the last on top of the first so that the line
        // closes.
        for (int a = 0; a <= 360; a += 30)
            p.insert(p.end(), {x + r * std::cos(a * PI / 180), y + r * std::sin(a * PI / 180)});
        if (kind == RW_MARK_FILLED_CIRCLE) {
            // A filled shape needs no closing point, so the repeated pair is dropped.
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
    // Fewer than four numbers are fewer than two points, which make no line.
    if (series.line == RW_LINE_NONE || points.size() < 4)
        return;
    out->push_back(RW_CHART_SHAPE{RW_CHART_SHAPE::LINE, shade, std::move(points), {}, 0, 0, series.line, series.width});
}

/* A smooth curve through the points (Catmull-Rom, eight steps a span). */
std::vector<double> curve_through(const std::vector<double> &p)
{
    size_t n = p.size() / 2;
    // With fewer than three points there is nothing to bend.
    if (n < 3)
        return p;
    // Indexes past either end are held to the end point, which stands in for the missing neighbour
    // there.
    auto pt = [&](long i, int c) { return p[2 * static_cast<size_t>(std::clamp<long>(i, 0, static_cast<long>(n) - 1)) + c]; };
    std::vector<double> out;
    for (size_t i = 0; i + 1 < n; ++i)
        for (int step = 0; step < 8; ++step) {
            // Starting each span at t = 0 makes the curve pass through the given points. Three
            // points give two spans of 8 steps and, with the last point added below, 17 points.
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
    // A series of bare points would be invisible without a mark, so it gets a dot.
    if (series.style == RW_STYLE_POINT && mark == RW_MARK_NONE)
        mark = RW_MARK_DOT;
    std::vector<double> all;
    // Areas, trend lines and markers work on the points of all runs together; only ordinary lines
    // and curves keep the runs apart.
    for (const auto &run : runs)
        all.insert(all.end(), run.begin(), run.end());
    if (series.style == RW_STYLE_AREA && all.size() >= 4 && base_line.size() == 4) {
        // In an upright chart the outline starts on the base below the first point, follows the
        // data and returns to the base below the last.
        std::vector<double> p = {all[0], base_line[1]};
        p.insert(p.end(), all.begin(), all.end());
        p.insert(p.end(), {all[all.size() - 2], base_line[3]});
        fill(out, p, shade);
    } else if (series.style == RW_STYLE_TREND && all.size() >= 4) {
        /* least squares over the points */
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        // The sums use chart positions rather than data values, so the fitted line is straight on
        // the chart even with a logarithmic scale.
        for (size_t i = 0; i + 1 < all.size(); i += 2, ++n) {
            sx += all[i];
            sy += all[i + 1];
            sxx += all[i] * all[i];
            sxy += all[i] * all[i + 1];
        }
        double d = n * sxx - sx * sx;
        // Zero means that the points share one x, where no slope exists, so no line is drawn. For
        // (0,0), (1,1) and (2,2) it is 6, the slope 1 and the cut 0.
        if (std::fabs(d) > 1e-9) {
            double slope = (n * sxy - sx * sy) / d, cut = (sy - slope * sx) / n;
            double xa = all[0], xb = all[all.size() - 2];
            styled_line(out, {xa, cut + slope * xa, xb, cut + slope * xb}, series, shade);
        }
    } else if (series.style != RW_STYLE_POINT) {
        for (const auto &run : runs)
            styled_line(out, series.style == RW_STYLE_CURVE ? curve_through(run) : run, series, shade);
    }
    // Markers come after the line so that they lie over it.
    for (size_t p = 0; p + 1 < all.size(); p += 2)
        marker(out, mark, all[p], all[p + 1], shade);
}

/* Series of a bar chart that are not bars: through the categories'
   middles, a missing value breaking the line. */
void series_across(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scales &sc, size_t k,
                   const std::vector<std::vector<double>> &shown, bool areas)
{
    for (size_t j = 0; j < plot.series.size(); ++j) {
        const RW_CHART_SERIES &series = plot.series[j];
        // Called twice by plotted: areas go in before the bars, the other series after them.
        if (series.style == RW_STYLE_BAR || (series.style == RW_STYLE_AREA) != areas)
            continue;
        int shade = rw_chart_series_entry(plot, static_cast<int>(j));
        const Scale &s = sc.of(plot, j);
        std::vector<std::vector<double>> runs(1);
        for (size_t i = 0; i < k; ++i) {
            double v = at(shown[j], i);
            if (std::isnan(v)) {
                // A new run starts only when the last one has points, so leading or repeated gaps
                // leave no empty runs in between. Values 1, NaN, 3, 4 give a run of one point and
                // a run of two.
                if (!runs.back().empty())
                    runs.emplace_back();
                continue;
            }
            double x, y;
            place(plot, b, s, (i + 0.5) / k, v, &x, &y);
            runs.back().insert(runs.back().end(), {x, y});
            value_text(out, plot, series.values, x, y, series.y[i], v < 0);
        }
        double zero = base_of(s), x0, y0, x1, y1;
        // The base line runs from one end of the category axis to the other at the value where
        // areas stand.
        place(plot, b, s, 0, zero, &x0, &y0);
        place(plot, b, s, 1, zero, &x1, &y1);
        if (series.style == RW_STYLE_AREA) {
            // Areas are drawn run by run so that a gap stays open. The other styles get all runs
            // at once, which a trend line needs to fit the whole series.
            for (const auto &run : runs)
                drawn_series(out, series, {run}, shade, {x0, y0, x1, y1});
        } else {
            drawn_series(out, series, runs, shade, {});
        }
    }
}


// Draws one line per category from its lowest to its highest value over all series, with short
// ticks at both ends and the values beside it.
void high_low(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scale &s, size_t k)
{
    double size = plot.text_size;
    for (size_t i = 0; i < k; ++i) {
        double lo = INFINITY, hi = -INFINITY;
        for (const RW_CHART_SERIES &series : plot.series)
            if (i < series.y.size() && !std::isnan(series.y[i])) {
                lo = std::min(lo, series.y[i]);
                hi = std::max(hi, series.y[i]);
            }
        // The range is still reversed when no series has a value here.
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
            // A series without value texts has still taken part in the range above.
            if (std::isnan(v) || plot.series[j].values == RW_VALUES_NONE)
                continue;
            place(plot, b, s, along, v, &x, &y);
            /* beside the line: outside to the right (or above), inside to the left */
            bool out_side = plot.series[j].values == RW_VALUES_OUT;
            if (horizontal(plot))
                text(out, x, out_side ? y + 14 : y - 14 - size, rw_chart_number(v), size, 1);
            else
                text(out, out_side ? x + 14 : x - 14, y - size / 3, rw_chart_number(v), size, out_side ? 0 : 2);
        }
    }
}

Scale x_scale_of(const RW_CHART_PLOT &plot)
{
    double xlo = INFINITY, xhi = -INFINITY;
    for (const RW_CHART_SERIES &series : plot.series)
        for (double v : series.x)
            if (!std::isnan(v) && (!plot.axes[RW_AXIS_X].log || v > 0)) {
                // Values that a logarithmic axis cannot show were left out by the test above, so
                // they do not pull its low end.
                xlo = std::min(xlo, v);
                xhi = std::max(xhi, v);
            }
    if (xlo > xhi)
        xlo = xhi = 0;
    return scale_of(xlo, xhi, plot.axes[RW_AXIS_X], false);
}

void xy_lines(Shapes *out, const RW_CHART_PLOT &plot, const Box &b, const Scales &sc, const Scale &xs)
{
    for (size_t j = 0; j < plot.series.size(); ++j) {
        const RW_CHART_SERIES &series = plot.series[j];
        const Scale &s = sc.of(plot, j);
        int shade = rw_chart_series_entry(plot, static_cast<int>(j));
        std::vector<double> points;
        // A point needs both numbers, so the shorter list sets the end.
        for (size_t i = 0; i < series.y.size() && i < series.x.size(); ++i) {
            // A missing point is skipped and its neighbours are joined, unlike in series_across,
            // where a gap breaks the line.
            if (std::isnan(series.x[i]) || std::isnan(series.y[i]))
                continue;
            points.push_back(b.left + xs.frac(series.x[i]) * (b.right - b.left));
            points.push_back(b.bottom + s.frac(series.y[i]) * (b.top - b.bottom));
        }
        // Works on a copy because the style may change: areas, trends and bars have no form of
        // their own here and become lines.
        RW_CHART_SERIES drawn = series;
        if (drawn.style != RW_STYLE_CURVE && drawn.style != RW_STYLE_POINT)
            drawn.style = RW_STYLE_LINE;
        drawn_series(out, drawn, {points}, shade, {});
    }
}

/* A pie segment's texts, inside it or beside it, as their locations say. */
std::string segment_text(const RW_CHART_PLOT &plot, int where, size_t i, double value, double total)
{
    std::string t;
    // Parts are joined by a blank only when something stands before them, as in "North 25 12.5%".
    auto add = [&](const std::string &part) {
        if (!part.empty())
            t += (t.empty() ? "" : " ") + part;
    };
    if (plot.segment_labels == where && i < plot.labels.size())
        add(plot.labels[i]);
    if (plot.segment_values == where)
        add(rw_chart_number(value));
    if (plot.segment_percent == where)
        add(rw_chart_number(100 * value / total) + "%");
    return t;
}

// Segments beyond the end of the style list are normal ones.
int segment_style(const RW_CHART_PLOT &plot, size_t i)
{
    return i < plot.segment_styles.size() ? plot.segment_styles[i] : RW_SEGMENT_NORMAL;
}

void pie(Shapes *out, const RW_CHART_PLOT &plot, const Box &b)
{
    if (plot.series.empty())
        return;
    const std::vector<double> &values = plot.series[0].y;
    double total = 0;
    // Negative and missing values have no segment, so they must not count in the total either.
    for (double v : values)
        if (!std::isnan(v) && v > 0)
            total += v;
    if (!(total > 0))
        return;
    double size = plot.text_size;
    // Used as the radius, so a diameter setting of 50 fills the smaller side: 40 in a box 800 high
    // gives a radius of 320.
    double r = std::min(b.right - b.left, b.top - b.bottom) * plot.pie_diameter / 100.0;
    /* 3-D: an ellipse seen from the elevation, standing on its rim */
    double squash = 1, rim = 0;
    if (plot.three_d) {
        // Seen from straight above (90 degrees) the ellipse is a circle and has no rim. Lower
        // views flatten it, at most to a quarter, and show more of the rim.
        squash = std::clamp(std::sin(plot.elevation * PI / 180), 0.25, 1.0);
        rim = r * plot.depth / 50.0 * std::cos(plot.elevation * PI / 180);
    }
    double cx = b.left + (b.right - b.left) * plot.pie_x / 100.0;
    // Raised by half the rim, since the rim hangs below the top face and the two are centred as
    // one.
    double cy = b.bottom + (b.top - b.bottom) * plot.pie_y / 100.0 + rim / 2;
    double turn = plot.counter_clockwise ? 1 : -1;
    int count = static_cast<int>(values.size());
    // In 3-D the first pass draws the rims and the second the tops, so no rim covers a
    // neighbouring top. A flat pie needs just the second.
    for (int pass = plot.three_d ? 0 : 1; pass < 2; ++pass) {
        double angle = plot.pie_start;
        int shade = 0;
        for (int i = 0; i < count; ++i) {
            double v = values[static_cast<size_t>(i)];
            if (std::isnan(v) || v <= 0)
                continue;
            double sweep = 360 * v / total;
            int style = segment_style(plot, static_cast<size_t>(i));
            /* a segment with the one before it takes its colour */
            if (style != RW_SEGMENT_WITH_PREVIOUS || i == 0)
                shade = rw_chart_segment_shade(i, count);
            double mid = (angle + turn * sweep / 2) * PI / 180;
            double ox = 0, oy = 0;
            if (style == RW_SEGMENT_EXPLODE) {
                // An exploded segment moves outward along its middle by 12 percent of the radius,
                // flattened like the pie itself.
                ox = r * 0.12 * std::cos(mid);
                oy = r * 0.12 * squash * std::sin(mid);
            }
            if (style == RW_SEGMENT_HIDDEN) {
                // A hidden segment keeps its share of the circle and leaves a gap, so the angle
                // still moves on.
                angle += turn * sweep;
                continue;
            }
            // Steps of at most 3 degrees keep the arc smooth: 90 degrees take 30 steps and 31
            // points.
            int steps = std::max(1, static_cast<int>(std::ceil(sweep / 3)));
            std::vector<double> arc;
            for (int k = 0; k <= steps; ++k) {
                double a = (angle + turn * sweep * k / steps) * PI / 180;
                arc.push_back(cx + ox + r * std::cos(a));
                arc.push_back(cy + oy + r * squash * std::sin(a));
            }
            if (pass == 0) {
                std::vector<double> rim_band = arc;
                // The lower edge is added backwards, so the outline runs round the band instead of
                // crossing itself.
                for (size_t p = arc.size(); p >= 2; p -= 2)
                    rim_band.insert(rim_band.end(), {arc[p - 2], arc[p - 1] - rim});
                fill(out, rim_band, darker(shade));
            } else {
                std::vector<double> points{cx + ox, cy + oy};
                points.insert(points.end(), arc.begin(), arc.end());
                fill(out, points, shade);
                size_t at_i = static_cast<size_t>(i);
                std::string outside = segment_text(plot, RW_PIE_TEXT_OUT, at_i, v, total);
                std::string inside = segment_text(plot, RW_PIE_TEXT_IN, at_i, v, total);
                double lx = cx + ox + (r + 15) * std::cos(mid);
                // In the lower half the text also moves down by the rim, or the rim would run
                // through it.
                double ly = cy + oy + (r * squash + 15) * std::sin(mid) - size / 3 - (std::sin(mid) < 0 ? rim : 0);
                // Texts grow away from the pie: they start at their place on the right half and
                // end there on the left.
                text(out, lx, ly, outside, size, std::cos(mid) >= 0 ? 0 : 2);
                text(out, cx + ox + 0.6 * r * std::cos(mid), cy + oy + 0.6 * r * squash * std::sin(mid) - size / 3,
                     inside, size, 1);
            }
            angle += turn * sweep;
        }
    }
}

constexpr double LEGEND_GAP = 20;

struct LegendEntry {
    std::string text;
    int shade;
};

/* The legend's entries: the series' legends, or a pie's segment labels
   when their location is the legend. */
std::vector<LegendEntry> legend_entries(const RW_CHART_PLOT &plot)
{
    std::vector<LegendEntry> entries;
    if (plot.legend.placement == RW_LEGEND_NONE)
        return entries;
    if (plot.type == RW_CHART_PIE) {
        if (plot.segment_labels != RW_PIE_TEXT_LEGEND || plot.series.empty())
            return entries;
        // Shades depend on the segment's index and the full count, so hidden segments still count
        // here and the rest match the pie.
        int count = static_cast<int>(plot.series[0].y.size());
        for (int i = 0; i < count && static_cast<size_t>(i) < plot.labels.size(); ++i)
            if (segment_style(plot, static_cast<size_t>(i)) != RW_SEGMENT_HIDDEN)
                entries.push_back({plot.labels[static_cast<size_t>(i)], rw_chart_segment_shade(i, count)});
        return entries;
    }
    bool any = false;
    for (const RW_CHART_SERIES &s : plot.series)
        any = any || !s.legend.empty();
    // A single named series is enough for the legend to list them all, the unnamed ones with an
    // empty text.
    if (any)
        for (size_t j = 0; j < plot.series.size(); ++j)
            entries.push_back({plot.series[j].legend, rw_chart_series_entry(plot, static_cast<int>(j))});
    return entries;
}

struct Legend {
    std::vector<LegendEntry> entries;
    double size, entry, width, height;
};

Legend legend_of(const RW_CHART_PLOT &plot)
{
    Legend l{legend_entries(plot), static_cast<double>(plot.legend_size), 0, 0, 0};
    // A row holds a sample 25 units high, so it is at least 35; size 24 gives 42.
    l.entry = std::max(35.0, l.size * 1.75);
    // The title starts 35 units further left than the entries' texts, so it may be that much wider
    // before it widens the legend.
    double widest = text_width(plot.legend.title, l.size) - 35;
    for (const LegendEntry &e : l.entries)
        widest = std::max(widest, text_width(e.text, l.size));
    // The 55 is the 45 before an entry's text and 10 after it. A widest text of 200 gives 255.
    l.width = std::clamp(55 + widest, 210.0, 400.0);
    l.height = l.entry * static_cast<double>(l.entries.size()) + 10 + (plot.legend.title.empty() ? 0 : l.entry);
    return l;
}

/* The legend with its top left corner at (x, top): a sample of each
   entry's shade and its text, under the legend's title. */
void legend_at(Shapes *out, const RW_CHART_PLOT &plot, const Legend &l, double x, double top)
{
    // y is the bottom of the current row, from which its sample and text are measured.
    double y = top - l.entry;
    if (!plot.legend.title.empty()) {
        text(out, x + 10, y + 8, plot.legend.title, l.size, 0);
        y -= l.entry;
    }
    for (const LegendEntry &e : l.entries) {
        rect(out, x + 10, y, x + 35, y + 25, e.shade);
        text(out, x + 45, y + 4, e.text, l.size, 0);
        y -= l.entry;
    }
    if (plot.legend.frame)
        line(out, {x, top, x + l.width, top, x + l.width, top - l.height, x, top - l.height, x, top});
}

/* A legend's left edge from where it stands across a span, and its top
   from where it stands up one (start is the top). */
double left_on(int side, double left, double right, double width)
{
    return side == RW_SIDE_START ? left : side == RW_SIDE_END ? right - width : (left + right - width) / 2;
}
double top_on(int side, double bottom, double top, double height)
{
    // Heights grow upward, so the start is the top. Centring a height of 200 between 0 and 1000
    // gives 600, and the legend then reaches down to 400.
    return side == RW_SIDE_START ? top : side == RW_SIDE_END ? bottom + height : (top + bottom + height) / 2;
}
/* The offset of an anchor from a legend's left edge or top. */
double anchor_offset(int anchor, double size)
{
    return anchor == RW_SIDE_CENTRE ? size / 2 : anchor == RW_SIDE_END ? size : 0;
}

bool uses_second_axis(const RW_CHART_PLOT &plot)
{
    // These kinds have no second scale, whatever their series say.
    if (plot.type == RW_CHART_PIE || plot.type == RW_CHART_HIGH_LOW)
        return false;
    for (const RW_CHART_SERIES &s : plot.series)
        if (s.second_axis)
            return true;
    return false;
}

/* The bars, lines or values of a plot with axes, in the box b. */
Box plotted(Shapes *out, const RW_CHART_PLOT &plot, Box b, const Box &room)
{
    bool across = horizontal(plot);
    // At least one category, because the places along the axis are divided by this number.
    size_t k = std::max<size_t>(1, values_across(plot));
    std::vector<std::vector<double>> shown = shown_values(plot, k);
    std::vector<std::vector<double>> bases = bar_bases(plot, shown, k);
    Scales sc;
    sc.second = uses_second_axis(plot);
    double lo = 0, hi = 0;
    // The ranges need the bases, since stacked bars reach further than their values.
    value_range(plot, shown, bases, false, &lo, &hi);
    sc.y1 = scale_of(lo, hi, plot.axes[RW_AXIS_Y1], plot.type == RW_CHART_BAR);
    if (sc.second) {
        value_range(plot, shown, bases, true, &lo, &hi);
        sc.y2 = scale_of(lo, hi, plot.axes[RW_AXIS_Y2], plot.type == RW_CHART_BAR);
    }
    Scale xs = x_scale_of(plot);
    /* the room of the axes' labels and titles */
    const RW_CHART_AXIS &x = plot.axes[RW_AXIS_X], &y1 = plot.axes[RW_AXIS_Y1], &y2 = plot.axes[RW_AXIS_Y2];
    Side value_side = across ? BOTTOM : LEFT, second_side = across ? TOP : RIGHT;
    Side category_side = across ? LEFT : BOTTOM;
    double category = plot.type == RW_CHART_XY ? labels_room(plot, x, xs, BOTTOM) + title_room(plot, x, BOTTOM)
                                               : category_room(plot, across) + title_room(plot, x, category_side);
    double value = labels_room(plot, y1, sc.y1, value_side) + title_room(plot, y1, value_side);
    double second = sc.second ? labels_room(plot, y2, sc.y2, second_side) + title_room(plot, y2, second_side) : 0;
    // left and bottom are set anew from the whole room, while top and right arrive already reduced
    // by the caller.
    if (across) {
        b.left = room.left + category;
        b.bottom = room.bottom + value;
        b.top -= second;
    } else {
        b.left = room.left + value;
        b.bottom = room.bottom + category;
        b.right = second > 0 ? room.right - second : b.right;
    }
    if (!y1.title.empty() && y1.title_place == RW_AXIS_TITLE_END && !across)
        b.top -= plot.text_size + 10;
    if (!x.title.empty() && x.title_place == RW_AXIS_TITLE_END && !across)
        b.right -= text_width(x.title, plot.text_size) + 15;
    /* 3-D bars stand out to the upper right: the plot leaves them room */
    double depth = 0;
    if (plot.three_d && plot.type == RW_CHART_BAR) {
        double span = across ? b.top - b.bottom : b.right - b.left;
        // The depth follows the width of a category: a span of 800 with 4 categories and a depth
        // setting of 50 gives 100. The next line keeps it to a quarter of the plot's smaller side.
        depth = std::max(0.0, span / k * plot.depth / 50.0 * 0.5);
        depth = std::min(depth, std::min(b.right - b.left, b.top - b.bottom) / 4);
        b.right -= depth;
        b.top -= depth;
    }
    // Labels, titles and depth can use up the space; a least size of 10 keeps the box from turning
    // inside out.
    if (b.right - b.left < 10)
        b.right = b.left + 10;
    if (b.top - b.bottom < 10)
        b.top = b.bottom + 10;
    if (plot.type == RW_CHART_XY) {
        xy_lines(out, plot, b, sc, xs);
        // Each axis gets the other's zero, so an axis set to stand at zero crosses the other one
        // there.
        value_axis(out, plot, x, b, xs, BOTTOM, zero_of(sc.y1, b, true));
        value_axis(out, plot, y1, b, sc.y1, LEFT, zero_of(xs, b, false));
        if (sc.second)
            value_axis(out, plot, y2, b, sc.y2, RIGHT, NAN);
        return b;
    }
    if (plot.type == RW_CHART_HIGH_LOW) {
        high_low(out, plot, b, sc.y1, k);
    } else {
        // Areas lie under the bars and lines over them, so neither hides the other.
        series_across(out, plot, b, sc, k, shown, true);
        bars(out, plot, b, sc, k, shown, bases, depth);
        series_across(out, plot, b, sc, k, shown, false);
    }
    if (sc.second)
        value_axis(out, plot, y2, b, sc.y2, second_side, NAN);
    /* the usual frame of two axes at their edges is one line */
    bool framed = x.location == RW_AXIS_EDGE && y1.location == RW_AXIS_EDGE;
    // Categories have no zero, so this axis stays at its edge; the category axis below can stand
    // at the value scale's zero.
    value_axis(out, plot, y1, b, sc.y1, value_side, NAN, !framed);
    category_axis(out, plot, b, k, zero_of(sc.y1, b, !across), !framed);
    // One line from the top left corner down and then right replaces both axis lines, which were
    // left out above.
    if (framed)
        line(out, {b.left, b.top, b.left, b.bottom, b.right, b.bottom});
    // The final box goes back to the caller, which needs it to put a legend inside the plot.
    return b;
}


} // namespace

// The table holds 16-bit levels and the result has 8 bits: 65535 gives 255 and 32767 gives 127.
int rw_chart_grey(int entry) { return GREY[std::clamp(entry, 0, 15)] >> 8; }

int rw_chart_table_entry(int entry)
{
    // The two window entries lie outside the table and become black and white before the clamp
    // could change them.
    if (entry == RW_WINDOW_FOREGROUND)
        return BLACK;
    if (entry == RW_WINDOW_BACKGROUND)
        return WHITE;
    return std::clamp(entry, 0, 15);
}

void rw_chart_rgb(const RW_CHART_PLOT &plot, int entry, int *red, int *green, int *blue)
{
    if (entry == RW_WINDOW_FOREGROUND || entry == RW_WINDOW_BACKGROUND) {
        // Indexing by the difference needs the background's number to follow the foreground's
        // directly.
        const unsigned char *c = plot.window_rgb[entry - RW_WINDOW_FOREGROUND];
        *red = c[0];
        *green = c[1];
        *blue = c[2];
        return;
    }
    entry = std::clamp(entry, 0, 15);
    if (plot.palette != RW_PALETTE_COLOUR) {
        *red = *green = *blue = rw_chart_grey(entry);
        return;
    }
    /* the 16 colours of screens, in the order of the colour numbers */
    static constexpr unsigned char EGA[16][3] = {
        {0, 0, 0},       {0, 0, 168},     {0, 168, 0},     {0, 168, 168},  {168, 0, 0},     {168, 0, 168},
        {168, 84, 0},    {168, 168, 168}, {84, 84, 84},    {84, 84, 255},  {84, 255, 84},   {84, 255, 255},
        {255, 84, 84},   {255, 84, 255},  {255, 255, 84},  {255, 255, 255}};
    *red = EGA[entry][0];
    *green = EGA[entry][1];
    *blue = EGA[entry][2];
}

// The second remainder brings negative numbers into range: -1 becomes 11 and takes the last entry.
// Series 12 starts again with the first.
int rw_chart_series_shade(int series) { return SERIES_SEQUENCE[((series % 12) + 12) % 12]; }

int rw_chart_series_entry(const RW_CHART_PLOT &plot, int series)
{
    // A series' own colour counts only in the colour palette and when it is not negative;
    // otherwise the fixed sequence applies.
    if (plot.palette == RW_PALETTE_COLOUR && series >= 0 && static_cast<size_t>(series) < plot.series.size() &&
        plot.series[static_cast<size_t>(series)].colour >= 0)
        return plot.series[static_cast<size_t>(series)].colour & 15;
    return rw_chart_series_shade(series);
}

int rw_chart_segment_shade(int segment, int count)
{
    int entry = segment % 12;
    int left = count % 12;
    // A pie is round, so its last segment touches the first. When a partly used last sequence has
    // up to 6 segments, the final 6 past the first 12 are shifted by half the sequence: of 13
    // segments, number 12 takes place 6 instead of 0, so it differs from segment 0.
    if (left >= 1 && left <= 6 && segment > 11 && segment >= count - 6)
        entry = (segment + 6) % 12;
    /* the sequence counts the table's entries from 1 */
    return SEGMENT_SEQUENCE[entry] - 1;
}

const std::vector<int> &rw_chart_dashes(int style)
{
    // The lengths alternate between drawn and left out: 6 on, 4 off. A solid line has none. The
    // lists are static, so the returned references stay valid.
    static const std::vector<int> none, dashed{6, 4}, dotted{1, 2}, long_dash{12, 4}, dash_dot{6, 3, 1, 3};
    switch (style) {
    case RW_LINE_DASHED: return dashed;
    case RW_LINE_DOTTED: return dotted;
    case RW_LINE_LONG_DASH: return long_dash;
    case RW_LINE_DASH_DOT: return dash_dot;
    default: return none;
    }
}

std::vector<RW_CHART_SHAPE> rw_chart_shapes(const RW_CHART_PLOT &plot)
{
    Shapes out;
    double top = 1000 - MARGIN;
    double title = plot.title_size, subtitle = plot.subtitle_size;
    if (!plot.title.empty()) {
        // A text stands on its y, so top drops by the title's size first and then by half of it as
        // a gap: size 40 moves it from 980 to 940 and then 920.
        top -= title;
        text(&out, 500, top, plot.title, title, 1);
        top -= title / 2;
    }
    if (!plot.subtitle.empty()) {
        top -= subtitle;
        text(&out, 500, top, plot.subtitle, subtitle, 1);
        top -= subtitle / 2;
    }
    /* the room of the plot, less what a legend beside it takes */
    Box room{MARGIN, MARGIN, 1000 - MARGIN, top};
    const RW_CHART_LEGEND &lg = plot.legend;
    Legend legend = legend_of(plot);
    bool has_legend = !legend.entries.empty();
    double lw = legend.width, lh = legend.height;
    if (has_legend && lg.placement == RW_LEGEND_RIGHT) {
        legend_at(&out, plot, legend, 1000 - MARGIN - lw, top - 5);
        // The legend's width comes off before the plot is laid out, so the two do not overlap.
        room.right -= lw + LEGEND_GAP;
    } else if (has_legend && lg.placement == RW_LEGEND_AT && !lg.inside) {
        if (lg.x_side == RW_SIDE_CENTRE) {
            double x = 500 - lw / 2;
            // A centred legend stands above the plot at the start side; the other sides put it
            // below.
            if (lg.y_side == RW_SIDE_START) {
                legend_at(&out, plot, legend, x, room.top);
                room.top -= lh + LEGEND_GAP;
            } else {
                legend_at(&out, plot, legend, x, room.bottom + lh);
                room.bottom += lh + LEGEND_GAP;
            }
        } else {
            double x = lg.x_side == RW_SIDE_START ? room.left : room.right - lw;
            legend_at(&out, plot, legend, x, top_on(lg.y_side, room.bottom, room.top, lh));
            if (lg.x_side == RW_SIDE_START)
                room.left += lw + LEGEND_GAP;
            else
                room.right -= lw + LEGEND_GAP;
        }
    } else if (has_legend && lg.placement == RW_LEGEND_POSITION) {
        /* the anchor at the position, the legend kept on the chart */
        double x = std::clamp(lg.x * 10.0 - anchor_offset(lg.x_anchor, lw), 0.0, 1000 - lw);
        // Positions are percents of the chart. y is the legend's top, so it must not fall below
        // its height; the inner minimum keeps the clamp's bounds in order for a legend taller than
        // the chart. No room is taken from the plot.
        double y = std::clamp(lg.y * 10.0 + anchor_offset(lg.y_anchor, lh), std::min(lh, 1000.0), 1000.0);
        legend_at(&out, plot, legend, x, y);
    }
    Box drawn = room;
    if (plot.type == RW_CHART_PIE) {
        pie(&out, plot, room);
    } else {
        // The 20 units off the right and top leave space for labels that stick out past the last
        // tick.
        drawn = plotted(&out, plot, Box{room.left, room.bottom, room.right - 20, room.top - 20}, room);
    }
    /* inside the plot: over the drawing's room */
    if (has_legend && lg.placement == RW_LEGEND_AT && lg.inside)
        legend_at(&out, plot, legend, left_on(lg.x_side, drawn.left + 10, drawn.right - 10, lw),
                  top_on(lg.y_side, drawn.bottom + 10, drawn.top - 10, lh));
    // Runs last so that it reaches the shapes of titles, legend and plot alike.
    for (RW_CHART_SHAPE &s : out) {
        if (s.shade == FOREGROUND)
            s.shade = plot.foreground;
        if (s.kind == RW_CHART_SHAPE::TEXT)
            s.style = plot.font_style;
    }
    return out;
}
