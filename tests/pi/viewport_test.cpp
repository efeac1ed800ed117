/*
 * Checks the arithmetic that places viewports and windows, then the hook requests that read and
 * store a window's state. The first three tests call plain functions with numbers and need no
 * screen. The last two run on the fixture's screen `s`: handlers given to `platform` play the
 * window system, `hook` sends the request, and the answers or the stored records are compared.
 */
#include "platform_screen.h"
#include "viewport.h"

namespace {

TEST(Viewport, AScrollIntoViewMovesAsLittleAsItCan)
{
    struct Case {
        int offset, client, start, end;
        bool moved;
        int after;
    } const cases[] = {
        {0, 100, 150, 170, true, 70},   /* just far enough to show its end */
        {200, 100, 150, 170, true, 150}, /* back to its start */
        {0, 100, 20, 60, false, 0},     /* already in view */
        {0, 100, 50, 200, true, 50},    /* larger than the view: its start shows */
    };
    for (const Case &c : cases) {
        int offset = c.offset;
        EXPECT_EQ(pi_scroll_into_view(c.offset, c.client, c.start, c.end, &offset), c.moved) << c.start;
        EXPECT_EQ(offset, c.after) << c.start;
    }
}

TEST(Viewport, OffsetsStayInsideTheViewportsCell)
{
    // A cell is 800 / 80 = 10 pixels wide, so column 5 owns offsets 50 to 59 and anything outside
    // them falls back to 50.
    EXPECT_EQ(pi_clamp_to_viewport(20, 800, 300, 5, 80), 50) << "before the first column";
    EXPECT_EQ(pi_clamp_to_viewport(55, 800, 300, 5, 80), 55) << "inside its cell";
    EXPECT_EQ(pi_clamp_to_viewport(60, 800, 300, 5, 80), 50) << "past its cell";
    // Column 60 starts at 600, but the last useful offset is 800 - 300 = 500.
    EXPECT_EQ(pi_clamp_to_viewport(600, 800, 300, 60, 80), 500) << "never past the canvas";
    EXPECT_EQ(pi_scroll_target(800, 300, 5, 80, 10), 50);
    EXPECT_EQ(pi_scroll_target(805, 300, 3, 80, 10), 30) << "a multiple of the cell";
    EXPECT_EQ(pi_scroll_target(800, 900, 0, 80, 10), 0);
}

TEST(Viewport, WindowsAreCentredPulledBackAndNeverNegative)
{
    struct Case {
        int wanted, area, client, border;
        bool centre, shown;
        int at;
    } const cases[] = {
        {40, 800, 300, 10, true, false, 250},   {40, 800, 1000, 10, true, true, 0},
        {2000, 800, 300, 10, false, true, 700}, {-500, 800, 300, 10, false, true, 0},
        {700, 800, 300, 10, false, false, 490}, {-20, 800, 300, 10, false, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pi_window_place(c.wanted, c.area, c.client, c.border, c.centre, c.shown), c.at) << c.wanted;
}

using WindowState = PlatformScreen;

TEST_F(WindowState, IsReadFromThePlatformWithDefaultsOnFailure)
{
    platform->on(PO_WINDOW_POSITION, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        r->x = 30;
        r->y = 40;
        return 0;
    });
    platform->on(PO_CLIENT_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        r->x = 640;
        r->y = 480;
        return 0;
    });
    WINDOW_STATE st{s, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(hook(WSR_WINDOW_STATE_GET, 0, &st), 0);
    EXPECT_EQ((std::vector<int>{st.x, st.y, st.width, st.height, st.scroll_x}), (std::vector<int>{30, 40, 640, 480, 0}));
    EXPECT_EQ(platform->values(PO_WINDOW_POSITION), std::vector<int>{1}) << "the outer top-left";
    // Only the size query fails now, yet the whole request reports it.
    platform->answer(PO_CLIENT_SIZE, -1);
    EXPECT_EQ(hook(WSR_WINDOW_STATE_GET, 0, &st), WINDOW_STATE_UNREAD);
    EXPECT_EQ(st.width, 1) << "the default";
    ScreenBuilder other;
    WINDOW_STATE none{other.screen(), 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(hook(WSR_WINDOW_STATE_GET, 0, &none), WINDOW_STATE_UNREAD) << "no window";
}

TEST_F(WindowState, StoringKeepsACopyAndTheRememberedState)
{
    WINDOW_STATE st{s, 10, 20, 70000, 300, -5, 0};
    EXPECT_EQ(hook(WSR_WINDOW_STATE_SET, 0, &st), 0);
    EXPECT_EQ(sm_pi_screen_of_screen(s)->saved_state.width, 70000);
    const PI_REMEMBERED_STATE &r = pi_state().remembered;
    EXPECT_EQ(r.screen_id, s->screen_id);
    EXPECT_EQ(r.width, 32767) << "cut to 16 bits";
    EXPECT_EQ(r.scroll_x, -5);
    WINDOW_STATE nobody{nullptr, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(hook(WSR_WINDOW_STATE_SET, 0, &nobody), PI_NO_RECORD);
}

} // namespace
