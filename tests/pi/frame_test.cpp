/* Frames the platform draws around widgets whose attributes ask for one. */
#include <string>
#include <vector>

#include "korv/model/addin.h"
#include "korv/platformops.h"
#include "pi_fixture.h"
#include "piframe.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"

namespace {

// One entry per frame request the platform receives, read out inside the handler and checked after
// the flush. An absent background colour is stored as an empty string.
struct Seen {
    int style;
    std::string colour;
    std::vector<int> lengths;
};

class Frames : public PiTest {
  protected:
    ScreenBuilder b;
    WIDGET_REC *framed = nullptr;
    WIDGET_REC *plain = nullptr;
    SCREEN_REC *s = nullptr;
    std::vector<Seen> seen;
    void SetUp() override
    {
        PiTest::SetUp();
        framed = b.widget(1, 0, 6, "framed");
        framed->widget_type = 2;
        plain = b.widget(3, 0, 6, "plain");
        plain->widget_type = 2;
        // The framed widget gets these five properties and the plain one gets none, so the two
        // differ in nothing else that decides about a frame.
        ASSERT_EQ(addin_prop_set(&framed->h.extensions, 128 + 19, 1, nullptr), 0);
        for (auto [code, text] : {std::pair{20, "single"}, {21, "blue"}, {22, "3p"}, {23, "1g"}})
            ASSERT_EQ(addin_prop_set(&framed->h.extensions, code, 0, const_cast<char *>(text)), 0);
        s = b.screen();
        // With cells of 8 by 16 pixels the text 3p yields 3 pixels in both directions, while 1g
        // yields 8 across and 16 down.
        platform->on(PO_SCREEN_CELL, [](int, void *data) {
            auto *cell = static_cast<PI_XY_REQ *>(data);
            cell->x = 8;
            cell->y = 16;
            return 0;
        });
        platform->on(PO_WIDGET_FRAME, [this](int, void *data) {
            auto *f = static_cast<PI_FRAME *>(data);
            // The foreground starts as a non-null text, so finding it null afterwards proves that
            // the call wrote it.
            const char *foreground = "x", *background = nullptr;
            EXPECT_EQ(sm_pi_frame_colors(f, &foreground, &background), 0);
            EXPECT_EQ(foreground, nullptr) << "a frame has no foreground";
            seen.push_back({sm_pi_frame_style(f), background ? background : "",
                            {f->first_horizontal, f->first_vertical, f->second_horizontal, f->second_vertical}});
            sm_pi_frame_set_platform_rec(f, f);
            return 0;
        });
    }
    void TearDown() override
    {
        // The flush lets the queued closing work run while the builder's screen and widgets still
        // exist.
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        PiTest::TearDown();
    }
};

TEST_F(Frames, AFramedWidgetGetsItsFrameAroundItsElements)
{
    ASSERT_EQ(sm_pi_screen_open(s), 0);
    sm_pi_flush();
    ASSERT_EQ(seen.size(), 1u) << "only the widget that asks for a frame";
    EXPECT_EQ(seen[0].style, 14);
    EXPECT_EQ(seen[0].colour, "blue");
    EXPECT_EQ(seen[0].lengths, (std::vector<int>{3, 3, 8, 16})) << "in pixels, across and down";
    PI_WIDGET *pw = sm_pi_widget_of(framed);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(sm_pi_frame_widget(pw->frame), pw);
    EXPECT_EQ(sm_pi_widget_of(plain)->frame, nullptr);
    // A batch call carries its value in the last digit, 1 for the start and 0 for the end; the
    // other operations end in 0. Batches on data other than this screen's record are left out, so
    // the list shows the nesting alone.
    std::vector<int> ops;
    for (const auto &c : platform->calls)
        if (c.operation == PO_WIDGET_FRAME || c.operation == PO_ELEMENT_WINDOW ||
            (c.operation == PO_BATCH && c.data == sm_pi_screen_of_screen(s)))
            ops.push_back(c.operation * 10 + (c.operation == PO_BATCH ? c.value : 0));
    EXPECT_EQ(ops, (std::vector<int>{PO_BATCH * 10 + 1, PO_WIDGET_FRAME * 10, PO_BATCH * 10 + 1,
                                     PO_ELEMENT_WINDOW * 10, PO_BATCH * 10, PO_ELEMENT_WINDOW * 10, PO_BATCH * 10}))
        << "the framed widget's elements are made in a batch of their own inside the screen's";
    platform->clear();
    sm_pi_widget_destroy(pw, 0);
    EXPECT_EQ(platform->count(PO_WIDGET_FRAME_FREE), 1);
    EXPECT_EQ(sm_pi_widget_of(framed), nullptr);
}

TEST_F(Frames, ARefusedFrameLeavesNoHalfMadeWidget)
{
    // The screen still opens with answer 0: a refused frame costs the screen that one widget,
    // whose record is released again, and the plain widget is built as usual.
    platform->answer(PO_WIDGET_FRAME, -5);
    ASSERT_EQ(sm_pi_screen_open(s), 0);
    sm_pi_flush();
    EXPECT_EQ(sm_pi_widget_of(framed), nullptr);
    EXPECT_EQ(platform->count(PO_WIDGET_RECORD_FREE), 1);
    EXPECT_EQ(platform->count(PO_ELEMENT_WINDOW), 1) << "only the plain widget's element";
    EXPECT_EQ(platform->count(PO_WIDGET_FRAME_FREE), 0) << "the platform made no frame";
    ASSERT_NE(sm_pi_widget_of(plain), nullptr);
}

} // namespace
