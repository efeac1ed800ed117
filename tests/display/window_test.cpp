#include "display_fixture.h"

#include <string>
#include <vector>

#include "korv/display/window.h"

namespace {
class Window : public DisplayTest {
  protected:
    void TearDown() override
    {
        window_opts_reset();
        model().current_screen = nullptr;
        DisplayTest::TearDown();
    }
};

struct Opened {
    std::string name;
    int line, column;
};
std::vector<Opened> opened;

TEST_F(Window, ViewportLimits)
{
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = b.screen();
    s->cursor_line = 255;
    push(s);
    sm_viewport(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(s->vp_bottom - s->vp_top + 1, 3);
    EXPECT_EQ(s->vp_right - s->vp_left + 1, 6);
    ScreenBuilder big(30, 40);
    SCREEN_REC *t = big.screen();
    t->cursor_line = 255;
    push(t);
    sm_viewport(20, 0, 10, 0, 0, 0); /* status line 23: at most line 13 */
    EXPECT_EQ(t->vp_top + t->origin_line, 13);
    EXPECT_EQ(t->vp_bottom - t->vp_top + 1, 10);
    /* A bordered window asked for offset line 1 shows screen line 0 under its border. */
    t->border_style = BORDER_ON;
    sm_viewport(0, 0, 10, 0, 1, 0);
    EXPECT_EQ(t->vp_top, 0);
}

TEST_F(Window, ViewportFollowsTheCursorAbout38PercentDown)
{
    ScreenBuilder b(30, 40);
    SCREEN_REC *s = b.screen();
    s->cursor_line = 255;
    push(s);
    sm_viewport(0, 0, 10, 40, 0, 0);
    ASSERT_EQ(s->vp_top, 0);
    ASSERT_EQ(s->vp_bottom, 9);
    s->cursor_line = 11;
    s->cursor_column = 5;
    EXPECT_EQ(sm_viewport_follow_cursor(s), 1);
    EXPECT_EQ(s->vp_top, 8); /* 11 - trunc(10 * 55 / 144) */
    EXPECT_EQ(s->vp_bottom, 17);
    EXPECT_EQ(s->origin_line + s->vp_top, 0); /* same place on the display */
    EXPECT_EQ(sm_viewport_follow_cursor(s), 0);
    s->cursor_line = 2; /* above: about 62 % down */
    sm_viewport_follow_cursor(s);
    EXPECT_EQ(s->vp_top, 0); /* 8 - (6 + 6) clamped */
}

TEST_F(Window, PositionListsBeforeTheName)
{
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = b.screen();
    s->cursor_line = 255;
    push(s, 4, 10);
    opened.clear();
    display_cells().window_open = [](const char *name, int line, int column) {
        opened.push_back({name, line, column});
        return std::string(name) == "popup" || std::string(name) == "name" ? 0 : -5;
    };
    EXPECT_EQ(sm_window_open_spec("(+2,+5)popup", WOPEN_WINDOW), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].name, "popup");
    EXPECT_EQ(opened[0].line, 6); /* two below and five right of the origin */
    EXPECT_EQ(opened[0].column, 15);
    EXPECT_EQ(sm_window_open_spec(" (3,10,5,20) name", WOPEN_WINDOW), 0);
    EXPECT_EQ(opened[1].line, 2);
    EXPECT_EQ(opened[1].column, 9);
    const WOPEN_OPTS *o = wopen_opts_get();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->rows, 5);
    EXPECT_EQ(o->columns, 20);
    wopen_opts_clear_viewport();
    /* A list naming no field is part of the name; the open fails and
       leaves nothing pending. (A field that resolves: tests/main.) */
    sm_setsibling();
    EXPECT_EQ(sm_window_open_spec("(nofield,2)name", WOPEN_WINDOW), -5);
    EXPECT_EQ(opened[2].name, "(nofield,2)name");
    EXPECT_EQ(opened[2].line, -1);
    EXPECT_EQ(wopen_opts_sibling_get(), 0);
    EXPECT_EQ(wopen_opts_get(), nullptr);
    EXPECT_EQ(sm_window_open_spec("  ", WOPEN_WINDOW), -1);
}
} // namespace
