#include "display_fixture.h"

#include "korv/display/status.h"
#include "korv/model/edits.h"

namespace {
class Status : public DisplayTest {
  protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        status_reset();
        sb_layout_create();
        msg_line_put("", 0);
    }
    void TearDown() override
    {
        status_reset();
        model().current_screen = nullptr;
        DisplayTest::TearDown();
    }
    static std::string status(int from = 0, int to = 79)
    {
        return std::string(reinterpret_cast<const char *>(status_line_chars()) + from, to - from + 1);
    }
    static std::pair<int, int> columns(int index)
    {
        int f, l;
        sb_section_columns(index, &f, &l);
        return {f, l};
    }
};

TEST_F(Status, SectionsAroundTheMessageSection)
{
    EXPECT_EQ(sm_sb_insert(1, SBS_TEXT, 5), 0); /* before the message section */
    EXPECT_EQ(sm_sb_insert(0, SBS_SYSTEM_TIME, 8), 2);
    EXPECT_EQ(columns(0), std::make_pair(0, 4));
    EXPECT_EQ(columns(1), std::make_pair(5, 70));
    EXPECT_EQ(columns(2), std::make_pair(71, 78));
    EXPECT_EQ(sm_sb_insert(0, SBS_CAPS, 10), 3);
    EXPECT_EQ(sm_sb_insert(0, SBS_CAPS, 3), -1); /* at most one */
    EXPECT_EQ(sm_sb_insert(0, SBS_TEXT, 2), 4);  /* texts as many as wanted */
    EXPECT_EQ(sm_sb_insert(0, SBS_MSGLINE, 2), -1);
    EXPECT_EQ(sm_sb_insert(0, 9, 2), -1);
    EXPECT_EQ(columns(3), std::make_pair(74, 76)); /* fixed width 3, left of the last text */
    EXPECT_EQ(sm_sb_delete(1), -1);                /* the message section stays */
    EXPECT_EQ(sm_sb_delete(99), 4);                /* out of range: the last */
    EXPECT_EQ(sm_sb_format(0, "x"), 0);
    EXPECT_EQ(sm_sb_format(0, nullptr), -1);
    EXPECT_EQ(sm_sb_format(40, "x"), -1);
}

TEST_F(Status, TextsGoIntoTheirSectionsAndPushPopRestoresThem)
{
    sm_sb_insert(1, SBS_TEXT, 5);
    EXPECT_EQ(sm_sb_settext(0, "ABCDEFG"), 0);
    EXPECT_EQ(status(0, 5), "ABCDE ");
    EXPECT_STREQ(sm_sb_gettext(0), "ABCDE");
    EXPECT_EQ(sm_sb_settext(7, "x"), -1);
    EXPECT_EQ(sm_sb_gettext(7), nullptr);
    EXPECT_EQ(sm_sb_push(), 0);
    EXPECT_EQ(status(0, 5), "      ");
    EXPECT_EQ(columns(0), std::make_pair(0, 78));
    EXPECT_EQ(sm_sb_pop(), 0);
    EXPECT_EQ(status(0, 5), "ABCDE ");
    EXPECT_EQ(sm_sb_pop(), 0); /* nothing pushed */
}

TEST_F(Status, MessageBellsAndClearing)
{
    sm_setbkstat("background", 7);
    EXPECT_EQ(status(0, 9), "background");
    sm_d_msg_line("%B%BHello", 7);
    EXPECT_EQ(status(0, 9), "Hello     ");
    cap.clear();
    sm_m_flush();
    EXPECT_EQ(cap.controls(DC_BELL).size(), 1u);
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].record[0], 23);
    EXPECT_EQ(lines[0].text.substr(0, 5), "Hello");
    cap.clear();
    sm_m_flush(); /* nothing changed: nothing sent */
    EXPECT_TRUE(cap.controls(DC_LINE).empty());
    EXPECT_TRUE(cap.controls(DC_BELL).empty());
    sm_d_msg_line("", 7);
    EXPECT_EQ(status(0, 9), "background");
    EXPECT_EQ(msg_line_get(nullptr), nullptr);
}

TEST_F(Status, PrioritiesOfWaitFieldStatusAndMessage)
{
    ScreenBuilder b(5, 20);
    WIDGET_REC *w = b.widget(0, 0, 5);
    b.edit(w, STATUSTEXT, std::string("\x01\x01") + "field help");
    SCREEN_REC *s = b.screen();
    s->cur_field = &w->elements[0];
    push(s);
    msg_line_refresh();
    EXPECT_EQ(status(0, 9), "field help");
    sm_setstatus(1);
    EXPECT_EQ(status(0, 9), "Working...");
    sm_d_msg_line("persist", 7);
    EXPECT_EQ(status(0, 9), "persist   ");
    sm_d_msg_line("", 7);
    EXPECT_EQ(status(0, 9), "Working...");
    sm_setstatus(0);
    EXPECT_EQ(status(0, 9), "field help");
}

TEST_F(Status, Smsgpos1PutsTheMessageOnTheTopLine)
{
    sm_option(SMSGPOS_OPT, 1);
    sm_d_msg_line("top", 7);
    cap.clear();
    sm_m_flush();
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].record[0], 0);
    EXPECT_EQ(lines[0].text.substr(0, 3), "top");
}

TEST_F(Status, DelayCursorAnswersTheLastStateGiven)
{
    EXPECT_EQ(sm_delay_cursor(1), 0);
    EXPECT_EQ(sm_delay_cursor(2), 1);
    EXPECT_EQ(sm_delay_cursor(0), 1);
    EXPECT_EQ(sm_delay_cursor(4), 0);
    EXPECT_EQ(status(0, 9), "Working...");
    EXPECT_EQ(sm_delay_cursor(0), 4);
    EXPECT_EQ(status(0, 9), "          ");
}
} // namespace
