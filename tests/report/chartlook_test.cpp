/* Chart settings drawn alike on every output: axis titles, scales, tick
   steps and styles, grids, a second y axis, pie segment styles, percent
   and value labels, fonts and colours; kept in the chart file. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rw_fixture.h"
#include "korv/report/rwchart.h"

namespace {

using Shapes = std::vector<RW_CHART_SHAPE>;

// Copies the matching shapes in the order they were drawn, so the tests can index the result, as
// with fills[1] for the second bar. The copy does not depend on the list passed in, which may be a
// temporary.
Shapes of_kind(const Shapes &shapes, RW_CHART_SHAPE::Kind kind)
{
    Shapes out;
    for (const auto &s : shapes)
        if (s.kind == kind)
            out.push_back(s);
    return out;
}

// Compares the whole text and takes the first match, or gives null. The pointer leads into the
// caller's list, so that list must be a named one and the pointer ends when it is assigned again.
const RW_CHART_SHAPE *text_shape(const Shapes &shapes, const std::string &t)
{
    for (const auto &s : shapes)
        if (s.kind == RW_CHART_SHAPE::TEXT && s.text == t)
            return &s;
    return nullptr;
}

std::vector<std::string> texts(const Shapes &shapes)
{
    std::vector<std::string> out;
    for (const auto &s : of_kind(shapes, RW_CHART_SHAPE::TEXT))
        out.push_back(s.text);
    return out;
}

bool has(const std::vector<std::string> &all, const std::string &t)
{
    return std::find(all.begin(), all.end(), t) != all.end();
}

// Each inner list becomes one series, with only its values filled in. Category labels and axis
// settings are left for the test to add.
RW_CHART_PLOT bars(std::vector<std::vector<double>> series)
{
    RW_CHART_PLOT p;
    p.type = RW_CHART_BAR;
    for (auto &y : series)
        p.series.push_back(RW_CHART_SERIES{"", {}, y});
    return p;
}

/* Short lines crossing x = at (ticks on an upright axis). */
std::vector<RW_CHART_SHAPE> ticks_across(const Shapes &shapes, double at)
{
    std::vector<RW_CHART_SHAPE> out;
    for (const auto &s : of_kind(shapes, RW_CHART_SHAPE::LINE))
        if (s.points.size() == 4 && s.points[1] == s.points[3] && std::fabs(s.points[2] - s.points[0]) <= 16 &&
            std::min(s.points[0], s.points[2]) <= at + 8.01 && std::max(s.points[0], s.points[2]) >= at - 8.01)
            out.push_back(s);
    return out;
}

// Gives the x of the frame's middle point, the corner where the two axes meet.
double axis_left(const Shapes &shapes)
{
    /* the frame of the two axes is the last three-point line */
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
        if (it->kind == RW_CHART_SHAPE::LINE && it->points.size() == 6)
            return it->points[2];
    // Every ordering comparison with NAN is false, so a position expected to be less than this one
    // fails when no frame was drawn.
    return NAN;
}

TEST(RwChartLook, AxisTitlesStandBesideTheirAxesTheYTitleTurned)
{
    RW_CHART_PLOT p = bars({{10, 20, 30}});
    p.labels = {"a", "b", "c"};
    p.axes[RW_AXIS_X].title = "Customer";
    p.axes[RW_AXIS_Y1].title = "Units";
    Shapes shapes = rw_chart_shapes(p);
    const RW_CHART_SHAPE *x = text_shape(shapes, "Customer"), *y = text_shape(shapes, "Units");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    const RW_CHART_SHAPE *a = text_shape(shapes, "a");
    ASSERT_NE(a, nullptr);
    // The y coordinate grows upwards here, so the smaller value is the lower text.
    EXPECT_LT(x->points[1], a->points[1]) << "under the categories";
    EXPECT_EQ(y->angle, 90);
    EXPECT_LT(y->points[0], axis_left(shapes) - 20) << "left of the numbers";
    /* level beside the axis, or at its end */
    p.axes[RW_AXIS_Y1].title_place = RW_AXIS_TITLE_LEVEL;
    // The new layout replaces the list that x, y and a point into, so from here each text is
    // looked up again.
    shapes = rw_chart_shapes(p);
    EXPECT_EQ(text_shape(shapes, "Units")->angle, 0);
    EXPECT_EQ(text_shape(shapes, "Units")->anchor, 2);
    p.axes[RW_AXIS_Y1].title_place = RW_AXIS_TITLE_END;
    shapes = rw_chart_shapes(p);
    EXPECT_GT(text_shape(shapes, "Units")->points[1], text_shape(shapes, "30")->points[1]) << "above the axis";
    // Both x and y lie in a range of 0 to 1000. Only the last layout, with the title at the axis
    // end, is checked.
    for (const auto &s : shapes)
        for (double v : s.points)
            EXPECT_TRUE(v >= 0 && v <= 1000) << s.text << " " << v;
}

TEST(RwChartLook, TickStepsStylesAndGrids)
{
    RW_CHART_PLOT p = bars({{3, 17}});
    // With steps of 5 the values 3 and 17 need a scale from 0 to 20, which has five numbers. The
    // tick and grid counts below rest on that five.
    p.axes[RW_AXIS_Y1].major = 5;
    std::vector<std::string> t = texts(rw_chart_shapes(p));
    for (const char *n : {"0", "5", "10", "15", "20"})
        EXPECT_TRUE(has(t, n)) << n;
    /* ticks outside, inside, both, none: their ends around the axis */
    struct Case {
        int ticks;
        bool left_of, right_of;
    } cases[] = {{RW_TICKS_OUT, true, false}, {RW_TICKS_IN, false, true}, {RW_TICKS_BOTH, true, true},
                 {RW_TICKS_NONE, false, false}};
    for (const Case &c : cases) {
        p.axes[RW_AXIS_Y1].ticks = c.ticks;
        Shapes shapes = rw_chart_shapes(p);
        double at = axis_left(shapes);
        auto ticks = ticks_across(shapes, at);
        if (c.ticks == RW_TICKS_NONE) {
            EXPECT_TRUE(ticks.empty());
            continue;
        }
        ASSERT_EQ(ticks.size(), 5u) << c.ticks;
        // A tick's two ends may come in either order, so they are sorted before being compared
        // with the axis.
        double lo = std::min(ticks[0].points[0], ticks[0].points[2]), hi = std::max(ticks[0].points[0], ticks[0].points[2]);
        // The slack of one unit keeps a tick that merely ends on the axis from counting as
        // crossing it. An outside tick must pass at - 1 but not at + 1.
        EXPECT_EQ(lo < at - 1, c.left_of) << c.ticks;
        EXPECT_EQ(hi > at + 1, c.right_of) << c.ticks;
    }
    /* minor ticks between the major ones, shorter */
    p.axes[RW_AXIS_Y1].ticks = RW_TICKS_OUT;
    // The minor setting is a step in the axis's own values: 1, 2, 3 and 4 fall between 0 and 5,
    // and four such gaps give the 16 extra ticks.
    p.axes[RW_AXIS_Y1].minor = 1;
    Shapes shapes = rw_chart_shapes(p);
    EXPECT_EQ(ticks_across(shapes, axis_left(shapes)).size(), 5u + 16u) << "four between each two";
    /* dotted grid lines across the plot at the major ticks */
    p.axes[RW_AXIS_Y1].minor = 0;
    p.axes[RW_AXIS_Y1].grid = RW_LINE_DOTTED;
    shapes = rw_chart_shapes(p);
    int grid = 0;
    // Each match adds one to the count. The length is taken without fabs, so a grid line has to
    // run from left to right, and more than 300 units rules out ticks.
    for (const auto &s : of_kind(shapes, RW_CHART_SHAPE::LINE))
        grid += s.dash == RW_LINE_DOTTED && s.points.size() == 4 && s.points[1] == s.points[3] &&
                s.points[2] - s.points[0] > 300;
    EXPECT_EQ(grid, 5);
}

TEST(RwChartLook, ALogarithmicScaleStepsByDecades)
{
    RW_CHART_PLOT p = bars({{1, 10, 100, 1000}});
    p.axes[RW_AXIS_Y1].log = true;
    Shapes shapes = rw_chart_shapes(p);
    std::vector<std::string> t = texts(shapes);
    for (const char *n : {"1", "10", "100", "1000"})
        EXPECT_TRUE(has(t, n)) << n;
    EXPECT_FALSE(has(t, "500"));
    auto fills = of_kind(shapes, RW_CHART_SHAPE::FILL);
    ASSERT_EQ(fills.size(), 4u);
    // Numbers 1 and 5 are the y of the first and third points, which are opposite corners of the
    // bar.
    auto height = [](const RW_CHART_SHAPE &s) { return std::fabs(s.points[5] - s.points[1]); };
    EXPECT_NEAR(height(fills[0]), 0, 1e-6) << "1 is the scale's bottom";
    // The logarithms of 10, 100 and 1000 are 1, 2 and 3, so above a bottom of 1 the bars stand
    // one, two and three equal steps high.
    EXPECT_NEAR(height(fills[2]), 2 * height(fills[1]), 1e-6) << "equal steps a decade";
    EXPECT_NEAR(height(fills[3]), 3 * height(fills[1]), 1e-6);
    /* zero and negative values stay at the bottom; a minimum is kept */
    RW_CHART_PLOT q = bars({{0, -5, 50}});
    q.axes[RW_AXIS_Y1].log = true;
    q.axes[RW_AXIS_Y1].has_min = true;
    q.axes[RW_AXIS_Y1].min = 5;
    // One decade up from the minimum of 5 is 50, so both ends of the scale carry a number.
    t = texts(rw_chart_shapes(q));
    EXPECT_TRUE(has(t, "5"));
    EXPECT_TRUE(has(t, "50"));
}

TEST(RwChartLook, ASecondAxisScalesItsOwnSeriesOnTheRight)
{
    RW_CHART_PLOT p = bars({{10, 20}, {1000, 3000}});
    // Without its own axis this series would share a scale reaching 3000, and the bars of 10 and
    // 20 would be almost flat.
    p.series[1].second_axis = true;
    p.series[1].style = RW_STYLE_LINE;
    p.axes[RW_AXIS_Y2].title = "Revenue";
    Shapes shapes = rw_chart_shapes(p);
    std::vector<std::string> t = texts(shapes);
    EXPECT_TRUE(has(t, "3000")) << "the second axis's numbers";
    EXPECT_TRUE(has(t, "20"));
    EXPECT_FALSE(has(t, "2500") && !has(t, "3000"));
    const RW_CHART_SHAPE *right = text_shape(shapes, "3000"), *left = text_shape(shapes, "20");
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_GT(right->points[0], 700);
    EXPECT_LT(left->points[0], 200);
    EXPECT_EQ(text_shape(shapes, "Revenue")->angle, 270);
    /* the line's top point at the top of its own scale */
    auto lines = of_kind(shapes, RW_CHART_SHAPE::LINE);
    // The frame and the ticks are lines too, so the series is picked out by its shade.
    auto line = std::find_if(lines.begin(), lines.end(),
                             [](const RW_CHART_SHAPE &s) { return s.shade == rw_chart_series_shade(1); });
    ASSERT_NE(line, lines.end());
    // Only the first series is drawn as bars, so the second fill is the bar for 20. Its third
    // point is at the top, to be compared with the y of the line's second point.
    auto bar = of_kind(shapes, RW_CHART_SHAPE::FILL)[1];
    EXPECT_NEAR(line->points[3], bar.points[5], 1e-6) << "3000 and 20 both reach their scale's top";
}

TEST(RwChartLook, PieSegmentsPulledOutHiddenOrJoinedAndTheirTexts)
{
    RW_CHART_PLOT p;
    p.type = RW_CHART_PIE;
    p.labels = {"a", "b", "c", "d"};
    p.series.push_back(RW_CHART_SERIES{"", {}, {1, 1, 1, 1}});
    p.segment_values = RW_PIE_TEXT_OUT;
    p.segment_percent = RW_PIE_TEXT_IN;
    Shapes shapes = rw_chart_shapes(p);
    std::vector<std::string> t = texts(shapes);
    EXPECT_TRUE(has(t, "a 1")) << "label and value outside";
    EXPECT_TRUE(has(t, "25%")) << "the percentage inside";
    // The styles go with the segments in order: a is pulled out, b is plain, c joins b and d is
    // hidden. A joined segment still has a fill of its own, hence three fills.
    p.segment_styles = {RW_SEGMENT_EXPLODE, RW_SEGMENT_NORMAL, RW_SEGMENT_WITH_PREVIOUS, RW_SEGMENT_HIDDEN};
    p.segment_values = p.segment_percent = RW_PIE_TEXT_NONE;
    shapes = rw_chart_shapes(p);
    auto fills = of_kind(shapes, RW_CHART_SHAPE::FILL);
    ASSERT_EQ(fills.size(), 3u) << "the hidden segment is not drawn";
    // A segment's outline begins at the middle of the pie, so its first point shows whether it was
    // moved.
    auto centre = [](const RW_CHART_SHAPE &s) { return std::make_pair(s.points[0], s.points[1]); };
    EXPECT_NE(centre(fills[0]), centre(fills[1])) << "the first pulled out of the middle";
    EXPECT_EQ(centre(fills[1]), centre(fills[2]));
    EXPECT_EQ(fills[2].shade, fills[1].shade) << "with the segment before it";
    EXPECT_FALSE(has(texts(shapes), "d"));
    /* the direction: the second segment before or after the first */
    RW_CHART_PLOT q;
    q.type = RW_CHART_PIE;
    q.series.push_back(RW_CHART_SERIES{"", {}, {1, 3}});
    auto first_point = [](const RW_CHART_PLOT &plot) { return of_kind(rw_chart_shapes(plot), RW_CHART_SHAPE::FILL)[0].points[5]; };
    double clockwise = first_point(q);
    q.counter_clockwise = true;
    // The limit lies halfway between the clockwise height and 500, the middle of the drawing
    // range: a clockwise height of 300 would give 400.
    EXPECT_GT(first_point(q), (clockwise + 500) / 2 - 1e-6) << "counter-clockwise goes up from the start";
    /* labels in a legend */
    p.segment_labels = RW_PIE_TEXT_LEGEND;
    // Clearing the styles brings back the hidden d, so all four labels are expected in the legend.
    p.segment_styles.clear();
    t = texts(rw_chart_shapes(p));
    for (const char *l : {"a", "b", "c", "d"})
        EXPECT_TRUE(has(t, l)) << l;
}

TEST(RwChartLook, SizesFontsAndColoursReachEveryOutput)
{
    RW_CHART_PLOT p = bars({{10}});
    p.title = "Sales";
    p.title_size = 80;
    p.text_size = 30;
    p.font = "Times New Roman";
    p.font_style = RW_FONT_BOLD | RW_FONT_ITALIC;
    p.palette = RW_PALETTE_COLOUR;
    p.series[0].colour = 4;
    Shapes shapes = rw_chart_shapes(p);
    EXPECT_EQ(text_shape(shapes, "Sales")->size, 80);
    EXPECT_EQ(text_shape(shapes, "10")->size, 30);
    EXPECT_EQ(text_shape(shapes, "10")->style, RW_FONT_BOLD | RW_FONT_ITALIC);
    EXPECT_EQ(of_kind(shapes, RW_CHART_SHAPE::FILL)[0].shade, 4);
    int r = 0, g = 0, b = 0;
    rw_chart_rgb(p, 4, &r, &g, &b);
    EXPECT_EQ(r, 168);
    EXPECT_EQ(g + b, 0);
    // mkstemp writes the chosen name over the X letters, so this has to be a writable array. The
    // same file later holds the chart settings.
    char name[] = "/tmp/rwchartlook_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    FILE *f = fdopen(fd, "wb");
    ASSERT_EQ(rw_chart_eps_write(p, f), 0);
    // Closing writes out what is still buffered, and must come before the file is read back. It
    // also closes fd.
    std::fclose(f);
    std::ifstream in(name);
    std::stringstream eps;
    eps << in.rdbuf();
    EXPECT_NE(eps.str().find("/Times-BoldItalic findfont"), std::string::npos);
    // 168 / 255 is 0.6588, and the expected text has it cut to three places, not rounded to 0.659.
    EXPECT_NE(eps.str().find("0.658 0.000 0.000 setrgbcolor"), std::string::npos) << "the red bar";
    /* the grey table in print */
    p.palette = RW_PALETTE_GREY;
    // The series colour stays 4; only the palette changed, so the same number now gives a grey
    // level.
    rw_chart_rgb(p, 4, &r, &g, &b);
    EXPECT_EQ(r, rw_chart_grey(4));
    EXPECT_EQ(r, b);
    /* kept in the chart file with the axes' and the pie's settings */
    p.axes[RW_AXIS_Y2].title = "right";
    p.axes[RW_AXIS_Y1].log = true;
    p.axes[RW_AXIS_Y1].major = 2.5;
    p.axes[RW_AXIS_Y1].ticks = RW_TICKS_BOTH;
    p.axes[RW_AXIS_Y1].grid = RW_LINE_DASHED;
    p.axes[RW_AXIS_Y1].labels = {"low", "high"};
    p.series[0].second_axis = true;
    // The plot is still a bar chart, yet its pie settings must come back from the file as well.
    p.segment_styles = {RW_SEGMENT_HIDDEN};
    p.counter_clockwise = true;
    p.segment_percent = RW_PIE_TEXT_OUT;
    ASSERT_EQ(rw_chart_plot_write(p, name), 0);
    RW_CHART_PLOT q;
    ASSERT_EQ(rw_chart_plot_read(name, &q), 0);
    EXPECT_EQ(q.axes[RW_AXIS_Y2].title, "right");
    EXPECT_TRUE(q.axes[RW_AXIS_Y1].log);
    // 2.5 is exact in binary, so plain equality is enough.
    EXPECT_EQ(q.axes[RW_AXIS_Y1].major, 2.5);
    EXPECT_EQ(q.axes[RW_AXIS_Y1].ticks, RW_TICKS_BOTH);
    EXPECT_EQ(q.axes[RW_AXIS_Y1].grid, RW_LINE_DASHED);
    EXPECT_EQ(q.axes[RW_AXIS_Y1].labels, (std::vector<std::string>{"low", "high"}));
    EXPECT_TRUE(q.series[0].second_axis);
    EXPECT_EQ(q.series[0].colour, 4);
    EXPECT_EQ(q.segment_styles, std::vector<int>{RW_SEGMENT_HIDDEN});
    EXPECT_TRUE(q.counter_clockwise);
    EXPECT_EQ(q.segment_percent, RW_PIE_TEXT_OUT);
    EXPECT_EQ(q.font, "Times New Roman");
    EXPECT_EQ(q.font_style, RW_FONT_BOLD | RW_FONT_ITALIC);
    EXPECT_EQ(q.title_size, 80);
    std::remove(name);
}

} // namespace
