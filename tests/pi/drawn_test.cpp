/*
 * Follows labels, boxes, lines and charts from the model's records to the platform. Opening a
 * screen and flushing makes their records and windows; later requests arrive through the window
 * system hook, which mostly leaves marks on the record, and the next flush turns these into
 * platform calls and clears them. The tests therefore look at a record before the flush and at the
 * recorded operations after it. Flags and properties that decide what gets built have to be set
 * before open().
 */
#include <string>
#include <vector>

#include "korv/foundation/fcells.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/screenstack.h"
#include "korv/props/chartdesc.h"
#include "korv/platformops.h"
#include "korv/report/chart.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "groupacc.h"
#include "pi_fixture.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "updates.h"
#include "workq.h"

namespace {

/* A screen with a text region at line 2, column 5, a box over lines 1-5
   and columns 1-20 and a horizontal line on line 7, in cells of 8 by 16
   pixels; built on the recording platform. */
class Drawn : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    SCREEN_REC *s = nullptr;
    REGION_REC *label = nullptr;
    BOX_REC *box = nullptr;
    BOX_REC *line = nullptr;
    WIDGET_REC *text = nullptr;
    void SetUp() override
    {
        PiTest::SetUp();
        model_reset();
        platform->on(PO_SCREEN_CELL, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = 8;
            r->y = 16;
            return 0;
        });
        text = b.widget(10, 2, 10, "text");
        text->widget_type = 2;
        label = b.region(2, 5, "Customer");
        box = b.box(1, 1, 5, 20);
        line = b.box(7, 0, 7, 39);
        s = b.screen();
    }
    // Leaves the screen with its first sync done. Tests call it themselves instead of SetUp doing
    // so, because some change box_flags, properties or platform answers beforehand.
    void open()
    {
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        ASSERT_NE(sm_pi_screen_of_screen(s), nullptr);
    }
    void TearDown() override
    {
        // After CloseDestroysEveryRecord this is the second close of the same screen, so closing
        // has to accept a screen that is already closed.
        sm_pi_screen_close(b.screen(), 0);
        sm_pi_flush();
        model_reset();
        PiTest::TearDown();
    }
    static int hook(int code, int value, void *data) { return sm_pi_window_system_hook(code, value, data); }
    int count(int op) const { return platform->count(op); }
};

TEST_F(Drawn, WindowBuildsLabelsAndGroupsMeasuredInPixels)
{
    open();
    PI_LABEL *l = sm_pi_label_of(label);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->x, 5 * 8);
    EXPECT_EQ(l->y, 2 * 16);
    EXPECT_EQ(count(PO_LABEL_RECORD), 1);
    EXPECT_EQ(count(PO_LABEL_WINDOW), 1);
    PI_GROUP *g = sm_pi_group_of(box);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, GK_BOX);
    EXPECT_EQ(g->left, 8);
    EXPECT_EQ(g->top, 16);
    EXPECT_EQ(g->right, 21 * 8 - 1);
    EXPECT_EQ(g->bottom, 6 * 16 - 1);
    EXPECT_EQ(g->screen, sm_pi_screen_of_screen(s));
    /* the box's window first, then the line's */
    std::vector<int> kinds = platform->values(PO_GROUP_WINDOW);
    EXPECT_EQ(kinds, (std::vector<int>{GK_BOX, GK_HLINE}));
}

TEST_F(Drawn, LineWithoutThicknessIsOnePixelHigh)
{
    // The platform refuses to name a thickness. The line then falls back to one pixel, which with
    // inclusive edges means that top and bottom are equal.
    platform->always(PO_LINE_THICKNESS, -2);
    open();
    PI_GROUP *g = sm_pi_group_of(line);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, GK_HLINE);
    EXPECT_EQ(g->top, 7 * 16);
    EXPECT_EQ(g->bottom, g->top);
}

TEST_F(Drawn, LineTakesThePlatformsThickness)
{
    platform->on(PO_LINE_THICKNESS, [](int, void *data) {
        static_cast<PI_THICKNESS_REQ *>(data)->width = 3;
        return 0;
    });
    open();
    PI_GROUP *g = sm_pi_group_of(line);
    ASSERT_NE(g, nullptr);
    // Three pixels from 7 * 16 = 112 cover 112, 113 and 114, hence top + 2.
    EXPECT_EQ(g->bottom, g->top + 2);
}

TEST_F(Drawn, ChartRedrawMarkedTwiceIsSentOnce)
{
    // The kind of a group is taken from the flags when its record is made, so the box must become
    // a chart before open().
    box->box_flags = BX_CHART;
    open();
    platform->clear();
    EXPECT_EQ(hook(WSR_CHART_REDRAW, 0, box), 0);
    EXPECT_EQ(hook(WSR_CHART_REDRAW, 0, box), 0);
    // Until the flush the request is only a mark on the group. Setting it twice leaves one mark,
    // and so one update.
    EXPECT_TRUE(sm_pi_group_has_change(sm_pi_group_of(box), PGC_CHART_REDRAW));
    sm_pi_flush();
    EXPECT_EQ(count(PO_GROUP_UPDATE), 1);
    EXPECT_FALSE(sm_pi_group_has_change(sm_pi_group_of(box), PGC_CHART_REDRAW));
    sm_pi_flush();
    EXPECT_EQ(count(PO_GROUP_UPDATE), 1) << "the mark is used up";
}

TEST_F(Drawn, ChartIsDrawnByTheLibraryOnceAndWithItsDataOnlyWhenChanged)
{
    // The library is put into its stopped state first, so that CHART_STARTED below can only come
    // from opening the chart's window.
    sm_ChartWarning(CHART_STOP);
    box->box_flags = BX_CHART;
    open();
    EXPECT_EQ(sm_chart_state(), CHART_STARTED) << "its window starts the chart library";
    sm_pi_flush();
    // The recorded value tells whether the refresh carries data: 1 with it, 0 without. A chart's
    // first drawing needs the data.
    EXPECT_EQ(platform->values(PO_CHART_REFRESH), std::vector<int>{1}) << "the next sync draws it with its data";
    platform->clear();
    /* a redraw marked twice refreshes once, without new data */
    EXPECT_EQ(hook(WSR_CHART_REDRAW, 0, box), 0);
    EXPECT_EQ(hook(WSR_CHART_REDRAW, 0, box), 0);
    sm_pi_flush();
    EXPECT_EQ(platform->values(PO_CHART_REFRESH), std::vector<int>{0});
    platform->clear();
    EXPECT_EQ(hook(WSR_CHART_REDRAW_DATA, 0, box), 0);
    EXPECT_EQ(hook(WSR_CHART_REDRAW_DATA, 0, box), 0);
    sm_pi_flush();
    EXPECT_EQ(platform->values(PO_CHART_REFRESH), std::vector<int>{1});
    // The data mark has to go with the refresh, or every later plain redraw would send the data
    // again.
    EXPECT_FALSE(sm_pi_group_has_change(sm_pi_group_of(box), PGC_CHART_DATA));
    /* nothing while the library is stopped */
    platform->clear();
    sm_ChartWarning(CHART_STOP);
    // Called directly rather than by a flush, so the count of 0 shows that the refresh itself
    // stops when the library is not running.
    EXPECT_EQ(sm_pi_chart_refresh_changed(sm_pi_group_of(box)), 0);
    EXPECT_EQ(count(PO_CHART_REFRESH), 0);
    EXPECT_EQ(sm_pi_chart_refresh(nullptr), 0);
}

// Each request is tried against a kind of group. A refused one answers PI_NO_RECORD and must leave
// no mark; an accepted one answers 0 and must leave some mark. Charts take the 16 request but none
// of the other three, and the grid refuses 32.
TEST_F(Drawn, StyleMasksOnlyForBoxes)
{
    struct Case {
        uint32_t flags;
        int request;
        int answer;
    } const cases[] = {
        {BX_CHART, WSR_GROUP_ATTR_8, PI_NO_RECORD}, {BX_CHART, WSR_GROUP_ATTR_4, PI_NO_RECORD},
        {BX_CHART, WSR_GROUP_ATTR_32, PI_NO_RECORD}, {BX_CHART, WSR_GROUP_ATTR_16, 0},
        {BX_BOX, WSR_GROUP_ATTR_8, 0},              {BX_LAYOUT, WSR_GROUP_ATTR_4, 0},
        {BX_GRID, WSR_GROUP_ATTR_32, PI_NO_RECORD},
    };
    open();
    PI_GROUP *g = sm_pi_group_of(box);
    for (const Case &c : cases) {
        box->box_flags = c.flags;
        // The record was made for the flags at opening time, so its kind is worked out again for
        // each case. The changes are zeroed to keep one case's marks out of the next.
        g->kind = static_cast<uint8_t>(sm_pi_group_kind_of(box));
        g->changes = 0;
        EXPECT_EQ(hook(c.request, 0, box), c.answer) << c.flags << " " << c.request;
        EXPECT_EQ(g->changes != 0, c.answer == 0) << c.flags << " " << c.request;
    }
}

TEST_F(Drawn, ChartColoursRedrawWithData)
{
    box->box_flags = BX_CHART;
    open();
    EXPECT_EQ(hook(WSR_GROUP_COLOURS, 0, box), 0);
    PI_GROUP *g = sm_pi_group_of(box);
    // The whole set of marks is compared, so a further mark beside redraw and data would fail as
    // well. No flush may come before this, as it would use the marks up.
    EXPECT_EQ(g->changes, PGC_CHART_REDRAW_DATA);
}

TEST_F(Drawn, LabelRequestsWithoutWindowWaitForIt)
{
    EXPECT_EQ(sm_pi_label_create_request(label), PI_NO_RECORD) << "no PI_SCREEN yet";
    // This test needs the state between opening and the first flush, which open() would already
    // have passed.
    ASSERT_EQ(sm_pi_screen_open(s), 0);
    EXPECT_EQ(hook(WSR_LABEL_NEW, 0, label), 0);
    // Before the first sync the request is accepted but not queued, because the window's own
    // creation makes the label. Queueing it too would risk a second label window, and the count
    // below allows one.
    EXPECT_EQ(sm_pi_screen_of_screen(s)->labels_to_create, nullptr) << "made with the window";
    sm_pi_flush();
    EXPECT_EQ(count(PO_LABEL_WINDOW), 1);
}

TEST_F(Drawn, RebuildDropsOrMakesTheLabelAgain)
{
    open();
    platform->clear();
    // The value chooses what follows the destruction: 0 only drops the label, 1 also queues it to
    // be made again at the next sync.
    EXPECT_EQ(hook(WSR_LABEL_FREE, 0, label), 0);
    EXPECT_EQ(sm_pi_label_of(label), nullptr);
    // The platform's window goes before the record it belongs to.
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_LABEL_WINDOW_FREE, PO_LABEL_RECORD_FREE}));
    sm_pi_flush();
    EXPECT_EQ(count(PO_LABEL_WINDOW), 0) << "dropped stays dropped";
    // The label has already been dropped here, so asking for a rebuild must also work without an
    // existing record.
    EXPECT_EQ(hook(WSR_LABEL_FREE, 1, label), 0);
    EXPECT_EQ(sm_pi_label_of(label), nullptr);
    sm_pi_flush();
    EXPECT_NE(sm_pi_label_of(label), nullptr);
    EXPECT_EQ(count(PO_LABEL_WINDOW), 1);
}

TEST_F(Drawn, LabelChangesGatherUntilTheSync)
{
    open();
    platform->clear();
    hook(WSR_LABEL_ATTRIBUTE, 0, label);
    hook(WSR_LABEL_SIZE, 0, label);
    PI_LABEL *l = sm_pi_label_of(label);
    // The two requests set two separate flags and touch no third one. One flush then sends them
    // together as a single update.
    EXPECT_TRUE(sm_pi_label_flag2(l));
    EXPECT_TRUE(sm_pi_label_flag4(l));
    EXPECT_FALSE(sm_pi_label_flag1(l));
    sm_pi_flush();
    EXPECT_EQ(count(PO_LABEL_UPDATE), 1);
    EXPECT_FALSE(sm_pi_label_flag4(l));
}

TEST_F(Drawn, LabelOfWidthZeroSizedToContentsAsksThePlatform)
{
    b.edit(label, 102, "1");
    platform->on(PO_NATURAL_SIZE, [](int value, void *data) {
        EXPECT_EQ(value, 8);
        // The request starts with a pointer, followed directly by width and height as 16-bit
        // numbers, so the handler skips the pointer's size to reach them.
        auto *r = reinterpret_cast<int16_t *>(static_cast<char *>(data) + sizeof(void *));
        r[0] = 70;
        r[1] = 18;
        return 0;
    });
    open();
    // Starting at -1 makes a size that was never filled in visible, where 0 could pass for a
    // measured one.
    int w = -1, h = -1;
    EXPECT_EQ(sm_pi_label_size(sm_pi_label_of(label), &w, &h), 0);
    EXPECT_EQ(w, 70);
    EXPECT_EQ(h, 18);
}

TEST_F(Drawn, LabelHeightSetToZeroClearsItsPixelsAndRebuilds)
{
    // This gives the label a height of 20 pixels, which would win over the changed height unless
    // it is removed.
    addin_prop_set(&label->h.extensions, 40, 0, const_cast<char *>("20"));
    open();
    platform->clear();
    PI_LABEL *l = sm_pi_label_of(label);
    ASSERT_NE(l, nullptr);
    // The call destroys the label, so l must not be used after it. The checks below go through the
    // model's record instead.
    EXPECT_EQ(sm_pi_label_prop_changed(l, 13), 0);
    EXPECT_EQ(addin_prop_get(&label->h.extensions, 40, nullptr), nullptr);
    EXPECT_EQ(sm_pi_label_of(label), nullptr) << "destroyed, queued again";
    sm_pi_flush();
    EXPECT_NE(sm_pi_label_of(label), nullptr);
}

TEST_F(Drawn, GroupPositionChangeWritesPixelsBack)
{
    open();
    PI_GROUP *g = sm_pi_group_of(box);
    // The p marks the value as pixels: 30 is taken as it is and not multiplied by the 8-pixel
    // cell. The box stood at 8 before.
    addin_prop_set(&box->h.extensions, 15, 0, const_cast<char *>("30p"));
    EXPECT_EQ(sm_pi_group_prop_changed(g, 15), 0);
    EXPECT_EQ(g->left, 30);
    const char *written = addin_prop_get(&box->h.extensions, 41, nullptr);
    ASSERT_NE(written, nullptr);
    EXPECT_STREQ(written, "30");
}

TEST_F(Drawn, GridLineWidthIsKeptUnlessMinusOne)
{
    // With -1 the kept width is only asked for, and any other value replaces it. The width is not
    // tied to a box, as no data is passed, and the 9999 expected first is its value before anyone
    // sets it.
    EXPECT_EQ(hook(WSR_GROUP_QUERY, -1, nullptr), 9999);
    EXPECT_EQ(hook(WSR_GROUP_QUERY, 2, nullptr), 2);
    EXPECT_EQ(hook(WSR_GROUP_QUERY, -1, nullptr), 2);
}

TEST_F(Drawn, CloseDestroysEveryRecord)
{
    open();
    platform->clear();
    sm_pi_screen_close(s, 0);
    EXPECT_EQ(sm_pi_label_of(label), nullptr);
    EXPECT_EQ(sm_pi_group_of(box), nullptr);
    // Two groups are destroyed, the box and the line, along with the one label.
    EXPECT_EQ(count(PO_GROUP_DESTROY), 2);
    EXPECT_EQ(count(PO_LABEL_RECORD_FREE), 1);
}

} // namespace

namespace {

/* A text changed in a field redraws, at the next sync, the charts the
   field feeds and no others. */
TEST_F(Drawn, AChangedTextRedrawsTheChartsItFeeds)
{
    /* the chart service asks for the redraw through the window system */
    foundation_cells().ws_hook = sm_pi_window_system_hook;
    platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
        // Every element needs a platform record that is not null for its changes to be followed
        // up; the element's own address serves as one.
        sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
        return 0;
    });
    WIDGET_REC *other = b.widget(12, 2, 10, "other");
    other->widget_type = 2;
    chart_fields_init();
    box->box_flags = BX_CHART;
    ASSERT_EQ(chart_desc_read(box, nullptr, 0, 0), 0);
    // The chart names its source field by text, so the name index is built afterwards, when both
    // widgets exist.
    ASSERT_EQ(text_vector_set(&chart_desc_of(box)->value_source, 0, "text"), 0);
    screen_name_index_build(s);
    model().current_screen = s;
    window_state().stack_base = s;
    open();
    sm_pi_flush();
    platform->clear();
    PI_GROUP *g = sm_pi_group_of(box);
    // The unrelated field goes first, while the group carries no mark. In the other order the mark
    // left by the text field would hide a wrong redraw.
    ASSERT_EQ(sm_pi_update_queue_text(&other->elements[0], 0, -1, -1), 0);
    EXPECT_FALSE(sm_pi_group_has_change(g, PGC_CHART_REDRAW_DATA)) << "a field that feeds no chart";
    ASSERT_EQ(sm_pi_update_queue_text(&text->elements[0], 0, -1, -1), 0);
    EXPECT_TRUE(sm_pi_group_has_change(g, PGC_CHART_REDRAW_DATA));
    sm_pi_flush();
    EXPECT_EQ(platform->values(PO_CHART_REFRESH), std::vector<int>{1}) << "drawn again with its data";
    // These globals point at the fixture's screen, which does not outlive the test, so they are
    // cleared here. The chart description read above is released for the same reason.
    window_state().stack_base = nullptr;
    model().current_screen = nullptr;
    chart_desc_release(box);
}

} // namespace
