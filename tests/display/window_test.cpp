#include "display_fixture.h"

#include <string>
#include <vector>

#include "korv/display/window.h"
#include "korv/model.h"
#include "korv/model/screenstack.h"
#include "installint.h"
#include "memory_forms.h"
#include "message_catch.h"
#include "korv/winstack/wopen.h"

namespace {
class Window : public DisplayTest {
  protected:
    void TearDown() override
    {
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
    MemoryForms forms;
    message_catch_start();
    ASSERT_TRUE(forms.add("base", 10, 40));
    ASSERT_TRUE(forms.add("popup", 3, 12));
    ASSERT_TRUE(forms.add("name", 8, 30));
    ASSERT_TRUE(forms.add("(atcursor,2)name", 8, 30));
    ASSERT_EQ(sm_r_window("base", 4, 10), 0);
    SCREEN_REC *base = model().current_screen;
    ASSERT_NE(base, nullptr);
    base->cursor_line = 255;
    auto top = [] {
        SCREEN_REC *s = model().current_screen;
        return Opened{s && s->name ? s->name : "", s ? s->origin_line : -1, s ? s->origin_column : -1};
    };
    EXPECT_EQ(sm_window_open_spec("(+2,+5)popup", WOPEN_WINDOW), 0);
    EXPECT_EQ(top().name, "popup");
    EXPECT_EQ(top().line, 6); /* two below and five right of the origin */
    EXPECT_EQ(top().column, 15);
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(sm_window_open_spec(" (3,10,5,20) name", WOPEN_WINDOW), 0);
    EXPECT_EQ(top().name, "name");
    EXPECT_EQ(top().line, 2);
    EXPECT_EQ(top().column, 9);
    /* The open took the whole list: a viewport of 5 lines and 20 columns,
       and nothing stays pending. */
    SCREEN_REC *named = model().current_screen;
    EXPECT_EQ(named->vp_bottom - named->vp_top + 1, 5);
    EXPECT_EQ(named->vp_right - named->vp_left + 1, 20);
    EXPECT_EQ(wopen_opts_get(), nullptr);
    ASSERT_EQ(sm_close_window(), 0);
    /* A list naming no field is part of the name, and the window opens at
       the cursor as a name without a list does. (A field that resolves:
       tests/main.) */
    SCREEN_REC *under = model().current_screen;
    EXPECT_EQ(sm_window_open_spec("(atcursor,2)name", WOPEN_WINDOW), 0);
    EXPECT_EQ(top().name, "(atcursor,2)name");
    Opened at_cursor = top();
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(sm_r_at_cur("name"), 0);
    EXPECT_EQ(top().line, at_cursor.line);
    EXPECT_EQ(top().column, at_cursor.column);
    ASSERT_EQ(sm_close_window(), 0);
    /* No such screen: the open fails, names the whole text and leaves
       nothing pending. */
    sm_setsibling();
    EXPECT_NE(sm_window_open_spec("(nofield,2)name", WOPEN_WINDOW), 0);
    EXPECT_EQ(model().current_screen, under);
    ASSERT_FALSE(messages_caught().empty());
    EXPECT_NE(messages_caught().back().find("(nofield,2)name"), std::string::npos) << messages_caught().back();
    EXPECT_EQ(wopen_opts_sibling_get(), 0);
    EXPECT_EQ(wopen_opts_get(), nullptr);
    EXPECT_EQ(sm_window_open_spec("  ", WOPEN_WINDOW), -1);
    install_reset();
}
} // namespace
