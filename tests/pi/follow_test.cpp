/*
 * Checks how the window is moved so that the field with the cursor can be seen. A cursor move arms
 * the following, WSR_FOLLOW_CURSOR then leaves a request with a viewport, and the flush measures
 * and scrolls. The platform answers describe a client of 100 by 200 pixels on a canvas of 400 by
 * 480, with a field 40 wide at 150, so the field starts out of view on the right.
 */
#include "follow.h"
#include "platform_screen.h"

namespace {

class Follow : public PlatformScreen {
  protected:
    void SetUp() override
    {
        PlatformScreen::SetUp();
        answer_xy(PO_CANVAS_SIZE, 400, 480);
        answer_xy(PO_CLIENT_SIZE, 100, 200);
        answer_xy(PO_SCROLL_POSITION, 0, 0);
        platform->on(PO_ELEMENT_SIZE, [](int, void *data) {
            auto *r = static_cast<PI_SIZE_REQ *>(data);
            r->width = 40;
            r->height = 16;
            return 0;
        });
        answer_xy(PO_ELEMENT_POSITION, 150, 32);
        platform->on(PO_WINDOW_SCROLL, [this](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            scrolled.push_back({r->x, r->y});
            return 0;
        });
        cursor_on(text_field(), 0);
        sm_pi_flush();
    }
    // Replaces the operation's earlier handler, so a test can override what SetUp answered. The
    // numbers are captured by value because the handler runs long after this call has returned.
    void answer_xy(int operation, int x, int y)
    {
        platform->on(operation, [x, y](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = static_cast<int16_t>(x);
            r->y = static_cast<int16_t>(y);
            return 0;
        });
    }
    // Reports a line one below the screen's own, so the hook sees a move. The screen's cursor
    // itself stays where it is.
    void cursor_moved()
    {
        int position[2] = {s->cursor_line + 1, s->cursor_column};
        hook(WSR_CURSOR_MOVED, 0, position);
    }
    std::vector<std::vector<int>> scrolled;
    PI_VIEWPORT viewport() { return PI_VIEWPORT{s, 0, 23, 0, 39}; }
};

TEST_F(Follow, TheWindowScrollsJustEnoughToShowTheField)
{
    cursor_moved();
    PI_VIEWPORT v = viewport();
    EXPECT_EQ(hook(WSR_FOLLOW_CURSOR, 0, &v), 0);
    sm_pi_flush();
    // The field ends at 150 + 40 = 190 and the client is 100 wide, so 90 is the smallest scroll
    // that shows it whole. Vertically 32 to 48 already fits in 200.
    EXPECT_EQ(scrolled, (std::vector<std::vector<int>>{{90, 0}})) << "the field's right edge at the client's";
    sm_pi_flush();
    EXPECT_EQ(scrolled.size(), 1u) << "the request is used up";
}

TEST_F(Follow, NothingScrollsUnlessTheCursorMovedOrTheFieldShows)
{
    PI_VIEWPORT v = viewport();
    // There is no cursor move before this request, so it must be dropped even though the field is
    // out of view.
    hook(WSR_FOLLOW_CURSOR, 0, &v);
    sm_pi_flush();
    EXPECT_TRUE(scrolled.empty()) << "not armed";
    // The field now covers 20 to 60, inside the client's 100, so an armed request has nothing to
    // do.
    answer_xy(PO_ELEMENT_POSITION, 20, 32);
    cursor_moved();
    hook(WSR_FOLLOW_CURSOR, 0, &v);
    sm_pi_flush();
    EXPECT_TRUE(scrolled.empty()) << "already in view";
}

TEST_F(Follow, ADialogWindowMovesOnTheDisplayInstead)
{
    s->flags |= 0x20000; /* shown as a dialog window */
    platform->on(PO_AREA_SIZE, [](int value, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        // Only the area asked for with 1 has a size. The window's place is judged against these
        // 800 by 600 pixels.
        r->x = value == 1 ? 800 : 0;
        r->y = value == 1 ? 600 : 0;
        return 0;
    });
    answer_xy(PO_WINDOW_POSITION, 700, 100);
    std::vector<std::vector<int>> moved;
    platform->on(PO_WINDOW_MOVE, [&moved](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        moved.push_back({r->x, r->y});
        return 0;
    });
    cursor_moved();
    PI_VIEWPORT v = viewport();
    hook(WSR_FOLLOW_CURSOR, 0, &v);
    sm_pi_flush();
    EXPECT_TRUE(scrolled.empty());
    // The field ends at 700 + 190 = 890 on the display, 90 beyond its width of 800, so the window
    // goes from 700 to 610 and keeps its height.
    EXPECT_EQ(moved, (std::vector<std::vector<int>>{{610, 100}})) << "90 pixels left: the field's end at the display's";
}

TEST_F(Follow, AnElementWiderThanTheClientShowsTheCaret)
{
    platform->on(PO_ELEMENT_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_SIZE_REQ *>(data);
        // At 300 pixels the element cannot fit in a client of 100, so the caret's rectangle is
        // used instead: 250 + 2 - 100 = 152.
        r->width = 300;
        r->height = 16;
        return 0;
    });
    answer_xy(PO_ELEMENT_POSITION, 0, 32);
    platform->on(PO_CARET_RECT, [](int, void *data) {
        auto *r = static_cast<PI_AREA_RECT_REQ *>(data);
        *r = PI_AREA_RECT_REQ{r->object, 250, 32, 2, 16};
        return 0;
    });
    cursor_moved();
    PI_VIEWPORT v = viewport();
    hook(WSR_FOLLOW_CURSOR, 0, &v);
    sm_pi_flush();
    EXPECT_EQ(scrolled, (std::vector<std::vector<int>>{{152, 0}})) << "the caret at the client's right edge";
}

TEST_F(Follow, AScreenBeingDesignedNeverScrolls)
{
    // Apart from this flag the steps are those of the first test, which scrolls by 90.
    s->flags |= 0x8000;
    cursor_moved();
    PI_VIEWPORT v = viewport();
    hook(WSR_FOLLOW_CURSOR, 0, &v);
    sm_pi_flush();
    EXPECT_TRUE(scrolled.empty());
    s->flags &= ~0x8000u;
}

TEST_F(Follow, TheFramesInsetComesIntoViewWhereItFits)
{
    /* the field 150..190 across, 32..48 down, in a client of 100 by 200 */
    struct Case {
        int inset;
        // An inset of 4 moves the edge to be shown to 194, which needs 94. With 31 the framed
        // field would be 102 wide, so the inset is left out and the bare field's 90 returns.
        int scrolled_to;
    } cases[] = {{0, 90}, {4, 94}, {31, 90} /* 40 + 62 is wider than the client */};
    int offset = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inset);
        answer_xy(PO_FRAME_INSET, c.inset, c.inset);
        scrolled.clear();
        // Each round puts the cursor on another character. The scroll position is still answered
        // as 0, so every round measures from an unscrolled window.
        cursor_on(text_field(), offset++);
        cursor_moved();
        PI_VIEWPORT v = viewport();
        hook(WSR_FOLLOW_CURSOR, 0, &v);
        sm_pi_flush();
        EXPECT_EQ(scrolled, (std::vector<std::vector<int>>{{c.scrolled_to, 0}}));
    }
}

} // namespace
