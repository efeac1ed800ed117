/* The status line on the platform: changed columns gathered and sent. */
#include <cstring>
#include <string>
#include <vector>

#include "korv/model/modelstate.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "linecache.h"
#include "pi_fixture.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "statusline.h"

namespace {

// The line that the status source hands out. Tests change it through put and then report the
// change, as the source itself tells nobody.
char g_chars[STATUS_LINE_MAX];
int32_t g_attributes[STATUS_LINE_MAX];

const char *fake_chars() { return g_chars; }
const int32_t *fake_attributes() { return g_attributes; }

/* What one 2304 carried. */
struct Sent {
    int value;
    PI_SCREEN *screen;
    int first, count;
    std::string text;
};

// Opens a screen on a fake status source and records each status line the platform is sent. SetUp
// blanks the line before the source is installed and flushes the opening's own work, so a test
// starts with nothing queued and its first span covers only its own text.
class StatusLine : public PiTest {
  protected:
    ScreenBuilder b;
    SCREEN_REC *s = nullptr;
    std::vector<Sent> sent;
    void SetUp() override
    {
        PiTest::SetUp();
        put("");
        PI_STATUS_SOURCE fake{fake_chars, fake_attributes};
        pi_status_source_set(&fake);
        s = b.screen();
        model().current_screen = s;
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        platform->clear();
        platform->on(PO_STATUS_LINE, [this](int value, void *data) {
            auto *req = static_cast<PI_STATUS_REQ *>(data);
            char text[STATUS_LINE_MAX + 1] = {};
            // The text comes from the span's cache, not from g_chars, so it shows what was
            // gathered for sending.
            sm_pi_line_cache_text(req->span->cache, text, STATUS_LINE_MAX);
            sent.push_back({value, req->screen, req->span->first, req->span->count, text});
            return 0;
        });
    }
    void TearDown() override
    {
        pi_status_source_set(nullptr);
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        model().current_screen = nullptr;
        PiTest::TearDown();
    }
    // Writing at 0 blanks the whole line first; any other position overlays what is there. The
    // text must fit between at and STATUS_LINE_MAX. No terminator is copied, so the rest of the
    // line stays blank.
    static void put(const std::string &text, int at = 0)
    {
        if (at == 0)
            std::memset(g_chars, ' ', sizeof g_chars);
        std::memcpy(g_chars + at, text.data(), text.size());
        for (int32_t &a : g_attributes)
            a = NORMAL_ATTRIBUTE;
    }
    static int changed(int flag) { return sm_pi_window_system_hook(WSR_STATUS_CHANGED, flag, nullptr); }
};

// "Ready" covers columns 0 to 4 and the x column 10, so the union runs from 0 to 10, 11 columns
// with the unchanged gap included. Later "Reedy" differs from "Ready" in column 2 alone.
TEST_F(StatusLine, ChangesBeforeAFlushSendTheirUnionOnce)
{
    put("Ready");
    EXPECT_EQ(changed(0), 0);
    put("x", 10);
    EXPECT_EQ(changed(0), 0);
    sm_pi_flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value, 0) << "the global line";
    EXPECT_EQ(sent[0].screen, nullptr);
    EXPECT_EQ(sent[0].first, 0);
    EXPECT_EQ(sent[0].count, 11);
    EXPECT_EQ(sent[0].text, "Ready     x");
    sent.clear();
    sm_pi_flush();
    EXPECT_TRUE(sent.empty()) << "a sent span is cleared";
    put("Reedy     x");
    changed(0);
    sm_pi_flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 2);
    EXPECT_EQ(sent[0].count, 1) << "only the changed column";
}

TEST_F(StatusLine, ARefusedLineIsSentAgain)
{
    put("Busy");
    changed(0);
    // The scripted refusal takes the place of the recorder for one call, so the one entry expected
    // in sent is that of the second flush.
    platform->answer(PO_STATUS_LINE, -1);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_STATUS_LINE), 1);
    sm_pi_flush();
    ASSERT_EQ(sent.size(), 1u) << "sent again at the next flush";
    EXPECT_EQ(sent[0].count, 4);
}

TEST_F(StatusLine, EachWindowWithItsOwnLineGetsItsOwnSpan)
{
    pi_state().options.flags |= PIO_STATUS_PER_WINDOW;
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    put("Mine");
    changed(0);
    sm_pi_flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value, 1);
    EXPECT_EQ(sent[0].screen, ps);
    sent.clear();
    // The global line has not seen "Mine", which went to the window's own span, so its change is
    // the six columns of "Shared" against blanks.
    put("Shared");
    changed(1);
    sm_pi_flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].screen, nullptr) << "a forced change goes to the global line";
    EXPECT_EQ(sent[0].count, 6);
}

TEST_F(StatusLine, ARefreshSendsQueuedLinesThenShowsThemAll)
{
    pi_state().options.flags |= PIO_STATUS_PER_WINDOW;
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    put("Saved");
    changed(0);
    std::vector<void *> shown;
    platform->on(PO_STATUS_LINE_SHOW, [&shown](int, void *data) {
        shown.push_back(data);
        return 3;
    });
    EXPECT_EQ(sm_pi_status_line_refresh(), 3) << "the platform's answer to the last show";
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].screen, ps);
    // The window's own line is shown first and the global one, given as null, last. The result of
    // the refresh is therefore the answer for the global line.
    EXPECT_EQ(shown, (std::vector<void *>{ps, nullptr}));
    sent.clear();
    sm_pi_flush();
    EXPECT_TRUE(sent.empty()) << "the queued work was done by the refresh";
}

} // namespace
