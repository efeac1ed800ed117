/*
 * Checks how a screen's widgets, labels and boxes are put at their pixel places, and how the
 * resulting pixels are written back as numbered properties of the model's records. The fixture
 * builds a small screen and opens it while the platform denies having a window, so that the first
 * real commit is the one a test asks for. Platform handlers answer sizes and positions and append
 * what they are told to moved and placed, which the tests compare with numbers worked out from the
 * cell size. Most tests commit directly or through the window system hook, and one stretches the
 * band by itself.
 */
#include <string>
#include <vector>

#include "commit.h"
#include "fitcount.h"
#include "follow.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "pi_fixture.h"
#include "piframe.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"

namespace {

// The object must begin with its OBJ_HEADER, since the untyped pointer is cast straight to it. A
// property that is not set reads as an empty text, so EXPECT_STREQ never gets a null pointer; an
// unset and an empty property therefore look the same here.
const char *addin(void *object, int code)
{
    const char *t = addin_prop_get(&static_cast<OBJ_HEADER *>(object)->extensions, code, nullptr);
    return t ? t : "";
}

/* A row of three single-line elements (columns 2, 10, 18 of line 3), a
   label, a box and a full-width band, in cells of 8 by 16 pixels; the
   platform has every window at 0,0 and elements 24 by 12 pixels. */
class Commit : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    SCREEN_REC *s = nullptr;
    WIDGET_REC *row = nullptr;
    REGION_REC *label = nullptr;
    BOX_REC *box = nullptr;
    BOX_REC *band = nullptr;
    std::vector<std::pair<int, int>> moved; /* element moves */
    std::vector<PI_GROUP_RECT_REQ> placed;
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
        platform->on(PO_ELEMENT_SIZE, [](int, void *data) {
            auto *r = static_cast<PI_SIZE_REQ *>(data);
            r->width = 24;
            r->height = 12;
            return 0;
        });
        platform->on(PO_ELEMENT_MOVE, [this](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            moved.emplace_back(r->x, r->y);
            return 0;
        });
        platform->on(PO_LABEL_SIZE, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = 48;
            r->y = 14;
            return 0;
        });
        platform->on(PO_GROUP_RECT_SET, [this](int, void *data) {
            placed.push_back(*static_cast<PI_GROUP_RECT_REQ *>(data));
            return 0;
        });
        row = b.widget(3, 2, 3, "row", 3, 0, 8);
        row->widget_type = 2;
        // With this spacing the elements follow each other at 24 + 6 = 30 pixels, giving 16, 46
        // and 76. Their columns 2, 10 and 18 alone would be 16, 80 and 144 pixels.
        addin_prop_set(&row->h.extensions, 17, 0, const_cast<char *>("6p"));
        label = b.region(1, 5, "Name");
        box = b.box(5, 1, 9, 20);
        band = b.box(12, 0, 12, 39);
        // This flag is what sets the band apart from the plain box: sm_pi_band_fit stretches this
        // record and leaves the other alone.
        band->box_flags = 32;
        s = b.screen();
        /* built without the layout, which lays the screen out itself */
        platform->always(PO_HAS_WINDOW, 0);
        // Opening and flushing happen with PO_HAS_WINDOW at 0, and a commit does nothing then. The
        // properties are still unwritten when the test starts.
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        platform->always(PO_HAS_WINDOW, 1);
        // Clearing drops the recorded calls but keeps the handlers, which go on filling moved and
        // placed. Those two vectors belong to the fixture, so they are emptied separately.
        platform->clear();
        moved.clear();
        placed.clear();
    }
    void TearDown() override
    {
        // The screen is closed and the close flushed while the model still holds its records; only
        // then is the model reset.
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        model_reset();
        PiTest::TearDown();
    }
    PI_SCREEN *ps() { return sm_pi_screen_of_screen(s); }
};

TEST_F(Commit, WindowsGoWhereTheRecordsSayAndTheResultIsWrittenBack)
{
    EXPECT_EQ(sm_pi_window_system_hook(WSR_GEOMETRY_REREAD, 0, ps()), 0);
    /* the elements one after another with the 6-pixel spacing */
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{16, 48}, {46, 48}, {76, 48}}));
    EXPECT_STREQ(addin(row, 39), "24");
    EXPECT_STREQ(addin(row, 40), "12");
    EXPECT_STREQ(addin(row, 41), "16");
    EXPECT_STREQ(addin(row, 42), "48");
    // Beside the pixels the place is also kept in cells with two decimals: 16 / 8 is 2.00 and 48 /
    // 16 is 3.00.
    EXPECT_STREQ(addin(row, 15), "2.00");
    EXPECT_STREQ(addin(row, 16), "3.00");
    EXPECT_EQ(platform->count(PO_LABEL_MOVE), 1);
    EXPECT_STREQ(addin(label, 39), "48");
    EXPECT_STREQ(addin(label, 41), "40");
    ASSERT_EQ(placed.size(), 2u) << "the box and the band";
    // The box comes first, as it was built first. It covers columns 1 to 20, so it starts at 8 and
    // is 20 * 8 = 160 wide.
    EXPECT_EQ(placed[0].x, 8);
    EXPECT_EQ(placed[0].width, 20 * 8);
    // The right edge is the last pixel inside column 20, 21 * 8 - 1 = 167, while the same edge in
    // cells is the full 21.00.
    EXPECT_STREQ(addin(box, 47), std::to_string(21 * 8 - 1).c_str());
    EXPECT_STREQ(addin(box, 38), "21.00");
    EXPECT_STREQ(addin(box, 37), "10.00");
    EXPECT_EQ(platform->values(PO_GEOMETRY_BRACKET), (std::vector<int>{1}));
}

/* The characters that fit an object's natural size are kept beside it;
   a platform that counts none, or cannot count, leaves nothing. */
TEST_F(Commit, TheCharactersFittingTheNaturalSizeAreKeptBesideIt)
{
    struct Case {
        int answer, per_character; /* the platform's answer; pixels per character, 0: counts none */
        const char *widget, *label;
    } cases[] = {{0, 8, "3", "6"}, {0, 0, "", ""}, {-14, 8, "", ""}};
    // Both are static so that the handler can use them while capturing only the answer. They
    // outlive each round, which is why asked is cleared and per_character set again for every
    // case.
    static std::vector<std::pair<int, int>> asked;
    static int per_character;
    for (const Case &c : cases) {
        // The trace number tells the cases apart: 8, 0 and -1392.
        SCOPED_TRACE(c.answer * 100 + c.per_character);
        // The property is removed before every case. Otherwise the 3 and 6 of the first case would
        // still stand in the two cases that expect nothing.
        addin_prop_set(&row->h.extensions, 75, 0, nullptr);
        addin_prop_set(&label->h.extensions, 75, 0, nullptr);
        asked.clear();
        per_character = c.per_character;
        platform->on(PO_FIT_COUNT, [answer = c.answer](int, void *data) {
            auto *r = static_cast<PI_FIT_REQ *>(data);
            asked.emplace_back(r->width, r->height);
            // At 8 pixels per character the widget's 24 pixels hold 3 characters and the label's
            // 48 hold 6. A zero per_character also has to be kept out of the division.
            r->characters = per_character ? r->width / per_character : 0;
            r->lines = 1;
            // The refusing case still fills in a count, so an empty property there shows that the
            // answer is looked at before the count is used.
            return answer;
        });
        EXPECT_EQ(sm_pi_geometry_commit(ps()), 0);
        EXPECT_STREQ(addin(row, 75), c.widget);
        EXPECT_STREQ(addin(label, 75), c.label);
        /* the widget's element size, then the label's */
        ASSERT_GE(asked.size(), 2u);
        EXPECT_EQ(asked[0], (std::pair<int, int>{24, 12}));
        EXPECT_EQ(asked[1], (std::pair<int, int>{48, 14}));
    }
}

TEST_F(Commit, NothingMovesThatStandsRightAlready)
{
    platform->on(PO_ELEMENT_POSITION, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        auto *e = static_cast<PI_ELEMENT *>(r->object);
        // The index comes from the element's distance to the first one in its widget, so the
        // answers are 16, 46 and 76, exactly where the commit would put them.
        r->x = static_cast<int16_t>(16 + 30 * (e - e->widget->elements));
        r->y = 48;
        return 0;
    });
    platform->on(PO_LABEL_POSITION, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        r->x = 40;
        r->y = 16;
        return 0;
    });
    sm_pi_geometry_commit(ps());
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(platform->count(PO_LABEL_MOVE), 0);
}

TEST_F(Commit, AFramedWidgetsFrameStandsAroundItsElements)
{
    PI_WIDGET *pw = sm_pi_widget_of(row);
    // The frame comes from pi_alloc and is then reset as a whole, so the members not set below are
    // zero.
    auto *frame = static_cast<PI_FRAME *>(pi_alloc(sizeof(PI_FRAME)));
    *frame = PI_FRAME{};
    frame->widget = pw;
    frame->first_horizontal = 3;
    frame->first_vertical = 2;
    frame->second_horizontal = 9; /* room outside the frame: not its place */
    pw->frame = frame;
    // The inset of 1 is added to the first margins: 3 + 1 = 4 pixels on the left and right, 2 + 1
    // = 3 above and below.
    platform->on(PO_FRAME_INSET, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        r->x = 1;
        r->y = 1;
        return 0;
    });
    std::vector<std::vector<int>> frame_at, frame_rect;
    platform->on(PO_FRAME_PLACE, [&frame_at](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        frame_at.push_back({r->x, r->y});
        return 0;
    });
    platform->on(PO_FRAME_RECT_SET, [&frame_rect](int, void *data) {
        auto *r = static_cast<PI_AREA_RECT_REQ *>(data);
        frame_rect.push_back({r->x, r->y, r->width, r->height});
        return 0;
    });
    sm_pi_geometry_commit(ps());
    // The frame's corner lies outside the elements by those margins, at 12 and 45, while the
    // elements keep their own places.
    EXPECT_EQ(frame_at, (std::vector<std::vector<int>>{{16 - 4, 48 - 3}}));
    /* three elements of 24 with 6 between them, widened by 4 and 3 */
    EXPECT_EQ(frame_rect, (std::vector<std::vector<int>>{{12, 45, 3 * 24 + 2 * 6 + 8, 12 + 6}}));
    EXPECT_EQ(moved.size(), 3u);

    /* a frame the platform cannot place leaves the widget where it is */
    platform->on(PO_FRAME_PLACE, [](int, void *) { return -2; });
    moved.clear();
    frame_rect.clear();
    // A new x gives the commit something to move. Without it, an empty list of moves would not
    // show that the refused frame held the widget back.
    pw->x = 40;
    sm_pi_geometry_commit(ps());
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(frame_rect.empty());
    // The property still holds the 16 written by the first commit, so a refused placement does not
    // write the new 40 either.
    EXPECT_STREQ(addin(row, 41), "16");
}

TEST_F(Commit, ScreenWithoutWindowCommitsNothing)
{
    platform->always(PO_HAS_WINDOW, 0);
    // The commit itself reports the absent window with -2, but the hook's caller gets 0 and cannot
    // tell the difference.
    EXPECT_EQ(sm_pi_geometry_commit(ps()), -2);
    EXPECT_EQ(sm_pi_window_system_hook(WSR_GEOMETRY_REREAD, 0, ps()), 0) << "the hook answers 0";
    EXPECT_TRUE(moved.empty());
}

TEST_F(Commit, BandStretchesOverTheCanvas)
{
    // The band gets one pixel less than the canvas, 640 - 1 = 639. In cells that is 639 / 8 =
    // 79.875, kept as 79.88.
    ps()->canvas_width = 640;
    sm_pi_band_fit(ps());
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].x, 0);
    EXPECT_EQ(placed[0].width, 639);
    EXPECT_EQ(placed[0].height, 16);
    EXPECT_EQ(placed[0].y, 12 * 16);
    EXPECT_STREQ(addin(band, 47), "639");
    EXPECT_STREQ(addin(band, 38), "79.88");
    EXPECT_STREQ(addin(band, 41), "0");
    EXPECT_STREQ(addin(band, 15), "0.0");
    EXPECT_STREQ(addin(band, 42), "192");
    placed.clear();
    // The platform now reports exactly the rectangle set by the first call, so the second call
    // finds nothing to change.
    platform->on(PO_GROUP_RECT, [](int, void *data) {
        auto *r = static_cast<PI_GROUP_RECT_REQ *>(data);
        r->x = 0;
        r->y = 192;
        r->width = 639;
        r->height = 16;
        return 0;
    });
    sm_pi_band_fit(ps());
    EXPECT_TRUE(placed.empty()) << "already stretched";
}

} // namespace
