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

#include "korv/props/chartdesc.h"
#include "korv/model/datacells.h"
#include "korv/model/modelinstall.h"
#include "korv/qpl/qplinstall.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/screen.h"
#include "rw_fixture.h"
#include "rwchart.h"
#include "rwpicture.h"
#include "screen_builder.h"

namespace {

class RwCharts : public RwTest {
  protected:
    void TearDown() override
    {
        std::remove(file.c_str());
        RwTest::TearDown();
    }
    std::string slurp() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string file = "/tmp/rwchart_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

/* A text the chart's settings own (they free it with free). */
char *owned(const char *text)
{
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

RW_CHART_PLOT bars_of(std::vector<std::vector<double>> series)
{
    RW_CHART_PLOT p;
    p.type = RW_CHART_BAR;
    for (auto &y : series)
        p.series.push_back(RW_CHART_SERIES{"", {}, y});
    return p;
}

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

TEST_F(RwCharts, ChartFileKeepsThePlot)
{
    RW_CHART_PLOT p;
    p.type = RW_CHART_XY;
    p.orientation = 17;
    p.title = "Sales (net)\nper month";
    p.has_y_max = true;
    p.y_max = 250.5;
    p.labels = {"Jan", "", "M|r"};
    p.series.push_back(RW_CHART_SERIES{"North", {1, 2, 3}, {0.25, NAN, -7}});
    p.series.push_back(RW_CHART_SERIES{"", {1, 2}, {1e6, 3}});
    ASSERT_EQ(rw_chart_plot_write(p, file.c_str()), 0);
    RW_CHART_PLOT q;
    ASSERT_EQ(rw_chart_plot_read(file.c_str(), &q), 0) << slurp();
    EXPECT_EQ(q.type, RW_CHART_XY);
    EXPECT_EQ(q.orientation, 17);
    EXPECT_EQ(q.title, "Sales (net) per month") << "a text stays on its line";
    EXPECT_TRUE(q.has_y_max);
    EXPECT_FALSE(q.has_y_min);
    EXPECT_EQ(q.y_max, 250.5);
    EXPECT_EQ(q.labels, p.labels);
    ASSERT_EQ(q.series.size(), 2u);
    EXPECT_EQ(q.series[0].legend, "North");
    EXPECT_EQ(q.series[0].x, p.series[0].x);
    ASSERT_EQ(q.series[0].y.size(), 3u);
    EXPECT_EQ(q.series[0].y[0], 0.25);
    EXPECT_TRUE(std::isnan(q.series[0].y[1]));
    EXPECT_EQ(q.series[1].y, p.series[1].y);
}

TEST_F(RwCharts, ChartFilesThatAreRefused)
{
    const std::string head = "korv-chart 1\n";
    std::string thirteen = head;
    for (int i = 0; i < 13; ++i)
        thirteen += "series s\n";
    std::string many = head + "series s\n";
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
    };
    for (const auto &[data, why] : cases) {
        RW_CHART_PLOT p;
        EXPECT_EQ(rw_chart_plot_parse(data.data(), data.size(), &p), -1) << why;
    }
    RW_CHART_PLOT p;
    EXPECT_EQ(rw_chart_plot_read(file.c_str(), &p), -1) << "no file";
}

TEST_F(RwCharts, BarsStandInProportionAndMissingValuesLeaveAGap)
{
    RW_CHART_PLOT p = bars_of({{10, 20, NAN, 40}, {5}});
    auto fills = of_kind(rw_chart_shapes(p), RW_CHART_SHAPE::FILL);
    /* category by category: 10 and 5, then 20, then (a gap) 40 */
    ASSERT_EQ(fills.size(), 4u) << "three bars of the first series, one of the second";
    EXPECT_NEAR(height_of(fills[1]), height_of(fills[0]) / 2, 1e-6);
    EXPECT_NEAR(height_of(fills[2]), 2 * height_of(fills[0]), 1e-6);
    EXPECT_NEAR(height_of(fills[3]), 4 * height_of(fills[0]), 1e-6);
    EXPECT_EQ(fills[0].shade, rw_chart_series_shade(0));
    EXPECT_EQ(fills[1].shade, rw_chart_series_shade(1)) << "second series, first category";
    EXPECT_EQ(fills[2].shade, rw_chart_series_shade(0));
    EXPECT_LT(fills[1].points[0], fills[2].points[0]) << "categories run left to right";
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
    for (const auto &t : of_kind(rw_chart_shapes(small), RW_CHART_SHAPE::TEXT))
        quarter = quarter || t.text == "0.25" || t.text == "0.2";
    EXPECT_TRUE(quarter);
    /* horizontal bars grow to the right */
    RW_CHART_PLOT across = bars_of({{10, 30}});
    across.orientation = RW_CHART_HORIZONTAL;
    auto bars = of_kind(rw_chart_shapes(across), RW_CHART_SHAPE::FILL);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(std::fabs(bars[1].points[2] - bars[1].points[0]), 3 * std::fabs(bars[0].points[2] - bars[0].points[0]),
                1e-6);
}

TEST_F(RwCharts, SeriesAndSegmentShades)
{
    const int series[] = {4, 11, 14, 13, 1, 3, 12, 2, 9, 5, 10, 7, 4};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(rw_chart_series_shade(i), series[i]) << i;
    /* pie segments count the table from 1; 14 segments take the 13th and
       14th from the sequence's 7th and 8th entries (10 and 2) */
    struct Case {
        int segment, count, entry;
    } cases[] = {{0, 3, 0}, {1, 3, 14}, {11, 12, 15}, {12, 14, 9}, {13, 14, 1}, {12, 20, 0}, {13, 20, 14}};
    for (const Case &c : cases)
        EXPECT_EQ(rw_chart_segment_shade(c.segment, c.count), c.entry) << c.segment << " of " << c.count;
    EXPECT_EQ(rw_chart_grey(0), 0);
    EXPECT_EQ(rw_chart_grey(14), 127);
    EXPECT_EQ(rw_chart_grey(15), 255);
}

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
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "a");
    EXPECT_EQ(texts[1].text, "c");
}

TEST_F(RwCharts, GifPictureReadsBackPixelForPixel)
{
    /* noise fills the code table several times over */
    const int w = 157, h = 131;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h);
    unsigned seed = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels[i] = static_cast<unsigned char>(i % 97 < 40 ? (seed >> 16) % 16 : (i / 7) % 3);
    }
    unsigned char palette[16][3];
    for (int i = 0; i < 16; ++i) {
        palette[i][0] = static_cast<unsigned char>(i * 16);
        palette[i][1] = static_cast<unsigned char>(255 - i * 16);
        palette[i][2] = static_cast<unsigned char>(i);
    }
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(rw_gif_encode(f, pixels.data(), w, h, palette, -1), 0);
    std::fclose(f);
    char **lines = sm_rw_gif_read(file.c_str());
    ASSERT_NE(lines, nullptr);
    RW_PICTURE picture{};
    ASSERT_EQ(sm_rw_xpm_decode(lines, &picture), 0);
    sm_rw_xpm_free(lines);
    ASSERT_EQ(picture.width, w);
    ASSERT_EQ(picture.height, h);
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const unsigned char *rgb = picture.pixels + i * 3;
        const unsigned char *want = palette[pixels[i]];
        wrong += rgb[0] != want[0] || rgb[1] != want[1] || rgb[2] != want[2];
    }
    std::free(picture.pixels);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(rw_gif_encode(nullptr, pixels.data(), w, h, palette, -1), -1);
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
    for (int i = 0; i < picture.width * picture.height; ++i)
        found += picture.pixels[i * 3] == grey;
    std::free(picture.pixels);
    EXPECT_GT(found, 100);
    EXPECT_EQ(rw_chart_gif_write(p, file.c_str(), 0, 90, 0), -1);
    EXPECT_EQ(rw_chart_gif_write(p, file.c_str(), 5000, 90, 0), -1);
}

TEST_F(RwCharts, EpsDrawingKeepsToItsExtentsAndHidesItsTexts)
{
    RW_CHART_PLOT p = bars_of({{3, 4}});
    p.title = "showpage (a\\b)";
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(rw_chart_eps_write(p, f), 0);
    std::fclose(f);
    std::string eps = slurp();
    EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 150 862 2400 2438\n", 0), 0u);
    /* the only "showpage" is the drawing's end */
    EXPECT_EQ(eps.find("showpage"), eps.find("showpage\n%%EOF"));
    EXPECT_NE(eps.find("<73686f7770616765202861"), std::string::npos) << "the title as hexadecimal";
    std::istringstream words(eps.substr(eps.find("%%EndComments")));
    std::string word, x, y;
    int points = 0;
    while (words >> word) {
        if (word == "moveto" || word == "lineto") {
            double u = std::atof(x.c_str()), v = std::atof(y.c_str());
            EXPECT_TRUE(u >= 150 && u <= 2400 && v >= 862 && v <= 2438) << u << " " << v;
            ++points;
        }
        x = y;
        y = word;
    }
    EXPECT_GT(points, 10);
}

/* A chart on a screen: settings in its record, data from a literal list
   and from a field's occurrences. */
class RwChartOfSettings : public RwCharts {
  protected:
    void SetUp() override
    {
        RwCharts::SetUp();
        scan_refs_install();
        qpl_reference_reader_install();
        chart_fields_init();
        chart = sb.box(0, 20, 10, 50);
        chart->box_flags |= BX_CHART;
        ASSERT_EQ(chart_desc_read(chart, nullptr, 0, 0), 0);
        d = chart_desc_of(chart);
        ASSERT_NE(d, nullptr);
        d->chart_type = RW_CHART_BAR;
    }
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
    for (int i = 0; i < 4; ++i) {
        std::snprintf(qty->elements[i].text, 9, "%s", values[i]);
        std::snprintf(who->elements[i].text, 9, "%s", names[i]);
    }
    screen_name_index_build(sb.screen());
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "QTY"), 0);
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
    EXPECT_EQ(p.labels, (std::vector<std::string>{"Ann", "Bo", "Cy"})) << "up to the last occurrence with a text";

    /* the x axis's maximum limits the values a bar chart takes */
    ASSERT_EQ(text_vector_set(&d->axis_maximum, 0, "2"), 0);
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    EXPECT_EQ(p.series[0].y.size(), 2u);
    EXPECT_EQ(p.labels.size(), 3u) << "labels are not values";
    /* a legend text size below 0.01 shows no legend */
    d->legend_text_size = owned("0");
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    EXPECT_EQ(p.series[0].legend, "");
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
    EXPECT_EQ(p.series[1].x, p.series[0].x) << "the previous series' x values";
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "=5"), 0);
    ASSERT_EQ(rw_chart_plot_of(chart, &p), 0);
    EXPECT_EQ(p.series[0].x, (std::vector<double>{1, 2})) << "at least two";
}

TEST_F(RwChartOfSettings, SavedForAnItemAndRenderedOnce)
{
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "=1 2 3"), 0);
    RW_ITEM_CHART *c = sm_rw_chart_save(chart);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->file, nullptr);
    std::string saved = c->file;
    EXPECT_EQ(saved.substr(saved.size() - 2), ".v");
    RW_CHART_PLOT p;
    ASSERT_EQ(rw_chart_plot_read(saved.c_str(), &p), 0);
    EXPECT_EQ(p.series[0].y, (std::vector<double>{1, 2, 3}));
    sm_rw_chart_export(&c->file, 0);
    ASSERT_NE(c->file, nullptr);
    std::string eps = c->file;
    EXPECT_EQ(eps.substr(eps.size() - 4), ".eps");
    EXPECT_EQ(std::fopen(saved.c_str(), "rb"), nullptr) << "the chart file is replaced";
    /* the window system's metafile is not made here: the name goes */
    ASSERT_EQ(rw_chart_plot_write(p, saved.c_str()), 0);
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
    EXPECT_EQ(sm_chart_export(plain, file.c_str(), "grafsmanV"), -7);
    EXPECT_EQ(sm_rw_chart_save(plain), nullptr);
    EXPECT_EQ(sm_chart_render_file(file.c_str(), "windows", "x.eps", "eps"), -14);
}

} // namespace
