/*
 * Exercises the status line from two sides: the 80 characters composed in memory, read through
 * status(), and the controls caught in cap when sm_m_flush sends them out. The fixture starts each
 * test from a reset state, a fresh layout and an empty message, so a bare layout has one message
 * section. The timer tests put a fixed clock and formatter into the shared cells and call the
 * installed timer function by hand, so no real time passes. The cursor tests likewise call the
 * functions found in the install slots, as a key wait would.
 */
#include "display_fixture.h"

#include <cstdio>

#include "korv/display/status.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/installed.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"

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
    // Tests leave current_screen pointing at screens made by builders local to their bodies, which
    // are gone by now, so the pointer is cleared before the base tear-down runs.
    void TearDown() override
    {
        status_reset();
        model().current_screen = nullptr;
        DisplayTest::TearDown();
    }
    // Both ends are inclusive: status(0, 5) gives six characters. The length is explicit, so
    // blanks at the end count in comparisons.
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
    // Position 1 inserts at the front and 0 appends; the answer is the new section's zero-based
    // index. The message section takes what the others leave: with widths 5 and 8, columns 5 to 70
    // of 0 to 78.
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
    // The two-column text took 77 and 78, so the caps section ends at 76. Its requested width of
    // 10 was ignored.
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
    // The section is five columns wide, so "FG" is cut off, and gettext answers the cut text, not
    // the one given. Column 5 already belongs to the message section.
    EXPECT_EQ(sm_sb_settext(0, "ABCDEFG"), 0);
    EXPECT_EQ(status(0, 5), "ABCDE ");
    EXPECT_STREQ(sm_sb_gettext(0), "ABCDE");
    EXPECT_EQ(sm_sb_settext(7, "x"), -1);
    EXPECT_EQ(sm_sb_gettext(7), nullptr);
    // A push sets sections and texts aside and leaves a lone message section over columns 0 to 78;
    // the pop brings both back. A pop with nothing pushed still answers 0.
    EXPECT_EQ(sm_sb_push(), 0);
    EXPECT_EQ(status(0, 5), "      ");
    EXPECT_EQ(columns(0), std::make_pair(0, 78));
    EXPECT_EQ(sm_sb_pop(), 0);
    EXPECT_EQ(status(0, 5), "ABCDE ");
    EXPECT_EQ(sm_sb_pop(), 0); /* nothing pushed */
}

TEST_F(Status, MessageBellsAndClearing)
{
    // The background text fills the message section only while no message is set. That is why it
    // shows here and again after the empty message at the end.
    sm_setbkstat("background", 0x21);
    EXPECT_EQ(bk_status_attr(), 0x21);
    sm_setbkstat("background", 7);
    EXPECT_EQ(bk_status_attr(), 7);
    EXPECT_EQ(status(0, 9), "background");
    // The bell codes are taken out of the text, and two of them still make one bell control at the
    // flush.
    sm_d_msg_line("%B%BHello", 7);
    EXPECT_EQ(status(0, 9), "Hello     ");
    cap.clear();
    sm_m_flush();
    EXPECT_EQ(cap.controls(DC_BELL).size(), 1u);
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(lines.size(), 1u);
    // The first record value is the display line: 23 here, 0 when the message is moved to the top.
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

/* A value set and then a message about it: the message never reaches the
   terminal before the value does. */
TEST_F(Status, MessageFlushSendsTheWindowsChangesFirst)
{
    ScreenBuilder b(5, 20);
    WIDGET_REC *w = b.widget(3, 2, 8, "name");
    push(b.screen());
    // This flush draws the new screen, so that later only the changed field line is left to send.
    // Without it the count of two lines below would also take in the first drawing.
    sm_flush();
    ASSERT_EQ(sm_putfield(widget_fldno(w), "Bo Ek"), 0);
    sm_d_msg_line("Customer 18 found", 7);
    cap.clear();
    sm_m_flush();
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].record[0], 3);
    EXPECT_NE(lines[0].text.find("Bo Ek"), std::string::npos);
    EXPECT_EQ(lines[1].record[0], 23);
    EXPECT_EQ(lines[1].text.substr(0, 17), "Customer 18 found");
    // The builder is still alive here, so the pointer never refers to a destroyed screen.
    model().current_screen = nullptr;
}

TEST_F(Status, PrioritiesOfWaitFieldStatusAndMessage)
{
    ScreenBuilder b(5, 20);
    WIDGET_REC *w = b.widget(0, 0, 5);
    b.edit(w, STATUSTEXT, "field help");
    SCREEN_REC *s = b.screen();
    // The field's text is looked up through cur_field. Assigning it directly does not go through
    // any field movement, hence the explicit msg_line_refresh after the push.
    s->cur_field = &w->elements[0];
    push(s);
    msg_line_refresh();
    EXPECT_EQ(status(0, 9), "field help");
    sm_setstatus(1);
    EXPECT_EQ(status(0, 9), "Working...");
    // A message covers the wait text, which covers the field's text. Taking them away in turn
    // uncovers the next one, so none of the lower texts is lost while hidden.
    sm_d_msg_line("persist", 7);
    EXPECT_EQ(status(0, 9), "persist   ");
    sm_d_msg_line("", 7);
    EXPECT_EQ(status(0, 9), "Working...");
    sm_setstatus(0);
    EXPECT_EQ(status(0, 9), "field help");
}

TEST_F(Status, StatusTextsShowWholeFromTheFieldElseTheScreen)
{
    ScreenBuilder b(5, 30);
    WIDGET_REC *with = b.widget(0, 0, 5);
    WIDGET_REC *without = b.widget(1, 0, 5);
    b.edit(with, STATUSTEXT, "Look the customer up");
    SCREEN_REC *s = b.screen();
    b.edit(s, STATUSTEXT, "Screen text");
    s->cur_field = &with->elements[0];
    push(s);
    msg_line_refresh();
    EXPECT_EQ(status(0, 19), "Look the customer up");
    s->cur_field = &without->elements[0];
    // The second field has no text of its own, so the screen's is used. The nine blanks after its
    // 11 characters show that the longer field text was wiped.
    msg_line_compose();
    EXPECT_EQ(status(0, 19), "Screen text         ");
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
    // A 2 only asks: it answers the state 1 and leaves it, so the next call answers 1 again. The
    // other values answer the old state and set the new one, and 4 also shows the wait text until
    // 0 is given.
    EXPECT_EQ(sm_delay_cursor(2), 1);
    EXPECT_EQ(sm_delay_cursor(0), 1);
    EXPECT_EQ(sm_delay_cursor(4), 0);
    EXPECT_EQ(status(0, 9), "Working...");
    EXPECT_EQ(sm_delay_cursor(0), 4);
    EXPECT_EQ(status(0, 9), "          ");
}
} // namespace

namespace {
// The first three values are second 9, minute 5 and hour 14, hence "14.05.09" on the 24-hour clock
// and "2:05 pm" on the other.
OS_LOCAL_TIME fixed_time{9, 5, 14, 3, 11, 126, 4, 336, 0};
int64_t fixed_now = 1000;

/* The executive's date formatting, as far as these formats go: a format with
   a day gives days+hours, an elapsed time (no month) hours:minutes:seconds,
   the 'n' flag a 24-hour clock, else a 12-hour clock. */
char *fake_time_format(const TM_FIELDS *tm, const char *format)
{
    // The buffer is static because its address is returned; each call overwrites the previous
    // result.
    static char out[32];
    std::string f = format;
    // The day test must come first: an elapsed time also has month -2 and would otherwise never
    // reach the days+hours form.
    if (f.find("%d") != std::string::npos)
        std::snprintf(out, sizeof out, "%d+%02d", tm->tm_mday, tm->tm_hour);
    else if (tm->tm_mon == -2)
        std::snprintf(out, sizeof out, "%02d:%02d:%02d", tm->tm_hour, tm->tm_min, tm->tm_sec);
    else if (f[0] == 'n')
        std::snprintf(out, sizeof out, "%d.%02d.%02d", tm->tm_hour, tm->tm_min, tm->tm_sec);
    else
        std::snprintf(out, sizeof out, "%d:%02d pm", tm->tm_hour % 12, tm->tm_min);
    return out;
}

class StatusTimer : public Status {
  protected:
    // The replaced clock reads fixed_now at each call, so a test moves time by assigning it. It is
    // set back to 1000 because it outlives a single test.
    void SetUp() override
    {
        Status::SetUp();
        status_clock_cells().local_time = [](OS_LOCAL_TIME *out) {
            *out = fixed_time;
            return 0;
        };
        status_clock_cells().now_seconds = [] { return fixed_now; };
        display_cells().time_format = fake_time_format;
        fixed_now = 1000;
    }
    /* The rows of timer list 21 that tick the status bar. */
    static std::vector<FNC_ENTRY> timer_rows()
    {
        std::vector<FNC_ENTRY> out;
        int count = 0;
        FNC_ENTRY *rows = install_list(LIST_TIMER, &count);
        for (int i = 0; rows && i < count; ++i)
            if (rows[i].name && std::string(rows[i].name) == "s" && rows[i].func)
                out.push_back(rows[i]);
        return out;
    }
};

TEST_F(StatusTimer, ClockAndElapsedSectionsTickFromOneTimerEntry)
{
    int clock = sm_sb_insert(0, SBS_SYSTEM_TIME, 8);
    int elapsed = sm_sb_insert(0, SBS_ELAPSED_TIME, 8);
    auto rows = timer_rows();
    ASSERT_EQ(rows.size(), 1u); /* installed once, whatever the sections */
    EXPECT_EQ(rows[0].interval, 1);
    EXPECT_EQ(rows[0].call_flags, 0);
    // That is 90123 seconds after the section was inserted. The first format leaves the day out
    // and gives 01:02:03; the later one with %d gives "1+01", padded to the section's eight
    // columns.
    fixed_now = 1000 + 86400 + 3600 + 2 * 60 + 3; /* a day and 1:02:03 later */
    reinterpret_cast<int (*)(int)>(rows[0].func)(0);
    EXPECT_EQ(std::string(sm_sb_gettext(clock)).substr(0, 4), "2:05"); /* 12-hour clock */
    EXPECT_STREQ(sm_sb_gettext(elapsed), "01:02:03");
    EXPECT_EQ(sm_sb_format(clock, "n%0h.%0M.%0s"), 0);
    EXPECT_EQ(sm_sb_format(elapsed, "n%d+%0h"), 0);
    EXPECT_EQ(std::string(sm_sb_gettext(clock)).substr(0, 4), "2:05"); /* the new format waits for the tick */
    reinterpret_cast<int (*)(int)>(rows[0].func)(0);
    EXPECT_STREQ(sm_sb_gettext(clock), "14.05.09");
    EXPECT_STREQ(sm_sb_gettext(elapsed), "1+01    ");
    sm_sb_insert(0, SBS_ELAPSED_TIME, 9);
    EXPECT_EQ(timer_rows().size(), 1u);
}

int status_areas_calls = 0;
std::vector<STATUS_KEY_AREA> status_areas;

TEST_F(Status, KeyLabelsBecomeKeyAreasForTheMouse)
{
    status_areas_calls = 0;
    display_cells().key_label = [](const char *name, int *key) -> const char * {
        std::string n = name;
        *key = n == "XMIT" ? XMIT : n == "EXIT" ? EXIT : 0;
        return *key == XMIT ? "F1" : *key == EXIT ? "F2" : nullptr;
    };
    // The areas are copied out during the call, so the checks do not depend on how long the caller
    // keeps its list.
    display_cells().mouse_hook = [](int op, void *data) {
        if (op == MOUSE_OP_STATUS_AREAS) {
            ++status_areas_calls;
            auto *l = static_cast<STATUS_KEY_AREAS *>(data);
            status_areas.assign(l->areas, l->areas + l->count);
        }
        return 0;
    };
    // Each %K code is replaced by its key's label. "F1=go " is six characters, which puts the F2
    // area at column 6; the areas arrive from right to left.
    sm_d_msg_line("%KXMIT;=go %KEXIT;=out", 7);
    ASSERT_GT(status_areas_calls, 0);
    ASSERT_EQ(status_areas.size(), 2u); /* the label at 0 replaced the mouse area there */
    EXPECT_EQ(status_areas[0].column, 6); /* "F1=go F2=out" */
    EXPECT_EQ(status_areas[0].key, EXIT);
    EXPECT_EQ(status_areas[1].column, 0);
    EXPECT_EQ(status_areas[1].key, XMIT);
    sm_d_msg_line("plain", 7);
    ASSERT_EQ(status_areas.size(), 1u); /* one area for the mouse over the span */
    EXPECT_EQ(status_areas[0].column, 0);
    EXPECT_EQ(status_areas[0].key, MOUS);
    // Removed before tear-down, which resets the status line once more.
    display_cells().mouse_hook = nullptr;
}
} // namespace

namespace {
// Its address is what counts: the tests compare it with the slot's function to see whose hook is
// installed.
int app_timeout() { return 0; }

class CursorVis : public Status {
  protected:
    // A count of zero empties a slot. Both are emptied so that no hook reaches the next test.
    void TearDown() override
    {
        int zero = 0;
        sm_install(SLOT_TIMEOUT, nullptr, &zero);
        sm_install(SLOT_STATUS, nullptr, &zero);
        Status::TearDown();
    }
    static void install_app_timeout()
    {
        FNC_ENTRY row{nullptr, reinterpret_cast<sm_func_t>(app_timeout), 0, 0, 30, 0};
        int one = 1;
        sm_install(SLOT_TIMEOUT, &row, &one);
    }
    // The slot must be filled, since install_slot answers null for an empty one.
    static int call(int slot) { return reinterpret_cast<int (*)()>(install_slot(slot)->func)(); }
    enum { SLOT_TIMEOUT = 13, SLOT_STATUS = 14 };
};

TEST_F(CursorVis, WithoutAnIntervalNothingChanges)
{
    install_app_timeout();
    std::string before = status();
    sm_c_vis(1);
    EXPECT_EQ(install_slot(SLOT_TIMEOUT)->func, reinterpret_cast<sm_func_t>(app_timeout));
    EXPECT_EQ(install_slot(SLOT_STATUS), nullptr);
    EXPECT_EQ(status(), before);
}

TEST_F(CursorVis, PositionWrittenWhenItMovesAndTheHooksPutBack)
{
    // Starting with another video file comes after SetUp has run, so its reset, layout and empty
    // message are repeated here.
    start("video_lastcell.vid");
    status_reset();
    sb_layout_create();
    msg_line_put("", 0);
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = b.screen();
    s->cursor_line = 2;
    s->cursor_column = 4;
    push(s);
    install_app_timeout();
    sm_c_vis(1);
    EXPECT_EQ(status(72, 78), "  3,  5");
    const FNC_ENTRY *writer = install_slot(SLOT_TIMEOUT);
    ASSERT_NE(writer, nullptr);
    EXPECT_NE(writer->func, reinterpret_cast<sm_func_t>(app_timeout));
    EXPECT_EQ(writer->interval, 5);
    EXPECT_EQ(call(SLOT_TIMEOUT), -1); /* once per key wait */
    s->cursor_line = 11 - 1;
    s->cursor_column = 120 - 1;
    sm_d_msg_line("a message over the whole section", 7); /* covers the position */
    // The status hook repeats the position last written and does not look at the cursor. The move
    // to 11,120 appears only when the timeout hook runs.
    EXPECT_EQ(call(SLOT_STATUS), 0);                       /* written again, output goes on */
    EXPECT_EQ(status(72, 78), "  3,  5");
    call(SLOT_TIMEOUT);
    EXPECT_EQ(status(72, 78), " 11,120");
    sm_c_vis(0);
    EXPECT_EQ(status(72, 78), "       ");
    EXPECT_EQ(install_slot(SLOT_TIMEOUT)->func, reinterpret_cast<sm_func_t>(app_timeout));
    EXPECT_EQ(install_slot(SLOT_STATUS), nullptr);
    model().current_screen = nullptr;
}
} // namespace
