/* Charts in reports: the chart file kept for an item, the plot drawn as
   shapes, GIF pictures read back by the picture reader, and a chart's
   plot made from its settings and the fields that feed it. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv/report/chart.h"
#include "korv/report/chartlib.h"
#include "korv/display/winops.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/model/screenstack.h"
#include "korv/props/chartdesc.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "korv/model/datacells.h"
#include "model_cells.h"
#include "korv/qpl/qplinstall.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/regions.h"
#include "korv/model/screen.h"
#include "rw_fixture.h"
#include "korv/report/rwchart.h"
#include "rwpicture.h"
#include "rwscreen.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"

namespace {

// Gives each test one scratch file. A test has the code under test write the file, then reads it
// back with the matching reader or with slurp and compares. Only the path is shared state, and the
// tests that draw shapes in memory never touch it.
class RwCharts : public RwTest {
  protected:
    // The scratch file goes before the base class cleans up. A test that wrote no file needs no
    // special case: std::remove then just fails, and its result is not looked at.
    void TearDown() override
    {
        std::remove(file.c_str());
        RwTest::TearDown();
    }
    // Reads the file as raw bytes, so that offsets and line ends are compared as written. A file
    // that cannot be opened gives an empty string. Some assertions also print this text when a
    // read fails, to show what the writer produced.
    std::string slurp() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The initializer runs while the fixture is being built for a test, so current_test_info() is
    // already set. The test's name in the path keeps two tests of different names from writing
    // over each other's file.
    std::string file = "/tmp/rwchart_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

/* A text the chart's settings own (they free it with free). */
char *owned(const char *text)
{
    // One byte more than strlen, so that the copy takes the closing zero too: "20" needs 3 bytes.
    // The memory must come from malloc because the owner releases it with free; new or a string's
    // buffer would not do.
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

// Builds a bar chart with one series for each inner list, without legends or x values. {{10, 20},
// {5}} gives two series of different lengths, which is allowed. All other settings keep the plot's
// defaults, so a test changes only what it is about.
RW_CHART_PLOT bars_of(std::vector<std::vector<double>> series)
{
    RW_CHART_PLOT p;
    p.type = RW_CHART_BAR;
    for (auto &y : series)
        p.series.push_back(RW_CHART_SERIES{"", {}, y});
    return p;
}

// Picks the shapes of one kind and keeps their drawing order, which tests rely on when they say
// fills[0] or back(). It returns copies, so callers may pass the temporary list straight from
// rw_chart_shapes.
std::vector<RW_CHART_SHAPE> of_kind(const std::vector<RW_CHART_SHAPE> &shapes, RW_CHART_SHAPE::Kind kind)
{
    std::vector<RW_CHART_SHAPE> out;
    for (const auto &s : shapes)
        if (s.kind == kind)
            out.push_back(s);
    return out;
}

/* Height of a filled rectangle. */
double height_of(const RW_CHART_SHAPE &s) { return std::fabs(s.points[5] - s.points[1]); }

// A round trip: one plot is written, read into a fresh one and compared. The values are chosen to
// be awkward for a file of text lines: a line break in the title, an empty label, a label with a
// bar character, a missing number, and series of different lengths.
TEST_F(RwCharts, ChartFileKeepsThePlot)
{
    RW_CHART_PLOT p;
    p.type = RW_CHART_XY;
    p.orientation = 17;
    // The file holds one setting a line, so a line break inside a text would start a bogus line.
    // The writer turns it into a space, and the title read back is "Sales (net) per month".
    p.title = "Sales (net)\nper month";
    p.axes[RW_AXIS_Y1].has_max = true;
    // 250.5 has an exact binary value, as has 0.25 below, so the test can ask for equality instead
    // of nearness after the trip through decimal text.
    p.axes[RW_AXIS_Y1].max = 250.5;
    p.labels = {"Jan", "", "M|r"};
    p.series.push_back(RW_CHART_SERIES{"North", {1, 2, 3}, {0.25, NAN, -7}});
    p.series.push_back(RW_CHART_SERIES{"", {1, 2}, {1e6, 3}});
    ASSERT_EQ(rw_chart_plot_write(p, file.c_str()), 0);
    RW_CHART_PLOT q;
    ASSERT_EQ(rw_chart_plot_read(file.c_str(), &q), 0) << slurp();
    EXPECT_EQ(q.type, RW_CHART_XY);
    EXPECT_EQ(q.orientation, 17);
    EXPECT_EQ(q.title, "Sales (net) per month") << "a text stays on its line";
    EXPECT_TRUE(q.axes[RW_AXIS_Y1].has_max);
    EXPECT_FALSE(q.axes[RW_AXIS_Y1].has_min);
    EXPECT_EQ(q.axes[RW_AXIS_Y1].max, 250.5);
    EXPECT_EQ(q.labels, p.labels);
    ASSERT_EQ(q.series.size(), 2u);
    EXPECT_EQ(q.series[0].legend, "North");
    EXPECT_EQ(q.series[0].x, p.series[0].x);
    // This series is checked value by value because it holds a NaN. NaN differs from itself, so
    // comparing the whole vectors would fail even after a perfect round trip. The second series
    // has none and is compared whole.
    ASSERT_EQ(q.series[0].y.size(), 3u);
    EXPECT_EQ(q.series[0].y[0], 0.25);
    EXPECT_TRUE(std::isnan(q.series[0].y[1]));
    EXPECT_EQ(q.series[1].y, p.series[1].y);
}

// Each text breaks one rule, and all but the first two begin with the valid head line, so that a
// refusal comes from the fault named beside it and not from the header. The parser must answer -1
// for every one.
TEST_F(RwCharts, ChartFilesThatAreRefused)
{
    const std::string head = "korv-chart 1\n";
    std::string thirteen = head;
    for (int i = 0; i < 13; ++i)
        thirteen += "series s\n";
    std::string many = head + "series s\n";
    // The loop runs to the limit and includes it, which writes RW_CHART_MAX_VALUES + 1 values,
    // just one too many. The long title below oversteps its own limit by one character in the same
    // way.
    for (int i = 0; i <= RW_CHART_MAX_VALUES; ++i)
        many += "y 1\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty"},
        {"korv-chart 2\n", "another version"},
        {head + "type 9\n", "unknown type"},
        {head + "y 3\n", "a value before any series"},
        {head + "series s\ny 3x\n", "not a number"},
        {head + "series s\ny inf\n", "not a finite number"},
        {head + "pie 0 10\n", "no diameter"},
        {head + "colour red\n", "unknown key"},
        {head + "title " + std::string(RW_CHART_MAX_TEXT + 1, 'a') + "\n", "a text too long"},
        {thirteen, "more series than a chart has"},
        {many, "more values than a series has"},
        {head + "bars 5\n", "an unknown bar type"},
        {head + "3d 51 20\n", "deeper than a chart is drawn"},
        {head + "legend 2 0 0 0 0 0 0 0\n", "a legend setting missing"},
        {head + "legend 2 0 0 0 0 101 0 0 0\n", "a legend position past the chart"},
        {head + "style 0 1 1 0 0\n", "a style before any series"},
        {head + "series s\nstyle 0 1 11 0 0\n", "a line too wide"},
        {head + "series s\nstyle 0 1 1 14 0\n", "an unknown marker"},
        {head + "series s\nstyle 0 1 1 0 0 0\n", "a style with a word too many"},
    };
    for (const auto &[data, why] : cases) {
        RW_CHART_PLOT p;
        EXPECT_EQ(rw_chart_plot_parse(data.data(), data.size(), &p), -1) << why;
    }
    RW_CHART_PLOT p;
    // Nothing in this test writes the scratch file, so its path stands for a file that does not
    // exist. Reading it must fail with -1 like a malformed one.
    EXPECT_EQ(rw_chart_plot_read(file.c_str(), &p), -1) << "no file";
}

// Checks bars by their ratios to each other, so the test need not know the scale the drawing
// picks. The fills come category by category: fills[0] is 10, fills[1] is 5, fills[2] is 20 and
// fills[3] is 40. The NaN makes no shape.
TEST_F(RwCharts, BarsStandInProportionAndMissingValuesLeaveAGap)
{
    RW_CHART_PLOT p = bars_of({{10, 20, NAN, 40}, {5}});
    auto fills = of_kind(rw_chart_shapes(p), RW_CHART_SHAPE::FILL);
    /* category by category: 10 and 5, then 20, then (a gap) 40 */
    ASSERT_EQ(fills.size(), 4u) << "three bars of the first series, one of the second";
    // The bars stand on zero, so heights follow values: 5 is half of 10, 20 is twice it and 40
    // four times it. The tolerance only absorbs rounding.
    EXPECT_NEAR(height_of(fills[1]), height_of(fills[0]) / 2, 1e-6);
    EXPECT_NEAR(height_of(fills[2]), 2 * height_of(fills[0]), 1e-6);
    EXPECT_NEAR(height_of(fills[3]), 4 * height_of(fills[0]), 1e-6);
    EXPECT_EQ(fills[0].shade, rw_chart_series_shade(0));
    EXPECT_EQ(fills[1].shade, rw_chart_series_shade(1)) << "second series, first category";
    EXPECT_EQ(fills[2].shade, rw_chart_series_shade(0));
    EXPECT_LT(fills[1].points[0], fills[2].points[0]) << "categories run left to right";
    // The distance between first-series bars of neighbouring categories. The bar for 40 belongs to
    // the fourth category and the one before it to the second, so they must stand two steps apart;
    // one step would mean that the missing value had been squeezed out.
    double step = fills[2].points[0] - fills[0].points[0];
    EXPECT_NEAR(fills[3].points[0] - fills[2].points[0], 2 * step, 1e-6) << "the missing value keeps its place";
    for (const auto &f : fills)
        for (size_t i = 0; i < f.points.size(); ++i)
            EXPECT_TRUE(f.points[i] >= 0 && f.points[i] <= 1000) << f.points[i];
    /* the value scale's labels; no locale decides their decimal sign */
    std::vector<std::string> texts;
    for (const auto &t : of_kind(rw_chart_shapes(p), RW_CHART_SHAPE::TEXT))
        texts.push_back(t.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "40"), texts.end());
    RW_CHART_PLOT small = bars_of({{0.25, 0.5}});
    bool quarter = false;
    // Either label is accepted, since the test does not fix where the scale puts its marks. Both
    // have a point as decimal sign, so a scale written with a decimal comma would match neither.
    for (const auto &t : of_kind(rw_chart_shapes(small), RW_CHART_SHAPE::TEXT))
        quarter = quarter || t.text == "0.25" || t.text == "0.2";
    EXPECT_TRUE(quarter);
    /* horizontal bars grow to the right */
    RW_CHART_PLOT across = bars_of({{10, 30}});
    // Lying bars carry their value in the x direction, so the test measures from the first corner
    // to the second along x: the bar for 30 must be three times as long as the one for 10.
    across.orientation = RW_CHART_HORIZONTAL;
    auto bars = of_kind(rw_chart_shapes(across), RW_CHART_SHAPE::FILL);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(std::fabs(bars[1].points[2] - bars[1].points[0]), 3 * std::fabs(bars[0].points[2] - bars[0].points[0]),
                1e-6);
}

TEST_F(RwCharts, SeriesAndSegmentShades)
{
    // The list has 13 entries for a sequence of 12. The last repeats the first, 4, which pins that
    // the thirteenth series starts the shades over.
    const int series[] = {4, 11, 14, 13, 1, 3, 12, 2, 9, 5, 10, 7, 4};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(rw_chart_series_shade(i), series[i]) << i;
    /* pie segments count the table from 1; 14 segments take the 13th and
       14th from the sequence's 7th and 8th entries (10 and 2) */
    struct Case {
        int segment, count, entry;
    } cases[] = {{0, 3, 0}, {1, 3, 14}, {11, 12, 15}, {12, 14, 9}, {13, 14, 1}, {12, 20, 0}, {13, 20, 14}};
    // With 20 segments the 13th and 14th start the table over and get 0 and 14, as the first two
    // segments do. With exactly 14 they get 9 and 1 instead, the numbers 10 and 2 counted from 0.
    // The rows for 14 and 20 guard the difference.
    for (const Case &c : cases)
        EXPECT_EQ(rw_chart_segment_shade(c.segment, c.count), c.entry) << c.segment << " of " << c.count;
    EXPECT_EQ(rw_chart_grey(0), 0);
    EXPECT_EQ(rw_chart_grey(14), 127);
    EXPECT_EQ(rw_chart_grey(15), 255);
}

// The values 1, 0 and 3 add up to 4, so the segments take 90, 0 and 270 degrees. At three degrees
// a step that is 30 and 90 steps. The first outline has 2 + 30 points, enough for the centre and
// 31 points on the edge, and each point is two numbers.
TEST_F(RwCharts, PieSegmentsTakeTheirShareOfTheCircle)
{
    RW_CHART_PLOT p;
    p.type = RW_CHART_PIE;
    p.labels = {"a", "b", "c"};
    p.series.push_back(RW_CHART_SERIES{"", {}, {1, 0, 3}});
    auto shapes = rw_chart_shapes(p);
    auto fills = of_kind(shapes, RW_CHART_SHAPE::FILL);
    ASSERT_EQ(fills.size(), 2u) << "a zero value is no segment";
    /* the polygon's edge points: three degrees apart at most */
    EXPECT_EQ(fills[0].points.size(), 2u * (2 + 30));
    EXPECT_EQ(fills[1].points.size(), 2u * (2 + 90));
    auto texts = of_kind(shapes, RW_CHART_SHAPE::TEXT);
    // The empty segment loses its label as well as its area. So the second text is "c" and not
    // "b", and the labels still match the segments they were given for.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "a");
    EXPECT_EQ(texts[1].text, "c");
}

// Encodes a picture of 157 by 131 pixels, reads it back and compares every pixel's colour. The odd
// sizes and the mixed content exercise the compression at lengths that fall on no round boundary.
TEST_F(RwCharts, GifPictureReadsBackPixelForPixel)
{
    /* noise fills the code table several times over */
    const int w = 157, h = 131;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h);
    // A fixed seed and a plain linear generator make the same noise on every run, so a failure can
    // be repeated.
    unsigned seed = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Of every 97 pixels the first 40 are noise from 0 to 15 and the other 57 come in runs of
        // seven equal pixels valued 0 to 2. Noise makes many new codes and runs make long matches.
        // No value reaches 16, so each has a palette entry.
        pixels[i] = static_cast<unsigned char>(i % 97 < 40 ? (seed >> 16) % 16 : (i / 7) % 3);
    }
    unsigned char palette[16][3];
    // All sixteen colours differ, and red, green and blue are computed differently. A wrong index
    // or swapped channels therefore shows up as a wrong colour. The greatest red is 15 * 16 = 240,
    // which still fits a byte.
    for (int i = 0; i < 16; ++i) {
        palette[i][0] = static_cast<unsigned char>(i * 16);
        palette[i][1] = static_cast<unsigned char>(255 - i * 16);
        palette[i][2] = static_cast<unsigned char>(i);
    }
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(rw_gif_encode(f, pixels.data(), w, h, palette, -1), 0);
    // The encoder leaves the file open for its caller. It must be closed before the reader opens
    // the path, or the last bytes could still be in the stream's buffer.
    std::fclose(f);
    // Reading takes two steps: the GIF becomes the text lines of an XPM picture, and those are
    // decoded to three bytes a pixel. The lines are released as soon as they are decoded; the
    // pixels are a separate block that the test frees itself.
    char **lines = sm_rw_gif_read(file.c_str());
    ASSERT_NE(lines, nullptr);
    RW_PICTURE picture{};
    ASSERT_EQ(sm_rw_xpm_decode(lines, &picture), 0);
    sm_rw_xpm_free(lines);
    ASSERT_EQ(picture.width, w);
    ASSERT_EQ(picture.height, h);
    // Mismatches are counted and checked once, so a broken encoder gives one failure and not one
    // for each of 20567 pixels.
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const unsigned char *rgb = picture.pixels + i * 3;
        const unsigned char *want = palette[pixels[i]];
        wrong += rgb[0] != want[0] || rgb[1] != want[1] || rgb[2] != want[2];
    }
    std::free(picture.pixels);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(rw_gif_encode(nullptr, pixels.data(), w, h, palette, -1), -1);
    // Here the stream is valid and only the width of 0 is wrong; in the call before it only the
    // stream is wrong. Each call must answer -1 for its own fault.
    EXPECT_EQ(rw_gif_encode(stdout, pixels.data(), 0, h, palette, -1), -1);
}

TEST_F(RwCharts, GifOfAChartIsOfTheAskedSizeAndShowsItsBars)
{
    RW_CHART_PLOT p = bars_of({{50, 100}});
    ASSERT_EQ(rw_chart_gif_write(p, file.c_str(), 120, 90, 0), 0);
    char **lines = sm_rw_gif_read(file.c_str());
    ASSERT_NE(lines, nullptr);
    RW_PICTURE picture{};
    ASSERT_EQ(sm_rw_xpm_decode(lines, &picture), 0);
    sm_rw_xpm_free(lines);
    EXPECT_EQ(picture.width, 120);
    EXPECT_EQ(picture.height, 90);
    /* the first series' grey fills the middle of the taller bar */
    int grey = rw_chart_grey(rw_chart_series_shade(0));
    int found = 0;
    // Only the red byte is compared, which is enough for a grey. Asking for more than 100 matching
    // pixels tells a filled bar from stray pixels of the same grey.
    for (int i = 0; i < picture.width * picture.height; ++i)
        found += picture.pixels[i * 3] == grey;
    std::free(picture.pixels);
    EXPECT_GT(found, 100);
    EXPECT_EQ(rw_chart_gif_write(p, file.c_str(), 0, 90, 0), -1);
    // Too large a size is refused just as a size of 0 is: 5000 pixels is past what a chart picture
    // may be.
    EXPECT_EQ(rw_chart_gif_write(p, file.c_str(), 5000, 90, 0), -1);
}

TEST_F(RwCharts, EpsDrawingKeepsToItsExtentsAndHidesItsTexts)
{
    RW_CHART_PLOT p = bars_of({{3, 4}});
    // The title is chosen to do harm if it were copied as it stands: it contains the PostScript
    // operator that ends a page, and parentheses and a backslash, which have a meaning inside
    // PostScript strings.
    p.title = "showpage (a\\b)";
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(rw_chart_eps_write(p, f), 0);
    std::fclose(f);
    std::string eps = slurp();
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with these two lines.
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 150 862 2400 2438\n", 0), 0u);
    /* the only "showpage" is the drawing's end */
    EXPECT_EQ(eps.find("showpage"), eps.find("showpage\n%%EOF"));
    // The digits are the ASCII codes of "showpage (a". The closing bracket of the string is left
    // out of the search, as the title goes on after these characters.
    EXPECT_NE(eps.find("<73686f7770616765202861"), std::string::npos) << "the title as hexadecimal";
    // The walk starts after the header comments, so the numbers of the bounding box are not taken
    // for coordinates.
    std::istringstream words(eps.substr(eps.find("%%EndComments")));
    std::string word, x, y;
    int points = 0;
    // PostScript puts operands before the operator, so the last two words are kept at hand. For
    // "200 900 moveto", x holds 200 and y holds 900 when the operator is reached. Each point must
    // lie within the four numbers of the bounding box.
    while (words >> word) {
        if (word == "moveto" || word == "lineto") {
            double u = std::atof(x.c_str()), v = std::atof(y.c_str());
            EXPECT_TRUE(u >= 150 && u <= 2400 && v >= 862 && v <= 2438) << u << " " << v;
            ++points;
        }
        x = y;
        y = word;
    }
    // Guards the loop itself: if no drawing operator were recognised, the checks inside would
    // never run and the test would pass without testing anything.
    EXPECT_GT(points, 10);
}

// A round trip like the one for the data, now for bar type, depth, legend and series style. The
// legend's x and y and its two anchors get different values, so settings read back in the wrong
// order would be noticed.
TEST_F(RwCharts, ChartFileKeepsTheLook)
{
    RW_CHART_PLOT p = bars_of({{1, 2}, {3, 4}});
    p.bars = RW_BARS_PERCENT;
    p.three_d = true;
    p.depth = 25;
    p.elevation = 40;
    p.legend.placement = RW_LEGEND_POSITION;
    p.legend.x = 30;
    p.legend.y = 70;
    p.legend.x_anchor = RW_SIDE_CENTRE;
    p.legend.y_anchor = RW_SIDE_END;
    p.legend.frame = true;
    p.legend.title = "Regions";
    p.series[1].style = RW_STYLE_TREND;
    p.series[1].line = RW_LINE_DASH_DOT;
    p.series[1].width = 3;
    p.series[1].marker = RW_MARK_FILLED_TRIANGLE;
    p.series[1].values = RW_VALUES_OUT;
    ASSERT_EQ(rw_chart_plot_write(p, file.c_str()), 0);
    RW_CHART_PLOT q;
    ASSERT_EQ(rw_chart_plot_read(file.c_str(), &q), 0) << slurp();
    EXPECT_EQ(q.bars, RW_BARS_PERCENT);
    EXPECT_TRUE(q.three_d);
    EXPECT_EQ(q.depth, 25);
    EXPECT_EQ(q.elevation, 40);
    EXPECT_EQ(q.legend.placement, RW_LEGEND_POSITION);
    EXPECT_EQ(q.legend.x, 30);
    EXPECT_EQ(q.legend.y, 70);
    EXPECT_EQ(q.legend.x_anchor, RW_SIDE_CENTRE);
    EXPECT_EQ(q.legend.y_anchor, RW_SIDE_END);
    EXPECT_TRUE(q.legend.frame);
    EXPECT_EQ(q.legend.title, "Regions");
    ASSERT_EQ(q.series.size(), 2u);
    // The first series was given no style, so it must come back as plain bars with a solid line.
    // Were the second series' style applied to the wrong series, this would fail.
    EXPECT_EQ(q.series[0].style, RW_STYLE_BAR);
    EXPECT_EQ(q.series[0].line, RW_LINE_SOLID);
    EXPECT_EQ(q.series[1].style, RW_STYLE_TREND);
    EXPECT_EQ(q.series[1].line, RW_LINE_DASH_DOT);
    EXPECT_EQ(q.series[1].width, 3);
    EXPECT_EQ(q.series[1].marker, RW_MARK_FILLED_TRIANGLE);
    EXPECT_EQ(q.series[1].values, RW_VALUES_OUT);
}

/* x extent and y extent of a filled rectangle. */
struct Extent {
    double left, right, bottom, top;
};
// Starts with the extremes turned around, so the first point sets all four sides whatever its
// value. Points are stored as x, y, x, y. A shape without points keeps left at plus infinity and
// right at minus infinity.
Extent extent_of(const RW_CHART_SHAPE &s)
{
    Extent e{INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (size_t i = 0; i + 1 < s.points.size(); i += 2) {
        e.left = std::min(e.left, s.points[i]);
        e.right = std::max(e.right, s.points[i]);
        e.bottom = std::min(e.bottom, s.points[i + 1]);
        e.top = std::max(e.top, s.points[i + 1]);
    }
    return e;
}

bool on_the_chart(const std::vector<RW_CHART_SHAPE> &shapes)
{
    // The condition is written as a negated range test so that a NaN is rejected too: it fails
    // every comparison, and testing for v < 0 or v > 1000 would let it through.
    for (const auto &s : shapes)
        for (double v : s.points)
            if (!(v >= 0 && v <= 1000))
                return false;
    return true;
}

TEST_F(RwCharts, BarTypesStandAsTheirKindSays)
{
    /* two series over two categories: bars in the order series 0, 1 of
       category 0, then of category 1 */
    struct Case {
        // Each case brings its own rule as a plain function pointer, which a lambda can be turned
        // into as long as it captures nothing. The four extents are, in order, the bars for 10,
        // 30, 20 and 60.
        int bars;
        const char *why;
        bool (*holds)(const std::vector<Extent> &);
    } cases[] = {
        {RW_BARS_SIDE, "side by side, from the same base",
         [](const std::vector<Extent> &e) {
             // Side by side, the second bar begins where the first ends or further right. Both
             // stand on the same base, and 30 is three times as high as 10.
             return e[0].right <= e[1].left + 1e-6 && std::fabs(e[0].bottom - e[1].bottom) < 1e-6 &&
                    std::fabs((e[1].top - e[1].bottom) - 3 * (e[0].top - e[0].bottom)) < 1e-6;
         }},
        {RW_BARS_STACKED, "the second series on top of the first",
         [](const std::vector<Extent> &e) {
             // Stacked, the second bar's base is the first one's top and both share a left edge.
             // Its own height still shows its value, so it stays three times the first.
             return std::fabs(e[1].bottom - e[0].top) < 1e-6 && std::fabs(e[1].left - e[0].left) < 1e-6 &&
                    std::fabs((e[1].top - e[1].bottom) - 3 * (e[0].top - e[0].bottom)) < 1e-6;
         }},
        {RW_BARS_PERCENT, "stacked to the same height in every category",
         [](const std::vector<Extent> &e) {
             // The categories add up to 40 and 80, yet both stacks must end at the same height. In
             // each the parts are 25 and 75 percent (10 and 30 of 40, 20 and 60 of 80), so the
             // ratio of 3 holds here too.
             return std::fabs(e[1].bottom - e[0].top) < 1e-6 && std::fabs(e[1].top - e[3].top) < 1e-6 &&
                    std::fabs((e[1].top - e[1].bottom) - 3 * (e[0].top - e[0].bottom)) < 1e-6;
         }},
        {RW_BARS_STEP, "touching across the categories",
         [](const std::vector<Extent> &e) {
             // Compares the last bar of the first category with the first bar of the second: in
             // this type there is no gap between categories, nor between the bars within one.
             return std::fabs(e[1].right - e[2].left) < 1e-6 && std::fabs(e[0].right - e[1].left) < 1e-6;
         }},
        {RW_BARS_OVERLAP, "the second bar over half of the first, of its width",
         [](const std::vector<Extent> &e) {
             // The second bar starts half a bar's width to the right of the first and keeps the
             // full width, so it covers the right half of the first and sticks out by the same
             // amount.
             double w = e[0].right - e[0].left;
             return std::fabs(e[1].left - (e[0].left + w / 2)) < 1e-6 && std::fabs((e[1].right - e[1].left) - w) < 1e-6;
         }},
    };
    for (const Case &c : cases) {
        RW_CHART_PLOT p = bars_of({{10, 20}, {30, 60}});
        p.bars = c.bars;
        auto shapes = rw_chart_shapes(p);
        auto fills = of_kind(shapes, RW_CHART_SHAPE::FILL);
        ASSERT_EQ(fills.size(), 4u) << c.why;
        std::vector<Extent> e;
        for (const auto &f : fills)
            e.push_back(extent_of(f));
        EXPECT_TRUE(c.holds(e)) << c.why;
        EXPECT_TRUE(on_the_chart(shapes)) << c.why;
    }
    /* the percent scale ends at 100 */
    RW_CHART_PLOT p = bars_of({{10, 20}, {30, 60}});
    p.bars = RW_BARS_PERCENT;
    bool hundred = false;
    for (const auto &t : of_kind(rw_chart_shapes(p), RW_CHART_SHAPE::TEXT))
        hundred = hundred || t.text == "100";
    EXPECT_TRUE(hundred);
}

TEST_F(RwCharts, ThreeDimensionalBarsAndPies)
{
    RW_CHART_PLOT flat = bars_of({{10, 20}});
    RW_CHART_PLOT deep = flat;
    deep.three_d = true;
    deep.depth = 20;
    auto shapes = rw_chart_shapes(deep);
    auto fills = of_kind(shapes, RW_CHART_SHAPE::FILL);
    ASSERT_EQ(fills.size(), 6u) << "a side, a top and a front per bar";
    // Each bar gives three fills in the order side, top, front, so the first three belong to the
    // bar for 10 and the front is the last of them. Code that looks for a bar's face in a deep
    // chart must take every third fill.
    Extent side = extent_of(fills[0]), top = extent_of(fills[1]), front = extent_of(fills[2]);
    EXPECT_NEAR(side.left, front.right, 1e-6) << "the side stands at the front's right";
    EXPECT_NEAR(top.bottom, front.top, 1e-6) << "the top lies on the front";
    EXPECT_GT(side.right, front.right);
    EXPECT_GT(top.top, front.top);
    EXPECT_NE(fills[0].shade, fills[2].shade);
    EXPECT_TRUE(on_the_chart(shapes));

    RW_CHART_PLOT pie;
    pie.type = RW_CHART_PIE;
    pie.series.push_back(RW_CHART_SERIES{"", {}, {1, 3}});
    auto flat_pie = of_kind(rw_chart_shapes(pie), RW_CHART_SHAPE::FILL);
    pie.three_d = true;
    auto deep_shapes = rw_chart_shapes(pie);
    auto deep_pie = of_kind(deep_shapes, RW_CHART_SHAPE::FILL);
    ASSERT_EQ(deep_pie.size(), 2 * flat_pie.size()) << "a rim under every segment";
    // The rims of all segments come before the faces. With two segments the first two fills are
    // rims, and index 2 is the face that belongs to the rim at index 0.
    Extent rim = extent_of(deep_pie[0]), face = extent_of(deep_pie[2]);
    EXPECT_LT(rim.bottom, face.bottom) << "the rim shows below the face";
    EXPECT_LT(face.top - face.bottom, face.right - face.left) << "the face is seen from above: flatter than wide";
    EXPECT_TRUE(on_the_chart(deep_shapes));
}

TEST_F(RwCharts, SeriesDrawnInTheirStyles)
{
    /* the second series of a bar chart, values 10 20 30 */
    struct Case {
        int style, line;
        size_t lines, fills;
        const char *why;
    } cases[] = {
        {RW_STYLE_LINE, RW_LINE_SOLID, 1, 0, "a line through the three values"},
        {RW_STYLE_LINE, RW_LINE_NONE, 0, 0, "no line"},
        {RW_STYLE_CURVE, RW_LINE_DASHED, 1, 0, "a curve"},
        {RW_STYLE_POINT, RW_LINE_SOLID, 0, 3, "markers only: dots when none is named"},
        {RW_STYLE_TREND, RW_LINE_DOTTED, 1, 0, "a straight trend line"},
        {RW_STYLE_AREA, RW_LINE_SOLID, 0, 1, "an area down to the base"},
    };
    for (const Case &c : cases) {
        RW_CHART_PLOT p = bars_of({{5, 5, 5}, {10, 20, 30}});
        p.series[1].style = c.style;
        p.series[1].line = c.line;
        p.series[1].width = 2;
        std::vector<RW_CHART_SHAPE> lines, fills;
        // Only shapes in the second series' shade are kept, which drops the first series' bars and
        // the axes and labels drawn in other shades. Whatever is not a line is counted among the
        // fills.
        for (const auto &s : rw_chart_shapes(p)) {
            if (s.shade != rw_chart_series_shade(1))
                continue;
            (s.kind == RW_CHART_SHAPE::LINE ? lines : fills).push_back(s);
        }
        ASSERT_EQ(lines.size(), c.lines) << c.why;
        EXPECT_EQ(fills.size(), c.fills) << c.why;
        for (const auto &l : lines) {
            EXPECT_EQ(l.dash, c.line) << c.why;
            EXPECT_EQ(l.width, 2) << c.why;
        }
        /* bars of the first series: one a category */
        size_t bars = 0;
        // Changing the second series' style must leave the first alone: it still has one bar in
        // each of the three categories.
        for (const auto &s : of_kind(rw_chart_shapes(p), RW_CHART_SHAPE::FILL))
            bars += s.shade == rw_chart_series_shade(0);
        EXPECT_EQ(bars, 3u) << c.why;
        if (c.style == RW_STYLE_LINE && c.lines) {
            ASSERT_EQ(lines[0].points.size(), 6u);
            /* equal steps up: the values stand in proportion */
            EXPECT_NEAR(lines[0].points[3] - lines[0].points[1], lines[0].points[5] - lines[0].points[3], 1e-6);
        }
        if (c.style == RW_STYLE_CURVE) {
            EXPECT_GT(lines[0].points.size(), 6u) << "smoothed between the values";
        }
        // A trend is one straight line whatever the number of values, so it has just two points,
        // or four numbers.
        if (c.style == RW_STYLE_TREND) {
            EXPECT_EQ(lines[0].points.size(), 4u);
        }
    }
    /* a trend over uneven values runs between them */
    RW_CHART_PLOT p = bars_of({{10, 30, 20}});
    p.series[0].style = RW_STYLE_TREND;
    auto lines = of_kind(rw_chart_shapes(p), RW_CHART_SHAPE::LINE);
    // The trend is found by its shade and its two points, since the list also holds axes and scale
    // marks.
    auto trend = std::find_if(lines.begin(), lines.end(), [](const RW_CHART_SHAPE &s) {
        return s.shade == rw_chart_series_shade(0) && s.points.size() == 4;
    });
    ASSERT_NE(trend, lines.end());
    double rise = trend->points[3] - trend->points[1];
    EXPECT_GT(rise, 0) << "10 30 20 trend up";
    // A second chart serves as a measure: its least and greatest values, 10 and 30, are those of
    // the trend chart, so rises in the two can be compared. A least-squares line through 10, 30,
    // 20 climbs by 10 in all, against 20 for the line through 10, 20, 30.
    RW_CHART_PLOT step = bars_of({{10, 20, 30}});
    step.series[0].style = RW_STYLE_LINE;
    auto straight = of_kind(rw_chart_shapes(step), RW_CHART_SHAPE::LINE);
    auto through = std::find_if(straight.begin(), straight.end(), [](const RW_CHART_SHAPE &s) {
        return s.shade == rw_chart_series_shade(0) && s.points.size() == 6;
    });
    ASSERT_NE(through, straight.end());
    EXPECT_LT(rise, through->points[5] - through->points[1]) << "less than the rise of 10 to 30";
}

TEST_F(RwCharts, MarkersByKind)
{
    struct Case {
        int marker;
        size_t lines, fills;
    } cases[] = {
        {RW_MARK_NONE, 0, 0},          {RW_MARK_DOT, 0, 1},           {RW_MARK_PLUS, 2, 0},
        {RW_MARK_STAR, 4, 0},          {RW_MARK_O, 1, 0},             {RW_MARK_X, 2, 0},
        {RW_MARK_SQUARE, 1, 0},        {RW_MARK_DIAMOND, 1, 0},       {RW_MARK_TRIANGLE, 1, 0},
        {RW_MARK_CIRCLE, 1, 0},        {RW_MARK_FILLED_SQUARE, 0, 1}, {RW_MARK_FILLED_DIAMOND, 0, 1},
        {RW_MARK_FILLED_TRIANGLE, 0, 1}, {RW_MARK_FILLED_CIRCLE, 0, 1},
    };
    for (const Case &c : cases) {
        /* one point, no line: only its marker */
        RW_CHART_PLOT p;
        p.type = RW_CHART_XY;
        p.series.push_back(RW_CHART_SERIES{"", {1, 2}, {5, 5}});
        // With the line switched off, every shape in the series' shade must belong to a marker.
        // The series has two points, so the counts in the table are doubled in the checks below.
        p.series[0].line = RW_LINE_NONE;
        p.series[0].marker = c.marker;
        std::vector<RW_CHART_SHAPE> lines, fills;
        for (const auto &s : rw_chart_shapes(p))
            if (s.shade == rw_chart_series_shade(0))
                (s.kind == RW_CHART_SHAPE::LINE ? lines : fills).push_back(s);
        EXPECT_EQ(lines.size(), 2 * c.lines) << "marker " << c.marker << ", two points";
        EXPECT_EQ(fills.size(), 2 * c.fills) << "marker " << c.marker;
        /* each marker around its point: both points at the same height */
        std::vector<RW_CHART_SHAPE> all = lines;
        all.insert(all.end(), fills.begin(), fills.end());
        // Both points have the value 5, so all marker shapes should be centred on one height, give
        // or take 1.5 units. For the kind without a marker the list is empty and the loop is
        // skipped, so all[0] is never read then.
        for (const auto &s : all) {
            Extent e = extent_of(s);
            EXPECT_NEAR((e.bottom + e.top) / 2, (extent_of(all[0]).bottom + extent_of(all[0]).top) / 2, 1.5)
                << "marker " << c.marker;
            EXPECT_LE(e.right - e.left, 16) << "marker " << c.marker;
        }
    }
}

// Draws a positive and a negative bar in each of the three settings and looks for the labels
// "12.5" and "-4". The negative bar matters because it hangs down from the base, so beyond it
// means below it.
TEST_F(RwCharts, DataValuesInsideOrBeyondTheBar)
{
    for (int where : {RW_VALUES_NONE, RW_VALUES_IN, RW_VALUES_OUT}) {
        RW_CHART_PLOT p = bars_of({{12.5, -4}});
        p.series[0].values = where;
        auto shapes = rw_chart_shapes(p);
        auto fills = of_kind(shapes, RW_CHART_SHAPE::FILL);
        ASSERT_EQ(fills.size(), 2u);
        const RW_CHART_SHAPE *up = nullptr, *down = nullptr;
        auto texts = of_kind(shapes, RW_CHART_SHAPE::TEXT);
        for (const auto &t : texts) {
            Extent bar = extent_of(fills[0]);
            // The text alone does not identify a data label, since the scale may carry the same
            // number. It must also start between the bar's left and right edges. The pointers
            // refer into texts, which lives until the end of this round.
            if (t.text == "12.5" && t.points[0] > bar.left && t.points[0] < bar.right)
                up = &t;
            Extent neg = extent_of(fills[1]);
            if (t.text == "-4" && t.points[0] > neg.left && t.points[0] < neg.right)
                down = &t;
        }
        if (where == RW_VALUES_NONE) {
            EXPECT_EQ(up, nullptr);
            EXPECT_EQ(down, nullptr);
            continue;
        }
        ASSERT_NE(up, nullptr) << where;
        ASSERT_NE(down, nullptr) << where;
        Extent bar = extent_of(fills[0]), neg = extent_of(fills[1]);
        // A text's point is its lower edge and its size is added for the upper one. Above a bar
        // the lower edge is therefore compared, and below a negative bar the upper one.
        if (where == RW_VALUES_OUT) {
            EXPECT_GT(up->points[1], bar.top) << "above the bar";
            EXPECT_LT(down->points[1] + down->size, neg.bottom) << "below a negative bar";
        } else {
            EXPECT_LT(up->points[1] + up->size, bar.top);
            EXPECT_GT(up->points[1], bar.bottom);
            EXPECT_GT(down->points[1], neg.bottom);
        }
    }
}

TEST_F(RwCharts, LegendWhereItsPlacementSays)
{
    // The table gives ranges and not exact positions, so small changes of spacing do not break the
    // test. The axis range shows whether the legend took room from the plot: outside at the left
    // it pushes the axis to 300 or more, while in the other rows it stays between 100 and 140.
    struct Case {
        int placement, x_side, y_side;
        bool inside;
        int x, y, x_anchor, y_anchor;
        const char *why;
        /* where the legend's first sample may lie, and where the plot's
           axis corner (left, bottom) may lie */
        double sample_left, sample_right, sample_bottom, sample_top;
        double axis_left_min, axis_left_max;
    } cases[] = {
        {RW_LEGEND_RIGHT, 0, 0, false, 0, 0, 0, 0, "at the right", 780, 830, 700, 980, 100, 140},
        {RW_LEGEND_AT, RW_SIDE_START, RW_SIDE_START, false, 0, 0, 0, 0, "outside at the top left", 20, 60, 800, 980,
         300, 360},
        {RW_LEGEND_AT, RW_SIDE_END, RW_SIDE_END, false, 0, 0, 0, 0, "outside at the bottom right", 760, 800, 20, 120,
         100, 140},
        {RW_LEGEND_AT, RW_SIDE_CENTRE, RW_SIDE_END, false, 0, 0, 0, 0, "outside below the plot", 390, 420, 20, 80,
         100, 140},
        {RW_LEGEND_AT, RW_SIDE_START, RW_SIDE_START, true, 0, 0, 0, 0, "inside, top left of the plot", 110, 160, 800,
         980, 100, 140},
        {RW_LEGEND_POSITION, 0, 0, false, 50, 50, RW_SIDE_CENTRE, RW_SIDE_CENTRE, "centred on the middle", 390, 420,
         450, 550, 100, 140},
    };
    for (const Case &c : cases) {
        RW_CHART_PLOT p = bars_of({{10, 20}, {5, 6}});
        p.series[0].legend = "North";
        p.series[1].legend = "South";
        p.legend.placement = c.placement;
        p.legend.x_side = c.x_side;
        p.legend.y_side = c.y_side;
        p.legend.inside = c.inside;
        p.legend.x = c.x;
        p.legend.y = c.y;
        p.legend.x_anchor = c.x_anchor;
        p.legend.y_anchor = c.y_anchor;
        auto shapes = rw_chart_shapes(p);
        EXPECT_TRUE(on_the_chart(shapes)) << c.why;
        /* the legend's samples are the fills that are not bars: the last
           fills before the axis, sized 25 by 25 */
        std::vector<Extent> samples;
        for (const auto &f : of_kind(shapes, RW_CHART_SHAPE::FILL)) {
            Extent e = extent_of(f);
            // Samples are told from bars by their size of exactly 25 by 25 units; none of the four
            // bars here has that shape. Were the sample size changed in the drawing, this filter
            // would have to follow, or the count below would be 0.
            if (std::fabs(e.right - e.left - 25) < 1e-6 && std::fabs(e.top - e.bottom - 25) < 1e-6)
                samples.push_back(e);
        }
        ASSERT_EQ(samples.size(), 2u) << c.why;
        EXPECT_TRUE(samples[0].left >= c.sample_left && samples[0].left <= c.sample_right) << c.why << ": "
                                                                                           << samples[0].left;
        EXPECT_TRUE(samples[0].bottom >= c.sample_bottom && samples[0].bottom <= c.sample_top)
            << c.why << ": " << samples[0].bottom;
        EXPECT_GT(samples[0].bottom, samples[1].bottom) << "entries run down";
        // The axis is the last line drawn, and its second point is the corner where the two axes
        // meet. It is taken by value because the list it comes from is a temporary that is gone
        // after this statement.
        const auto axis = of_kind(shapes, RW_CHART_SHAPE::LINE).back();
        EXPECT_TRUE(axis.points[2] >= c.axis_left_min && axis.points[2] <= c.axis_left_max)
            << c.why << ": the axis at " << axis.points[2];
    }
    RW_CHART_PLOT none = bars_of({{10}});
    none.series[0].legend = "North";
    none.legend.placement = RW_LEGEND_NONE;
    for (const auto &t : of_kind(rw_chart_shapes(none), RW_CHART_SHAPE::TEXT))
        EXPECT_NE(t.text, "North");
    /* a title and a frame */
    RW_CHART_PLOT framed = bars_of({{10}});
    framed.series[0].legend = "North";
    framed.legend.placement = RW_LEGEND_AT;
    framed.legend.frame = true;
    framed.legend.title = "Where";
    auto shapes = rw_chart_shapes(framed);
    bool titled = false;
    for (const auto &t : of_kind(shapes, RW_CHART_SHAPE::TEXT))
        titled = titled || t.text == "Where";
    EXPECT_TRUE(titled);
    size_t frames = 0;
    // A frame is recognised as a closed outline: five points, the last equal to the first. Exactly
    // one such line must exist, which also shows that the plot itself draws none.
    for (const auto &l : of_kind(shapes, RW_CHART_SHAPE::LINE))
        frames += l.points.size() == 10 && l.points[0] == l.points[8] && l.points[1] == l.points[9];
    EXPECT_EQ(frames, 1u);
}

TEST_F(RwCharts, EpsLinesKeepTheirDashesAndWidths)
{
    RW_CHART_PLOT p = bars_of({{3, 4}, {1, 2}});
    p.series[1].style = RW_STYLE_LINE;
    p.series[1].line = RW_LINE_DASHED;
    p.series[1].width = 2;
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(rw_chart_eps_write(p, f), 0);
    std::fclose(f);
    std::string eps = slurp();
    // The series' width of 2 is written as 6 and the dashes as 18 on and 12 off. The whole setting
    // is searched for as one string because width and dash must be in force together.
    size_t dashed = eps.find("6 setlinewidth [ 18 12 ] 0 setdash");
    ASSERT_NE(dashed, std::string::npos) << eps;
    size_t plain = eps.find("3 setlinewidth [ ] 0 setdash", dashed);
    EXPECT_NE(plain, std::string::npos) << "the next lines are plain again";
    // PostScript uses the dash and width in force when a path is stroked, not when it is built. So
    // a stroke must come between the dashed setting and the return to plain lines, or the series
    // would be drawn solid.
    EXPECT_LT(eps.find("stroke", dashed), plain) << "the dashed line is drawn before";
}

/* Pixels of a GIF picture, 1 where black. */
std::vector<std::vector<int>> black_pixels(const std::string &file, int *width, int *height)
{
    // Gives rows of columns, so a pixel is read as out[y][x]. If the file cannot be read or
    // decoded the answer is empty and width and height are left as the caller set them; callers
    // should check them before indexing.
    std::vector<std::vector<int>> out;
    char **lines = sm_rw_gif_read(file.c_str());
    if (!lines)
        return out;
    RW_PICTURE picture{};
    int rc = sm_rw_xpm_decode(lines, &picture);
    sm_rw_xpm_free(lines);
    if (rc != 0)
        return out;
    *width = picture.width;
    *height = picture.height;
    for (int y = 0; y < picture.height; ++y) {
        out.emplace_back();
        for (int x = 0; x < picture.width; ++x) {
            // Three bytes a pixel, row after row. The cast makes the multiplication run in size_t,
            // so a large picture does not overflow an int. A pixel counts as black only when all
            // three bytes are 0; dark greys do not.
            const unsigned char *rgb = picture.pixels + (static_cast<size_t>(y) * picture.width + x) * 3;
            out.back().push_back(rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0);
        }
    }
    std::free(picture.pixels);
    return out;
}

TEST_F(RwCharts, GifChartsShowTheirTextsInTheFont)
{
    /* the title "H" alone in the middle of the picture's top rows, two
       pixels a font pixel at this size; the scale stands further left */
    RW_CHART_PLOT p;
    p.title = "H";
    ASSERT_EQ(rw_chart_gif_write(p, file.c_str(), 300, 300, 0), 0);
    int w = 0, h = 0;
    auto black = black_pixels(file, &w, &h);
    // Also covers a failed read: the height then stays 0 and the test stops here, before it
    // indexes into an empty list.
    ASSERT_EQ(h, 300);
    // The box starts inside out, so the first black pixel sets all four sides. If no pixel is
    // found, right - left + 1 is -300 and the width check ends the test before the box is used.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < 28; ++y)
        for (int x = 100; x < 200; ++x)
            if (black[y][x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_EQ(right - left + 1, 2 * RW_GLYPH_WIDTH) << "the glyph's width at scale 2";
    ASSERT_EQ(bottom - top + 1, 2 * RW_GLYPH_HEIGHT);
    EXPECT_NEAR((left + right) / 2.0, w / 2.0, 2) << "a title is centred";
    const unsigned char *glyph = rw_chart_glyph('H');
    int wrong = 0;
    // Each font pixel covers two by two picture pixels, and the top left one of each block is
    // compared. A glyph row keeps its leftmost pixel in bit 0x10, so column 2 is tested with 0x04.
    for (int row = 0; row < RW_GLYPH_HEIGHT; ++row)
        for (int col = 0; col < RW_GLYPH_WIDTH; ++col)
            wrong += black[top + 2 * row][left + 2 * col] != ((glyph[row] & (0x10 >> col)) != 0);
    EXPECT_EQ(wrong, 0);
    /* without the title the rows stay empty */
    p.title.clear();
    ASSERT_EQ(rw_chart_gif_write(p, file.c_str(), 300, 300, 0), 0);
    black = black_pixels(file, &w, &h);
    int any = 0;
    // The same area is counted again without the title. It must be empty, which proves that the
    // black pixels found before were the title's and not part of an axis or a scale label.
    for (int y = 0; y < 28; ++y)
        for (int x = 100; x < 200; ++x)
            any += black[y][x];
    EXPECT_EQ(any, 0);
}

// Goes through characters 33 to 126, the printable ones after the space. Each glyph must show
// something, keep to the five low bits of a row and differ from all glyphs before it, so a row
// copied by mistake in the table is found.
TEST_F(RwCharts, TheFontHasAGlyphForEveryPrintableCharacter)
{
    std::vector<std::string> seen;
    for (int c = 33; c < 127; ++c) {
        const unsigned char *g = rw_chart_glyph(static_cast<unsigned char>(c));
        // The length is given, because a glyph may have empty rows and a string built without it
        // would end at the first zero byte.
        std::string bits(reinterpret_cast<const char *>(g), RW_GLYPH_HEIGHT);
        EXPECT_NE(bits, std::string(RW_GLYPH_HEIGHT, '\0')) << "character " << c << " shows something";
        for (unsigned char row : bits)
            EXPECT_EQ(row & ~0x1f, 0) << "five pixels a row: " << c;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), bits), seen.end()) << "character " << c << " is its own";
        seen.push_back(bits);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(rw_chart_glyph(' ')), RW_GLYPH_HEIGHT),
              std::string(RW_GLYPH_HEIGHT, '\0'));
    EXPECT_EQ(rw_chart_glyph(0xe9), rw_chart_glyph('?')) << "past ASCII";
    // These checks compare addresses, not contents: for a character outside the font the very
    // glyph of the question mark is returned. Control characters are treated like those past
    // ASCII.
    EXPECT_EQ(rw_chart_glyph('\n'), rw_chart_glyph('?'));
}

/* A chart on a screen: settings in its record, data from a literal list
   and from a field's occurrences. */
class RwChartOfSettings : public RwCharts {
  protected:
    // Builds a chart box on a screen of 24 by 80 and gives it bar chart settings made from no
    // stored data. The box must carry the chart flag before its settings are looked up, and d is
    // fetched last because it points at the settings that the read has just made.
    void SetUp() override
    {
        RwCharts::SetUp();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        chart_fields_init();
        chart = sb.box(0, 20, 10, 50);
        chart->box_flags |= BX_CHART;
        ASSERT_EQ(chart_desc_read(chart, nullptr, 0, 0), 0);
        d = chart_desc_of(chart);
        ASSERT_NE(d, nullptr);
        d->chart_type = RW_CHART_BAR;
    }
    // Undone in reverse: the settings are released while their box still exists, then the global
    // parser hook is cleared and the model reset, so nothing leaks into the next test.
    void TearDown() override
    {
        chart_desc_release(chart);
        data_cells().ref_parse = nullptr;
        model_reset();
        RwCharts::TearDown();
    }
    ScreenBuilder sb{24, 80};
    BOX_REC *chart = nullptr;
    CHART_DESC *d = nullptr;
};

TEST_F(RwChartOfSettings, LiteralListsAndFieldOccurrences)
{
    WIDGET_REC *qty = sb.widget(2, 0, 8, "QTY", 4);
    WIDGET_REC *who = sb.widget(2, 10, 8, "WHO", 4);
    const char *values[] = {"12", "", "1,250.5", "7"};
    const char *names[] = {"Ann", "Bo", "Cy", ""};
    // The fields are 8 wide, so the limit of 9 leaves room for the closing zero.
    for (int i = 0; i < 4; ++i) {
        std::snprintf(qty->elements[i].text, 9, "%s", values[i]);
        std::snprintf(who->elements[i].text, 9, "%s", names[i]);
    }
    // The index is built after the fields are made, since the chart's sources name them as "QTY"
    // and "WHO".
    screen_name_index_build(sb.screen());
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "QTY"), 0);
    // After the equals sign and its leading comma the list reads 3, nothing, 4. That makes three
    // values with the middle one missing, so an empty place in a literal list counts like an empty
    // occurrence of a field.
    ASSERT_EQ(text_vector_set(&d->value_source, 1, "=,3,,4"), 0);
    ASSERT_EQ(text_vector_set(&d->tick_label_source, 0, "WHO"), 0);
    ASSERT_EQ(text_vector_set(&d->legend, 0, "Quantity"), 0);
    d->title = owned("Orders");
    RW_CHART_PLOT p;
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    EXPECT_EQ(p.title, "Orders");
    ASSERT_EQ(p.series.size(), 2u);
    ASSERT_EQ(p.series[0].y.size(), 4u);
    EXPECT_EQ(p.series[0].y[0], 12);
    EXPECT_TRUE(std::isnan(p.series[0].y[1])) << "an empty occurrence is a missing value";
    EXPECT_EQ(p.series[0].y[2], 1250.5) << "grouping dropped";
    EXPECT_EQ(p.series[0].legend, "Quantity");
    ASSERT_EQ(p.series[1].y.size(), 3u);
    EXPECT_EQ(p.series[1].y[0], 3);
    EXPECT_TRUE(std::isnan(p.series[1].y[1]));
    // The fourth name is empty and is dropped, which leaves three labels although the field has
    // four occurrences.
    EXPECT_EQ(p.labels, (std::vector<std::string>{"Ann", "Bo", "Cy"})) << "up to the last occurrence with a text";

    /* the x axis's maximum limits the values a bar chart takes */
    ASSERT_EQ(text_vector_set(&d->axis_maximum, 0, "2"), 0);
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    // A maximum of 2 on the category axis cuts the four occurrences to the first two. The labels
    // keep all three entries, so code that pairs labels with values must not expect equal counts.
    EXPECT_EQ(p.series[0].y.size(), 2u);
    EXPECT_EQ(p.labels.size(), 3u) << "labels are not values";
    /* a legend text size below 0.01 shows no legend */
    d->legend_text_size = owned("0");
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    EXPECT_EQ(p.series[0].legend, "");
}

TEST_F(RwChartOfSettings, TheLookOfTheChartFromItsSettings)
{
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "=1 2"), 0);
    ASSERT_EQ(text_vector_set(&d->value_source, 1, "=3 4"), 0);
    // The settings keep a bar type as a number of their own, which is translated to the plot's
    // constants. An unset type must come out as side by side.
    struct Bars {
        int kept, bars;
    } bar_types[] = {{11, RW_BARS_SIDE}, {12, RW_BARS_STACKED}, {14, RW_BARS_STEP}, {15, RW_BARS_PERCENT},
                     {16, RW_BARS_OVERLAP}, {CHART_UNSET, RW_BARS_SIDE}};
    RW_CHART_PLOT p;
    for (const Bars &b : bar_types) {
        d->bar_chart_type = static_cast<int16_t>(b.kept);
        ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
        EXPECT_EQ(p.bars, b.bars) << b.kept;
    }
    /* 3-D with its depth; series looks by index, unset ones as usual */
    d->chart_3d = KEPT_3D_YES;
    // The settings own their texts, so the old one is freed before a new one takes its place.
    std::free(d->depth);
    d->depth = owned("20");
    ASSERT_EQ(short_vector_set(&d->bar_style, 1, 39), 0);
    ASSERT_EQ(short_vector_set(&d->line_style, 1, 46), 0);
    ASSERT_EQ(text_vector_set(&d->line_width, 1, "3"), 0);
    ASSERT_EQ(short_vector_set(&d->point_marker, 1, 60), 0);
    ASSERT_EQ(short_vector_set(&d->data_value_location, 0, 68), 0);
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    EXPECT_TRUE(p.three_d);
    EXPECT_EQ(p.depth, 20);
    ASSERT_EQ(p.series.size(), 2u);
    // Settings are matched to series by index. Only entry 1 of the styles was set, so series 0
    // stays a bar, while the data value location was set for series 0 alone and must not spread to
    // series 1.
    EXPECT_EQ(p.series[0].style, RW_STYLE_BAR);
    EXPECT_EQ(p.series[0].values, RW_VALUES_OUT);
    EXPECT_EQ(p.series[1].style, RW_STYLE_LINE);
    EXPECT_EQ(p.series[1].line, RW_LINE_DASHED);
    EXPECT_EQ(p.series[1].width, 3);
    EXPECT_EQ(p.series[1].marker, RW_MARK_FILLED_SQUARE);
    EXPECT_EQ(p.series[1].values, RW_VALUES_NONE);
    /* an XY plot takes the XY styles; the bar styles and values are not its */
    d->chart_type = RW_CHART_XY;
    ASSERT_EQ(short_vector_set(&d->xy_style, 0, 42), 0);
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    // The 3-D setting is still on in the record, and the value location is still set for the first
    // series. Both are ignored for an XY plot and not erased, so they take effect again when the
    // type returns to bars.
    EXPECT_FALSE(p.three_d) << "no 3-D lines";
    EXPECT_EQ(p.series[0].style, RW_STYLE_CURVE);
    EXPECT_EQ(p.series[1].style, RW_STYLE_LINE);
    EXPECT_EQ(p.series[0].values, RW_VALUES_NONE);
    d->chart_type = RW_CHART_BAR;

    // Each row gives the stored codes, then the placement and sides expected from them. The last
    // two rows differ only in the y position: with both texts the legend goes to 25 and 75, while
    // with x alone it falls back to the right of the plot.
    struct Legend {
        int placement, inside, x_location, y_location;
        const char *x, *y;
        int expected, x_side, y_side;
        bool expected_inside;
    } legends[] = {
        {89, 92, 95, 97, nullptr, nullptr, RW_LEGEND_RIGHT, RW_SIDE_END, RW_SIDE_START, false},
        {90, 92, 95, 97, nullptr, nullptr, RW_LEGEND_NONE, RW_SIDE_END, RW_SIDE_START, false},
        {87, 91, 93, 98, nullptr, nullptr, RW_LEGEND_AT, RW_SIDE_START, RW_SIDE_END, true},
        {87, 92, 94, 96, nullptr, nullptr, RW_LEGEND_AT, RW_SIDE_CENTRE, RW_SIDE_START, false},
        {88, 92, 95, 97, "25", "75", RW_LEGEND_POSITION, RW_SIDE_END, RW_SIDE_START, false},
        {88, 92, 95, 97, "25", nullptr, RW_LEGEND_RIGHT, RW_SIDE_END, RW_SIDE_START, false},
    };
    for (const Legend &l : legends) {
        d->legend_placement = static_cast<int16_t>(l.placement);
        d->legend_in_data_space = static_cast<int16_t>(l.inside);
        d->legend_x_location = static_cast<int16_t>(l.x_location);
        d->legend_y_location = static_cast<int16_t>(l.y_location);
        // Both old positions are freed before the row's own are set; free accepts the null
        // pointers left by rows without a position. The copies of the last row are left to the
        // settings.
        std::free(d->legend_x_position);
        std::free(d->legend_y_position);
        d->legend_x_position = l.x ? owned(l.x) : nullptr;
        d->legend_y_position = l.y ? owned(l.y) : nullptr;
        ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
        EXPECT_EQ(p.legend.placement, l.expected) << l.placement;
        if (l.expected == RW_LEGEND_AT) {
            EXPECT_EQ(p.legend.x_side, l.x_side) << l.x_location;
            EXPECT_EQ(p.legend.y_side, l.y_side) << l.y_location;
            EXPECT_EQ(p.legend.inside, l.expected_inside);
        }
        if (l.expected == RW_LEGEND_POSITION) {
            EXPECT_EQ(p.legend.x, 25);
            EXPECT_EQ(p.legend.y, 75);
        }
    }
}

TEST_F(RwChartOfSettings, XyPlotWithoutXValuesCountsFromOne)
{
    d->chart_type = RW_CHART_XY;
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "=5 6 7"), 0);
    ASSERT_EQ(text_vector_set(&d->value_source, 1, "=1"), 0);
    RW_CHART_PLOT p;
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    ASSERT_EQ(p.series.size(), 2u);
    EXPECT_EQ(p.series[0].x, (std::vector<double>{1, 2, 3}));
    // The second series has a single value but takes over all three x values of the first, so x
    // and y lists can differ in length and must not be walked together without a check.
    EXPECT_EQ(p.series[1].x, p.series[0].x) << "the previous series' x values";
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "=5"), 0);
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    // One value alone still yields the x values 1 and 2.
    EXPECT_EQ(p.series[0].x, (std::vector<double>{1, 2})) << "at least two";
}

TEST_F(RwChartOfSettings, SavedForAnItemAndRenderedOnce)
{
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "=1 2 3"), 0);
    // Saving writes the plot to a file of its own and hands back a record that holds its name.
    // From here on the chart is read from that file, and both the name and the record are the
    // caller's to free.
    RW_ITEM_CHART *c = sm_rw_chart_save(chart);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->file, nullptr);
    std::string saved = c->file;
    EXPECT_EQ(saved.substr(saved.size() - 2), ".v");
    RW_CHART_PLOT p;
    ASSERT_EQ(rw_chart_plot_read(saved.c_str(), &p), 0);
    EXPECT_EQ(p.series[0].y, (std::vector<double>{1, 2, 3}));
    // Rendering changes the name in place: the chart file is deleted and the record now names the
    // EPS file. The earlier name is copied into a string first, so the test can still ask whether
    // that file is gone.
    sm_rw_chart_export(&c->file, 0);
    ASSERT_NE(c->file, nullptr);
    std::string eps = c->file;
    EXPECT_EQ(eps.substr(eps.size() - 4), ".eps");
    EXPECT_EQ(std::fopen(saved.c_str(), "rb"), nullptr) << "the chart file is replaced";
    /* the window system's metafile is not made here: the name goes */
    ASSERT_EQ(rw_chart_plot_write(p, saved.c_str()), 0);
    // The name is allocated by the report library's own function, as the export releases or
    // replaces it. With format 1 no picture is made, the file is removed all the same and the name
    // becomes null, so callers must expect a null name.
    RW_ITEM_CHART wmf{sm_rw_strdup(saved.c_str())};
    sm_rw_chart_export(&wmf.file, 1);
    EXPECT_EQ(wmf.file, nullptr);
    EXPECT_EQ(std::fopen(saved.c_str(), "rb"), nullptr);
    std::remove(eps.c_str());
    sm_rw_free(c->file);
    sm_rw_free(c);
    /* not a chart, a chart without settings */
    BOX_REC *plain = sb.box(12, 0, 14, 10);
    EXPECT_EQ(sm_chart_export(plain, file.c_str(), "grafsmanV"), -2);
    plain->box_flags |= BX_CHART;
    // With the chart flag but no settings the answer is -7, while the plain box before gave -2:
    // the flag is tested first. Saving such a box gives no record at all.
    EXPECT_EQ(sm_chart_export(plain, file.c_str(), "grafsmanV"), -7);
    EXPECT_EQ(sm_rw_chart_save(plain), nullptr);
    EXPECT_EQ(sm_chart_render_file(file.c_str(), "windows", "x.eps", "eps"), -14);
}

/* The chart component: the library's state, the chart described to it,
   attached chart files, warnings and the redraw of charts a field feeds. */
class ChartComponent : public RwChartOfSettings {
  protected:
    // Every test starts with the library reset and its messages collected instead of shown. The
    // literal values 1 2 3 give the chart data without any field, and tests that need a field
    // replace that source.
    void SetUp() override
    {
        RwChartOfSettings::SetUp();
        sm_chart_lib_reset();
        message_state().err_hook = [](const char *text, int) {
            printed().push_back(text ? text : "");
            return 0;
        };
        ASSERT_EQ(text_vector_set(&d->value_source, 0, "=1 2 3"), 0);
    }
    // The hooks are global and point at functions of this class, so they are cleared before the
    // base class releases the chart. The collected lists outlive a test as well and are emptied
    // here.
    void TearDown() override
    {
        message_state().err_hook = nullptr;
        foundation_cells().ws_hook = nullptr;
        window_state().stack_base = nullptr;
        printed().clear();
        requests().clear();
        sm_chart_lib_reset();
        RwChartOfSettings::TearDown();
    }
    // The collected messages sit in a static, because the hook is a plain function pointer and
    // cannot carry the fixture with it.
    static std::vector<std::string> &printed()
    {
        static std::vector<std::string> p;
        return p;
    }
    static std::vector<std::pair<int, void *>> &requests()
    {
        static std::vector<std::pair<int, void *>> r;
        return r;
    }
    // Notes each request with its data and answers 0 without filling in anything. The order of the
    // list is the order of the calls.
    static int recording_hook(int request, int, void *data)
    {
        requests().push_back({request, data});
        return 0;
    }
};

TEST_F(ChartComponent, StartedStoppedAndStoppedForGood)
{
    // Each step runs on the state left by the one before. Starting twice is harmless and a normal
    // stop can be followed by a new start, but after CHART_STOP_FOR_GOOD a start no longer takes
    // and the state stays stopped.
    struct Step {
        int request, state;
    } const steps[] = {{CHART_START, CHART_STARTED}, {CHART_START, CHART_STARTED}, {CHART_STOP, CHART_STOPPED},
                       {CHART_START, CHART_STARTED}, {CHART_STOP_FOR_GOOD, CHART_STOPPED},
                       {CHART_START, CHART_STOPPED}};
    for (const Step &s : steps) {
        EXPECT_EQ(sm_ChartWarning(s.request), s.state) << s.request;
        EXPECT_EQ(sm_chart_state(), s.state);
    }
    EXPECT_TRUE(printed().empty());
}

TEST_F(ChartComponent, TheServiceStartsStopsAndTells)
{
    // Begins at -1, a value the service does not write, so the check for 1 shows that the state
    // was really stored through the pointer.
    int started = -1;
    EXPECT_FALSE(sm_chart_service_installed());
    EXPECT_EQ(sm_chart_service(CHART_SERVICE_START, 0, nullptr), CHART_STARTED);
    EXPECT_TRUE(sm_chart_service_installed()) << "installed by the first start";
    EXPECT_EQ(sm_chart_service(CHART_SERVICE_STATE, 0, &started), 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(sm_chart_service(CHART_SERVICE_STOP, 0, nullptr), CHART_STOPPED);
    EXPECT_EQ(sm_chart_service(CHART_SERVICE_STATE, 0, &started), 0);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(sm_chart_service(9, 0, nullptr), 9) << "other operations answer themselves";
    sm_ChartWarning(CHART_START);
    sm_chart_end();
    EXPECT_EQ(sm_chart_state(), CHART_STOPPED);
}

TEST_F(ChartComponent, AFailedCallIsReportedWithItsLabel)
{
    // The function passes its first argument through, so a call can be wrapped in it without
    // changing the result. A code of 0 prints nothing and a failure prints one line.
    EXPECT_EQ(sm_chart_warn(0, "Draw"), 0);
    EXPECT_EQ(sm_chart_warn(-4, "Open"), -4);
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0], "sm_ChartWarning: chart <Open> failed: -4");
    /* a chart file that cannot be read: the call's warning, a failure */
    sm_ChartWarning(CHART_START);
    EXPECT_NE(sm_chart_render_file("/nonexistent/chart.v", "grafsmanV", file.c_str(), "eps"), 0);
    EXPECT_EQ(printed().back(), "sm_ChartWarning: chart <Open> failed: -1");
}

TEST_F(ChartComponent, DrawingDescribesTheChartToTheStartedLibrary)
{
    // The library is still stopped, so drawing answers with a code of its own and describes no
    // chart. The start must come before the first draw.
    EXPECT_EQ(sm_chart_draw(chart), CHART_LIBRARY_OFF);
    EXPECT_EQ(chart_lib_chart(), nullptr);
    sm_ChartWarning(CHART_START);
    // The low bits of 0x84 give colour 4 and the high bit makes it bright, which adds 8: the
    // series comes out as 12. In the attribute 0x0107 the low byte gives the foreground 7 and the
    // high byte the background 1.
    ASSERT_EQ(short_vector_set(&d->data_basic_color, 0, 0x84), 0);
    chart->attribute = 0x0107; /* white on blue */
    EXPECT_EQ(sm_chart_draw(chart), CHART_OK);
    const RW_CHART_PLOT *c = chart_lib_chart();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->series[0].y, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(c->palette, RW_PALETTE_COLOUR) << "a chart on a screen";
    EXPECT_EQ(c->series[0].colour, 12) << "colour number 4 made bright";
    EXPECT_EQ(c->foreground, 7);
    EXPECT_EQ(c->background, 1);
    /* a box that is no chart, a chart without settings: nothing drawn */
    BOX_REC *plain = sb.box(12, 0, 14, 10);
    EXPECT_EQ(sm_chart_draw(plain), CHART_OK);
    // Drawing a plain box answers success but leaves the chart described before in place, so a
    // success code alone does not mean that the described chart is the box just drawn.
    EXPECT_EQ(chart_lib_chart()->series[0].y.size(), 3u);
}

TEST_F(ChartComponent, TheChartsColoursComeFromTheWindowSystemOrItsAttribute)
{
    sm_ChartWarning(CHART_START);
    chart->attribute = 0x8C02; /* green on bright red */
    // These are static because the hook must be a plain function and can capture nothing. The loop
    // below sets them anew for every case, so no case sees what another left.
    static CHART_COLOURS_REQ asked;
    static int answer;
    static bool fills;
    auto colours_hook = [](int request, int, void *data) {
        if (request != WSR_GRID_GROUP)
            return 0;
        auto *r = static_cast<CHART_COLOURS_REQ *>(data);
        // The request is copied before it is filled in, so the test sees what the caller asked and
        // not the answer.
        asked = *r;
        if (!fills)
            return answer;
        // The window system's colours have 16 bits a part and the chart keeps the upper 8: 0x1200
        // becomes 0x12. The low bytes are 0 here, so the test does not depend on rounding.
        const uint16_t fg[3] = {0x1200, 0x3400, 0x5600}, bg[3] = {0xAB00, 0xCD00, 0xEF00};
        for (int i = 0; i < 3; ++i) {
            r->foreground[i] = fg[i];
            r->background[i] = bg[i];
        }
        return answer;
    };
    // Three outcomes: an answer of 0 uses the window's colours, a failure gives black on white as
    // entries 0 and 15, and without a hook the box's attribute decides. For 0x8C02 that is 2 on
    // 12, the background's high bit being dropped.
    struct Case {
        bool hook, fills;
        int answer;
        int foreground, background;
        int fg_rgb[3], bg_rgb[3];
    } const cases[] = {
        {true, true, 0, RW_WINDOW_FOREGROUND, RW_WINDOW_BACKGROUND, {0x12, 0x34, 0x56}, {0xAB, 0xCD, 0xEF}},
        {true, true, -14, 0, 15, {0, 0, 0}, {255, 255, 255}},
        /* an answer that fills nothing leaves black on white */
        {true, false, 0, RW_WINDOW_FOREGROUND, RW_WINDOW_BACKGROUND, {0, 0, 0}, {255, 255, 255}},
        {false, true, 0, 2, 12, {0, 168, 0}, {255, 84, 84}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        answer = c.answer;
        fills = c.fills;
        asked = CHART_COLOURS_REQ{};
        // The plus sign turns the lambda into a function pointer, which gives both branches of the
        // conditional a common type with nullptr.
        foundation_cells().ws_hook = c.hook ? +colours_hook : nullptr;
        ASSERT_EQ(sm_chart_draw(chart), CHART_OK);
        const RW_CHART_PLOT *p = chart_lib_chart();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->foreground, c.foreground);
        EXPECT_EQ(p->background, c.background);
        if (c.hook) {
            EXPECT_EQ(asked.kind, CHART_COLOURS_OF_BOX);
            EXPECT_EQ(asked.chart, chart);
        }
        int fg[3], bg[3];
        rw_chart_rgb(*p, p->foreground, &fg[0], &fg[1], &fg[2]);
        rw_chart_rgb(*p, p->background, &bg[0], &bg[1], &bg[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fg[i], c.fg_rgb[i]) << i;
            EXPECT_EQ(bg[i], c.bg_rgb[i]) << i;
        }
        /* texts and axes are drawn in the foreground */
        bool text_in_foreground = false;
        for (const auto &t : of_kind(rw_chart_shapes(*p), RW_CHART_SHAPE::TEXT))
            text_in_foreground = text_in_foreground || t.shade == c.foreground;
        EXPECT_TRUE(text_in_foreground);
    }
    /* a chart file keeps table entries: the window's colours as 0 and 15 */
    foundation_cells().ws_hook = colours_hook;
    answer = 0;
    fills = true;
    // The window's colours are known only while the chart is on the screen and are no entries of
    // the colour table, so the export writes 0 and 15 in their place. The file can then be read
    // without a window system.
    ASSERT_EQ(sm_chart_export(chart, file.c_str(), "grafsmanV"), CHART_OK);
    RW_CHART_PLOT back;
    ASSERT_EQ(rw_chart_plot_read(file.c_str(), &back), 0);
    EXPECT_EQ(back.foreground, 0);
    EXPECT_EQ(back.background, 15);
}

TEST_F(ChartComponent, APrintedChartIsBlackOnWhiteWhateverTheWindowSystemSays)
{
    sm_ChartWarning(CHART_START);
    chart->attribute = 0x0402;
    // Saving a report structure for the screen is what makes its charts count as printed. The
    // box's attribute is set to 2 on 4 beforehand, so colours taken from it by mistake would be
    // seen.
    RW_NODE *report = sm_rw_node_new(RW_NODE_REPORT);
    report->name = sm_rw_strdup("printed");
    ASSERT_EQ(sm_rw_structure_save(sb.screen(), report), 0);
    foundation_cells().ws_hook = recording_hook;
    ASSERT_EQ(sm_chart_draw(chart), CHART_OK);
    const RW_CHART_PLOT *p = chart_lib_chart();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->palette, RW_PALETTE_GREY);
    EXPECT_EQ(p->foreground, 0);
    EXPECT_EQ(p->background, 15);
    // Only the request for colours is ruled out; other requests may be made while the chart is
    // drawn.
    for (const auto &r : requests())
        EXPECT_NE(r.first, WSR_GRID_GROUP) << "a printed chart does not ask";
    sm_rw_structure_free(sb.screen());
}

// A text size of 0 hides the legend's text, but the border width of 2 still asks for a frame. The
// two settings are independent, so the frame must not be dropped along with the text.
TEST_F(ChartComponent, ALegendOfSizeZeroIsNotDrawnButKeepsItsFrame)
{
    ASSERT_EQ(text_vector_set(&d->legend, 0, "Quantity"), 0);
    d->legend_placement = KEPT_LEGEND_LOCATION;
    std::free(d->legend_border_width);
    d->legend_border_width = owned("2");
    std::free(d->legend_text_size);
    d->legend_text_size = owned("0");
    RW_CHART_PLOT p;
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    EXPECT_TRUE(p.legend.frame);
    for (const auto &t : of_kind(rw_chart_shapes(p), RW_CHART_SHAPE::TEXT))
        EXPECT_NE(t.text, "Quantity");
}

TEST_F(ChartComponent, AnAttachedChartFileIsWhatTheChartShows)
{
    EXPECT_EQ(sm_chart_attach(chart, file.c_str(), "windows"), CHART_BAD_DRIVER);
    BOX_REC *plain = sb.box(12, 0, 14, 10);
    EXPECT_EQ(sm_chart_attach(plain, file.c_str(), "grafsmanV"), CHART_NOT_A_CHART);
    RW_CHART_PLOT kept;
    kept.series.push_back(RW_CHART_SERIES{"", {}, {7, 8}});
    ASSERT_EQ(rw_chart_plot_write(kept, file.c_str()), 0);
    // The recording starts only after the refused calls, so the single request found below comes
    // from the successful attach.
    foundation_cells().ws_hook = recording_hook;
    EXPECT_EQ(sm_chart_attach(chart, file.c_str(), "grafsmanV"), CHART_OK);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].first, WSR_CHART_REDRAW_DATA) << "asks for its redraw";
    EXPECT_EQ(requests()[0].second, chart);
    sm_ChartWarning(CHART_START);
    ASSERT_EQ(sm_chart_draw(chart), CHART_OK);
    // The file's 7 and 8 win over the 1, 2, 3 of the settings. The settings are not overwritten:
    // after the detach below the next draw shows 1, 2, 3 again.
    EXPECT_EQ(chart_lib_chart()->series[0].y, (std::vector<double>{7, 8}));
    EXPECT_EQ(sm_chart_attach(chart, nullptr, nullptr), CHART_OK) << "detached";
    ASSERT_EQ(sm_chart_draw(chart), CHART_OK);
    EXPECT_EQ(chart_lib_chart()->series[0].y, (std::vector<double>{1, 2, 3}));
}

TEST_F(ChartComponent, AChartThatGoesTakesItsAttachedFileWithIt)
{
    /* a page of the report viewer shows a chart, the next page another */
    BOX_REC *shown = sb.box(12, 0, 20, 30);
    shown->box_flags |= BX_CHART;
    ASSERT_EQ(chart_desc_read(shown, nullptr, 0, 0), 0);
    // The number is read before the box is freed, since the settings that hold it go with the box.
    // Attached files are filed under this number, and an entry left behind would be found by a
    // chart that got the number later.
    int id = chart_desc_of(shown)->chart_id;
    ASSERT_EQ(sm_chart_attach(shown, file.c_str(), "grafsmanV"), CHART_OK);
    ASSERT_EQ(sm_chart_attach(shown, file.c_str(), "grafsmanV"), CHART_OK) << "attached again: one watcher";
    ASSERT_EQ(chart_lib_state().attached.count(id), 1u);
    box_free(shown);
    EXPECT_EQ(chart_lib_state().attached.count(id), 0u) << "no later chart of that id finds the file";
    /* detached before it goes: nothing left to drop */
    ASSERT_EQ(sm_chart_attach(chart, file.c_str(), "grafsmanV"), CHART_OK);
    ASSERT_EQ(sm_chart_attach(chart, nullptr, nullptr), CHART_OK);
    EXPECT_TRUE(chart_lib_state().attached.empty());
}

TEST_F(ChartComponent, AChangedFieldRedrawsTheChartsItFeeds)
{
    WIDGET_REC *qty = sb.widget(2, 0, 8, "QTY", 4);
    sb.widget(2, 10, 8, "OTHER", 4);
    screen_name_index_build(sb.screen());
    // The field and the chart are found through the current screen and the screen stack, so both
    // are set before the first visit. The stack's base is cleared again when the fixture is torn
    // down, the current screen at the end of the test.
    model().current_screen = sb.screen();
    window_state().stack_base = sb.screen();
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "QTY"), 0);
    foundation_cells().ws_hook = recording_hook;
    sm_chart_visit_all(qty, 0);
    EXPECT_TRUE(requests().empty()) << "nothing while the library is stopped";
    sm_ChartWarning(CHART_START);
    // The same call as before the start, now with the library running, gives exactly one request,
    // for the chart that names QTY as its source.
    sm_chart_visit_all(qty, 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].first, WSR_CHART_REDRAW_DATA);
    EXPECT_EQ(requests()[0].second, chart);
    requests().clear();
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "=1 2"), 0);
    sm_chart_visit_all(qty, 1);
    EXPECT_TRUE(requests().empty()) << "a literal list is fed by no field";
    // A source that names no field gives no redraw on a normal visit, as it cannot be tied to the
    // changed field. With the second argument set to 1 the chart is redrawn all the same. The
    // literal list above stays quiet even then.
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "NOWHERE"), 0);
    sm_chart_visit_all(qty, 0);
    EXPECT_TRUE(requests().empty());
    sm_chart_visit_all(qty, 1);
    EXPECT_EQ(requests().size(), 1u) << "forced: a name that designates nothing";
    model().current_screen = nullptr;
}

} // namespace
