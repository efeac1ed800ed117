/*
 * chartprops_test.cpp - charts: the stored chart data, the settings as
 * properties with their kept values, which settings apply to which chart,
 * the value checks and the series bookkeeping.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/props/chartdesc.h"
#include "korv/model/datacells.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

// Drives chart settings from both ends: stored bytes are read into a record, properties are set
// and read by id, and the record's fields are compared with what the property calls report. The
// fixture supplies one box flagged as a chart, and a test must give it a record with make before
// settings work, since a chart without one refuses them. Data builds the bytes that make reads.
// Many choices have two numbers, the one a caller passes and the one the record keeps, so a test
// often checks both. A change to one setting can open or close others, which makes the order of
// the sets matter.
enum {
    P_TITLE = 30, P_X_VALUE_SOURCE = 171, P_VALUE_SOURCE = 172, P_CHART_TYPE = 176, P_CHART_3D = 178,
    P_LEGEND = 182, P_BAR_STYLE = 184, P_LINE_STYLE = 185, P_LINE_WIDTH = 187, P_SEG_LABEL_SOURCE = 189,
    P_PIE_START_ANGLE = 191, P_PIE_X_POSITION = 193, P_PIE_DIAMETER = 195, P_SEG_LABEL_LOCATION = 196,
    P_X_AXIS_MINIMUM = 199, P_TICK_MAJOR_X = 205, P_LEGEND_PLACEMENT = 213, P_LEGEND_X_POSITION = 217,
    P_HORIZ_ROTATION = 221, P_DEPTH = 223, P_DATA_BASIC_COLOR = 229, P_Y1_AXIS_MINIMUM = 270,
    P_Y2_AXIS_MINIMUM = 282, P_TITLE_TEXT_SIZE = 226,
};
// These numbers mean something only together with a property: PV_PIE and PV_IN are both 10, PV_BAR
// and PV_OUT both 11, PV_XY_PLOT and PV_LEGEND both 12. They are what callers pass, not what the
// record keeps.
enum { PV_PIE = 10, PV_BAR = 11, PV_XY_PLOT = 12, PV_YES = 1, PV_LINE = 41, PV_IN = 10, PV_OUT = 11, PV_LEGEND = 12, PV_CURVE = 42,
       PV_LOCATION = 120 };

class ChartPropsTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        chart = builder->box(2, 1, 12, 40);
        chart->box_flags = BX_CHART;
        cid = id_of(chart);
    }
    void TearDown() override
    {
        // The record is released while the chart box is still at hand, before the base class takes
        // its own fixture down.
        chart_desc_release(chart);
        // The cell is shared by the tests, so the fake reader one of them installs must not reach
        // the next.
        data_cells().ref_parse = nullptr;
        PropsTest::TearDown();
    }
    /* A record made from stored data, filled with the defaults. */
    CHART_DESC *make(const std::vector<unsigned char> &data = {}, int fill = 1)
    {
        // No bytes are passed as a null pointer with length 0, which still gives a record. A
        // second call on the same chart may leave an earlier pointer stale, so callers take the
        // returned one.
        EXPECT_EQ(chart_desc_read(chart, data.empty() ? nullptr : data.data(), static_cast<int>(data.size()), fill),
                  0);
        return chart_desc_of(chart);
    }
    std::string get_str(int prop, int element = 0)
    {
        // Elements count from 1, so 0 is free to mean the plain call without an element. A null
        // result becomes a printable text, which lets a caller ignore it and look at sm_prop_error
        // instead.
        char *s = element ? sm_prop_get_m_str(cid, prop, element) : sm_prop_get_str(cid, prop);
        return s ? s : "<null>";
    }
    int get_int(int prop, int element = 0)
    {
        return element ? sm_prop_get_m_int(cid, prop, element) : sm_prop_get_int(cid, prop);
    }

    BOX_REC *chart = nullptr;
    int cid = 0;
};

/* Stored data: a total length, then items of length, code and payload. */
struct Data {
    // The first two bytes are room for the total length, which done fills in when the size is
    // known.
    std::vector<unsigned char> bytes{0, 0};
    Data &item(int code, const std::string &payload)
    {
        // An item's length counts its own two length bytes and its code, hence the 3: the text
        // "Sales" has 6 bytes with its terminator and gives a length of 9. Lengths are stored high
        // byte first.
        size_t n = payload.size() + 3;
        bytes.push_back(static_cast<unsigned char>(n >> 8));
        bytes.push_back(static_cast<unsigned char>(n & 0xff));
        bytes.push_back(static_cast<unsigned char>(code));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    // The terminator is part of the payload, so an empty text still takes one byte.
    Data &text(int code, const std::string &t) { return item(code, t + std::string(1, '\0')); }
    // A 16-bit value, high byte first: word(6, 2) becomes the bytes 0 5 6 0 2.
    Data &word(int code, int v) { return item(code, std::string{char((v >> 8) & 0xff), char(v & 0xff)}); }
    std::vector<unsigned char> done()
    {
        // The total includes its own two bytes, so a record holding just word(6, 2) has the total
        // 7.
        bytes[0] = static_cast<unsigned char>(bytes.size() >> 8);
        bytes[1] = static_cast<unsigned char>(bytes.size() & 0xff);
        return bytes;
    }
};

// Texts of a vector lie one after the other, each with its terminator; "a" and "b" give four
// bytes. The terminators are added as characters because appending a C string would stop before
// them.
std::string two_texts(const char *a, const char *b) { return std::string(a) + '\0' + b + '\0'; }

/* The calculator's reference reader, taking one name of letters. */
int fake_parse(PARSED_REF *, const char **cursor, int, int, int, const char **)
{
    // Reads lower-case letters only and leaves the cursor on the first other character, so the
    // caller can tell whether something follows the name: on "labels more" it stops at the blank.
    // Returns 0 when at least one letter was read and 1 otherwise.
    const char *p = *cursor;
    while (*p >= 'a' && *p <= 'z')
        ++p;
    bool read = p != *cursor;
    *cursor = p;
    return read ? 0 : 1;
}

// The hook in the window system test is a lambda without captures, so what it sees has to be left
// in globals.
int g_notice_request, g_notice_code, g_notice_kind;
void *g_notice_object;

} // namespace

TEST_F(ChartPropsTest, DescriptorTableHasEveryChartSetting)
{
    int rows = 0, series = 0;
    // The table ends at a row whose flags are 0. Looking up each code must give back the very same
    // row, which fails as soon as two rows share a code.
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags; ++row) {
        ++rows;
        EXPECT_EQ(chart_field_by_code(row->code), row);
        series += (row->flags & CF_SERIES) != 0;
        int type = row->flags & CF_TYPE;
        if (type == CF_SHORT || type == CF_SHORTS) {
            EXPECT_TRUE(row->flags & CF_REQUIRED) << int(row->code);
        }
    }
    // Fixed counts: a setting added to the table, or a change in which ones are per series, has to
    // be matched here.
    EXPECT_EQ(rows, 56);
    EXPECT_EQ(series, 11);
    EXPECT_EQ(chart_field_by_code(3), nullptr);
}

TEST_F(ChartPropsTest, StoredDataReadsAndWritesBackTheSameBytes)
{
    /* in table order and without empty items, so the writer gives them back */
    std::vector<unsigned char> data = Data()
                                          .text(10, "Sales")
                                          .word(6, 2)
                                          .item(2, two_texts("a", "b"))
                                          .item(14, std::string{0, 38, 0, 39})
                                          .item(29, std::string("0\0\0005\0", 5))
                                          .word(43, 87)
                                          .done();
    // Read without filling, as defaults would add items that the stored bytes never had and the
    // comparison at the end would fail.
    CHART_DESC *d = make(data, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->title, "Sales");
    EXPECT_EQ(d->chart_type, 2);
    EXPECT_EQ(chart_series_count(d), 2);
    EXPECT_EQ(short_vector_count(d->bar_style), 2);
    EXPECT_EQ(d->bar_style[1], 39);
    // The payload of code 29 is five bytes, '0', two terminators, '5' and a terminator, which make
    // the three texts "0", "" and "5". An empty text in the middle keeps its place, so the last
    // one stays at index 2.
    ASSERT_EQ(text_vector_count(d->axis_minimum), 3);
    EXPECT_STREQ(d->axis_minimum[2], "5");
    EXPECT_EQ(d->legend_placement, 87);
    EXPECT_EQ(d->orientation, CHART_UNSET); /* not filled */
    EXPECT_NE(d->legend, nullptr);           /* absent vectors are empty ones */
    int length = 0;
    unsigned char *out = chart_desc_write(chart, &length);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(out, out + length), data);
    // The written bytes belong to the caller and come from malloc.
    std::free(out);
}

TEST_F(ChartPropsTest, ReaderSkipsUnknownCodesAndIgnoresOverlongData)
{
    std::vector<unsigned char> data =
        Data().text(3, "unknown").item(12, std::string("x\0y\0z\0", 6)).text(11, "sub").done();
    CHART_DESC *d = make(data, 0);
    // The unknown item comes first, so finding the legend and the subtitle proves that its length
    // was used to step over it.
    ASSERT_EQ(text_vector_count(d->legend), 3);
    EXPECT_STREQ(d->legend[2], "z");
    EXPECT_STREQ(d->subtitle, "sub");
    /* a total length beyond the bytes given: nothing is read */
    data.pop_back();
    // One byte is missing while the total still counts it. Even the legend, whose bytes are all
    // there, is not to be relied on: the data is refused as a whole.
    d = make(data, 0);
    EXPECT_EQ(d->subtitle, nullptr);
    EXPECT_EQ(d->chart_type, CHART_UNSET);
}

TEST_F(ChartPropsTest, KeptValuesTranslateBothWays)
{
    CHART_DESC *d = make();
    struct Case {
        // Here value is what the caller passes, kept is what the record holds afterwards and reads
        // is what the property gives back. The cases run on one record, so the refused 5 must
        // still find the 2 left by the case before it.
        int prop, value, rc, kept, reads;
    } cases[] = {
        {P_CHART_TYPE, PV_BAR, 0, 2, PV_BAR},
        {P_CHART_TYPE, PV_PIE, 0, 1, PV_PIE},
        {P_CHART_TYPE, 2, 0, 2, PV_BAR}, /* a kept value that no row lists passes unchanged */
        {P_CHART_TYPE, 5, PR_E_PROP_VAL, 2, PV_BAR},
        {P_CHART_3D, PV_YES, 0, 20, PV_YES},
        {P_LEGEND_PLACEMENT, PV_LOCATION, 0, 87, PV_LOCATION},
        {P_LEGEND_PLACEMENT, 9999, 0, 89, 9999},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sm_prop_set_int(cid, c.prop, c.value), c.rc) << c.prop << " " << c.value;
        int index;
        // The row leads to the field in the record, so the kept number is checked directly and not
        // through the translation that get_int would apply.
        const CHART_FIELD_ROW *row = chart_field_of_prop(c.prop, 0, &index);
        EXPECT_EQ(*chart_short_at(d, row), c.kept) << c.prop << " " << c.value;
        EXPECT_EQ(get_int(c.prop), c.reads) << c.prop << " " << c.value;
    }
    /* PV_IN translates for segment labels but is not theirs to store */
    ASSERT_EQ(sm_prop_set_int(cid, P_CHART_TYPE, PV_PIE), 0);
    // With the first bar missing after the equals sign the text is refused, although a name list
    // such as "=ab" passes in the value checks below.
    ASSERT_EQ(sm_prop_set_str(cid, P_SEG_LABEL_SOURCE, "=Q1|Q2"), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_str(cid, P_SEG_LABEL_SOURCE, "=|Q1|Q2"), 0);
    // PV_IN is refused as a value, not as a setting that does not apply, because the chart is a
    // pie with a label source by now.
    EXPECT_EQ(sm_prop_set_int(cid, P_SEG_LABEL_LOCATION, PV_IN), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(cid, P_SEG_LABEL_LOCATION, PV_LEGEND), 0);
    EXPECT_EQ(d->seg_label_location, 24);
}

TEST_F(ChartPropsTest, SettingsApplyOnlyWhereTheChartUsesThem)
{
    /* a bar chart with two series: Bar and Line */
    CHART_DESC *d = make(Data().word(6, 2).item(2, two_texts("a", "b")).item(14, std::string{0, 38, 0, 39}).done());
    // All defaults are in place, so title size, depth and pie diameter have values in the record.
    // An error below therefore comes from the rule that the setting does not apply, not from an
    // empty field.
    ASSERT_EQ(chart_defaults_fill(d, 1), 0); /* as the drawing copy is filled */
    struct Case {
        const char *what;
        int prop, element;
        const char *reads; /* null: the error below */
        int error;
    } cases[] = {
        {"bar series has no line width", P_LINE_WIDTH, 1, nullptr, PR_E_PROP},
        {"line series has one", P_LINE_WIDTH, 2, "1", 0},
        {"no third series yet", P_LEGEND, 3, nullptr, PR_E_PROP_ITEM},
        {"a series vector needs its element", P_LEGEND, 0, nullptr, PR_E_PROP_ITEM},
        {"XY only", P_X_VALUE_SOURCE, 1, nullptr, PR_E_PROP},
        {"pie only", P_PIE_DIAMETER, 0, nullptr, PR_E_PROP},
        {"not 3D", P_DEPTH, 0, nullptr, PR_E_PROP},
        {"no title, no title size", P_TITLE_TEXT_SIZE, 0, nullptr, PR_E_PROP},
        {"default placement: no position", P_LEGEND_X_POSITION, 0, nullptr, PR_E_PROP},
        {"the axes of a bar chart", P_TICK_MAJOR_X, 0, "", 0},
    };
    for (const Case &c : cases) {
        std::string got = get_str(c.prop, c.element);
        if (c.reads) {
            // The error is read straight after the get it belongs to. A successful get must also
            // clear what the failing case before it left behind.
            EXPECT_EQ(sm_prop_error(), 0) << c.what;
            EXPECT_EQ(got, c.reads) << c.what;
        } else {
            EXPECT_EQ(sm_prop_error(), c.error) << c.what;
        }
    }
    /* the settings that decide change the answers */
    ASSERT_EQ(sm_prop_set_int(cid, P_CHART_3D, PV_YES), 0);
    EXPECT_EQ(get_str(P_DEPTH), "10");
    ASSERT_EQ(sm_prop_set_str(cid, P_TITLE, "Sales"), 0);
    EXPECT_EQ(get_str(P_TITLE_TEXT_SIZE), "5");
    ASSERT_EQ(sm_prop_set_int(cid, P_LEGEND_PLACEMENT, PV_LOCATION), 0);
    get_str(P_LEGEND_X_POSITION);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP); /* a location, not a position */
    // Series 1 was a bar without a line width; as a curve it has one, and the default is already
    // there to be read.
    ASSERT_EQ(sm_prop_set_m_int(cid, P_BAR_STYLE, 1, PV_CURVE), 0);
    EXPECT_EQ(get_str(P_LINE_WIDTH, 1), "1");
    /* on a pie chart only the first value source is left */
    ASSERT_EQ(sm_prop_set_int(cid, P_CHART_TYPE, PV_PIE), 0);
    EXPECT_EQ(get_str(P_VALUE_SOURCE, 1), "a");
    get_str(P_LEGEND, 1);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    get_str(P_VALUE_SOURCE, 2);
    // The second source now fails for its element, while the legend before it fails as a setting
    // that a pie does not have.
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    EXPECT_EQ(get_str(P_PIE_DIAMETER), "30");
}

TEST_F(ChartPropsTest, AValueSourceAddsAndRemovesASeries)
{
    // Code 59 stores the colours 9 and 10 for the two series, values that differ from the
    // defaults, so kept entries can be told from filled ones.
    CHART_DESC *d = make(Data().word(6, 2).item(2, two_texts("a", "b")).item(59, std::string{0, 9, 0, 10}).done());
    ASSERT_EQ(sm_prop_set_m_str(cid, P_VALUE_SOURCE, 3, "=1|2"), PR_E_PROP_VAL);
    // Element 3 is one past the two series, and a text stored there appends a series.
    ASSERT_EQ(sm_prop_set_m_str(cid, P_VALUE_SOURCE, 3, "=|1|2"), 0);
    ASSERT_EQ(chart_series_count(d), 3);
    /* every per-series setting has an entry for the new series: its default */
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags; ++row) {
        if (!(row->flags & CF_SERIES))
            continue;
        if ((row->flags & CF_TYPE) == CF_TEXTS)
            EXPECT_EQ(text_vector_count(*chart_texts_at(d, row)), 3) << int(row->code);
        else
            EXPECT_EQ(short_vector_count(*chart_shorts_at(d, row)), 3) << int(row->code);
    }
    EXPECT_EQ(d->bar_style[2], 38);
    EXPECT_EQ(d->data_basic_color[2], 2); /* third colour of the list */
    EXPECT_EQ(d->data_basic_color[1], 10); /* the stored ones kept */
    EXPECT_STREQ(d->line_width[2], "1");
    /* emptied, the middle series goes away and the later one moves down */
    ASSERT_EQ(sm_prop_set_m_str(cid, P_VALUE_SOURCE, 2, ""), 0);
    ASSERT_EQ(chart_series_count(d), 2);
    EXPECT_STREQ(d->value_source[1], "=|1|2");
    EXPECT_EQ(short_vector_count(d->data_basic_color), 2);
    EXPECT_EQ(d->data_basic_color[1], 2);
    /* an empty text past the series adds nothing */
    ASSERT_EQ(sm_prop_set_m_str(cid, P_VALUE_SOURCE, 3, ""), 0);
    EXPECT_EQ(chart_series_count(d), 2);
    EXPECT_EQ(short_vector_count(d->bar_style), 2);
}

TEST_F(ChartPropsTest, AxisRowsAddressTheirAxis)
{
    // The three axis minimums share one vector in the record: index 0 is x, 1 is y1 and 2 is y2.
    // The property chooses the index.
    CHART_DESC *d = make(Data().word(6, 2).done());
    ASSERT_EQ(sm_prop_set_str(cid, P_Y1_AXIS_MINIMUM, "-5"), 0);
    ASSERT_EQ(sm_prop_set_m_str(cid, P_X_AXIS_MINIMUM, 5, "1,5"), PR_E_PROP_VAL); /* '.' is the decimal */
    // Element 5 is given, yet the value lands at index 0 and the vector stays at three entries:
    // the row fixes the place and the element has no say.
    ASSERT_EQ(sm_prop_set_m_str(cid, P_X_AXIS_MINIMUM, 5, "1.5"), 0);
    ASSERT_EQ(sm_prop_set_str(cid, P_Y2_AXIS_MINIMUM, "7"), 0);
    ASSERT_EQ(text_vector_count(d->axis_minimum), 3);
    EXPECT_STREQ(d->axis_minimum[0], "1.5");
    EXPECT_STREQ(d->axis_minimum[1], "-5");
    EXPECT_STREQ(d->axis_minimum[2], "7");
    /* y_axis_minimum is the y1 row under its other name */
    EXPECT_EQ(sm_prop_name_to_id("y_axis_minimum"), P_Y1_AXIS_MINIMUM);
    // Defaults of an axis vector depend on the position, so x and y1 start with different
    // locations.
    EXPECT_EQ(d->axis_location[0], 77);
    EXPECT_EQ(d->axis_location[1], 75);
}

TEST_F(ChartPropsTest, ValueChecksRefuseWhatTheChartCannotUse)
{
    CHART_DESC *d = make(Data().word(6, 1).word(8, 20).done()); /* a 3D pie */
    // Installed before the sets, since a source that is a plain name is checked through this
    // reader.
    data_cells().ref_parse = fake_parse;
    struct Case {
        int prop;
        const char *value;
        bool accepted;
    } cases[] = {
        {P_PIE_DIAMETER, "200", true},   {P_PIE_DIAMETER, "200.5", false}, {P_PIE_DIAMETER, "", false},
        {P_PIE_X_POSITION, "12.5 ", true}, {P_PIE_X_POSITION, "12x", false}, {P_PIE_X_POSITION, "", true},
        {P_PIE_START_ANGLE, "359", true}, {P_PIE_START_ANGLE, "360", false}, {P_PIE_START_ANGLE, "1.5", false},
        {P_DEPTH, "100", true},          {P_DEPTH, "-1", false},
        {P_SEG_LABEL_SOURCE, "labels", true}, {P_SEG_LABEL_SOURCE, "labels more", false},
        {P_SEG_LABEL_SOURCE, "=a|b", false},  {P_SEG_LABEL_SOURCE, "=ab", true},
        {P_VALUE_SOURCE, "sales", true},
    };
    for (const Case &c : cases) {
        // The old value is fetched first so that a refused set can be shown to have left it alone.
        std::string old = get_str(c.prop, c.prop == P_VALUE_SOURCE ? 1 : 0);
        // A value source is a vector and needs its element. Setting element 1 also creates the
        // first series, which the colour checks at the end need.
        int rc = c.prop == P_VALUE_SOURCE ? sm_prop_set_m_str(cid, c.prop, 1, c.value)
                                          : sm_prop_set_str(cid, c.prop, c.value);
        EXPECT_EQ(rc, c.accepted ? 0 : PR_E_PROP_VAL) << c.prop << " '" << c.value << "'";
        EXPECT_EQ(get_str(c.prop, c.prop == P_VALUE_SOURCE ? 1 : 0), c.accepted ? c.value : old)
            << c.prop << " '" << c.value << "'";
    }
    /* the axes of a bar chart */
    ASSERT_EQ(sm_prop_set_int(cid, P_CHART_TYPE, PV_BAR), 0);
    EXPECT_EQ(sm_prop_set_str(cid, P_TICK_MAJOR_X, "0"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(cid, P_TICK_MAJOR_X, "0.5"), 0);
    EXPECT_EQ(sm_prop_set_str(cid, P_HORIZ_ROTATION, "91"), PR_E_PROP_VAL);
    /* free colour numbers, but never the vector's own marks */
    EXPECT_EQ(sm_prop_set_m_int(cid, P_DATA_BASIC_COLOR, 1, 130), 0);
    EXPECT_EQ(sm_prop_set_m_int(cid, P_DATA_BASIC_COLOR, 1, -1), PR_E_PROP_VAL);
    EXPECT_EQ(short_vector_count(d->data_basic_color), 1);
    EXPECT_EQ(d->data_basic_color[0], 130);
}

TEST_F(ChartPropsTest, AStoreTellsTheWindowSystemAboutTheChart)
{
    // The record is made before the hook is installed, so only the property set can cause the
    // notice.
    make(Data().word(6, 2).done());
    g_notice_request = 0;
    foundation_cells().ws_hook = [](int request, int code, void *data) {
        auto *notice = static_cast<int32_t *>(data);
        g_notice_request = request;
        g_notice_code = code;
        g_notice_kind = notice[0];
        // The notice starts with a 32-bit kind, and the object's address follows at the next
        // pointer-sized slot, at byte 8 where pointers have 8 bytes. Copying the bytes avoids
        // reading the slot through another type.
        std::memcpy(&g_notice_object, static_cast<char *>(data) + sizeof(void *), sizeof(void *));
        return 0;
    };
    ASSERT_EQ(sm_prop_set_int(cid, P_CHART_TYPE, PV_XY_PLOT), 0);
    EXPECT_EQ(g_notice_request, 3081);
    EXPECT_EQ(g_notice_code, 58);
    EXPECT_EQ(g_notice_kind, OBJ_BOX);
    EXPECT_EQ(g_notice_object, chart);
    // Cleared again, as the request left by the successful set would hide whether the refused one
    // sent a notice.
    g_notice_request = 0;
    EXPECT_EQ(sm_prop_set_int(cid, P_CHART_TYPE, 7), PR_E_PROP_VAL);
    EXPECT_EQ(g_notice_request, 0); /* nothing stored, nothing told */
}

TEST_F(ChartPropsTest, OnlyAChartWithARecordHasChartSettings)
{
    // The box is flagged as a chart but has no record yet, and the object itself is refused.
    // Below, with a record but without the flag, the error changes to PR_E_PROP.
    get_str(P_TITLE);
    EXPECT_EQ(sm_prop_error(), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_str(cid, P_TITLE, "x"), PR_E_OBJ_TYPE);
    make();
    chart->box_flags = BX_BOX;
    get_str(P_TITLE);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    chart->box_flags = BX_CHART;
    // Only the flag was switched, so the record is still there and answers again.
    EXPECT_EQ(get_str(P_TITLE), "");
    EXPECT_EQ(sm_prop_error(), 0);
}

TEST_F(ChartPropsTest, DefaultsFillKeepsWhatIsSet)
{
    // Read raw so that both fill levels can be seen in turn. The second source is empty but still
    // counts as a series, which is why the vectors below have an entry at index 1.
    CHART_DESC *d = make(Data().word(6, 1).text(55, "7").item(2, two_texts("a", "")).done(), 0);
    ASSERT_EQ(chart_defaults_fill(d, 0), 0);
    EXPECT_STREQ(d->text_size, "7");
    EXPECT_EQ(d->title_text_size, nullptr); /* not required, not all */
    EXPECT_STREQ(d->pie_diameter, "30");    /* required */
    EXPECT_EQ(d->pie_direction, 33);
    ASSERT_EQ(chart_defaults_fill(d, 1), 0);
    EXPECT_STREQ(d->title_text_size, "5");
    EXPECT_STREQ(d->vert_rotation, "30"); /* on a pie chart */
    EXPECT_STREQ(d->line_width[1], "1");
    // The default colour follows the series' position: index 1 gets 1, just as index 2 gets 2 for
    // an added series.
    EXPECT_EQ(d->data_basic_color[1], 1);
    EXPECT_EQ(short_vector_count(d->y_axis), 2);
}

TEST_F(ChartPropsTest, ACopyOwnsItsOwnSettings)
{
    CHART_DESC *d = make(Data().word(6, 2).text(10, "T").item(2, two_texts("a", "b")).done());
    BOX_REC *other = builder->box(14, 1, 20, 40);
    other->box_flags = BX_CHART;
    ASSERT_EQ(chart_desc_copy_new(chart, other, 0), 0);
    CHART_DESC *c = chart_desc_of(other);
    ASSERT_NE(c, nullptr);
    // The copy must point to its new box and carry an id of its own. Different addresses for the
    // title and the sources show that nothing is shared, so either record can be freed first.
    EXPECT_EQ(c->chart, other);
    EXPECT_NE(c->chart_id, d->chart_id);
    EXPECT_NE(c->title, d->title);
    EXPECT_STREQ(c->title, "T");
    ASSERT_EQ(chart_series_count(c), 2);
    EXPECT_NE(c->value_source, d->value_source);
    EXPECT_EQ(c->bar_style[1], 38);
    /* freed by the model, the copy's texts and vectors go with it (the
       leak checker watches) */
    EXT_BLOCK *block = ext_block_detach(other, EXT_CHART, 0);
    ASSERT_NE(block, nullptr);
    // Cut off from any neighbours, the block is a chain of one when it is handed over to be freed.
    block->next = nullptr;
    ext_chain_free(other, &block);
    EXPECT_EQ(chart_desc_of(other), nullptr);
}

TEST_F(ChartPropsTest, AScreenFileKeepsTheChartData)
{
    make(Data().word(6, 2).done());
    ASSERT_EQ(sm_prop_set_str(cid, P_TITLE, "Sales"), 0);
    ASSERT_EQ(sm_prop_set_m_str(cid, P_VALUE_SOURCE, 1, "=|1|2"), 0);
    // Storing the second source creates the series whose bar style is set next, so these sets
    // cannot be swapped.
    ASSERT_EQ(sm_prop_set_m_str(cid, P_VALUE_SOURCE, 2, "=|3|4"), 0);
    ASSERT_EQ(sm_prop_set_m_int(cid, P_BAR_STYLE, 2, PV_LINE), 0);
    int rc = 0;
    // The screen goes out to bytes and comes back as a separate one, which this test owns and
    // frees at the end.
    SCREEN_REC *read = screen_from_bytes(screen_file_bytes(builder->screen()), &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_NE(read, nullptr);
    BOX_REC *box = read->boxes;
    // Boxes are a linked list and the chart need not be its first entry.
    while (box && !(box->box_flags & BX_CHART))
        box = box->next;
    ASSERT_NE(box, nullptr);
    CHART_DESC *d = chart_desc_of(box);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->title, "Sales");
    EXPECT_EQ(d->chart_type, 2);
    ASSERT_EQ(chart_series_count(d), 2);
    EXPECT_STREQ(d->value_source[1], "=|3|4");
    // PV_LINE went in as 41 and is kept as 39, so the file carries the kept number.
    EXPECT_EQ(d->bar_style[1], 39);
    EXPECT_EQ(d->orientation, 18); /* filled as it was read */
    screen_free(read);
}
