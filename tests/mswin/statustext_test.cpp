/*
 * statustext_test.cpp - operation 2304: the status line the core keeps
 * becomes the text of the frame's status window.
 */
#include <cstring>
#include <string>

#include "korv/mswin/mswin.h"
#include "korv/platformops.h"
#include "linecache.h"
#include "mswin_fixture.h"

namespace {

// Sends status lines through the dispatcher and reads back what a plain status bar control shows.
// line() fills the cache and points span_ at it, a request carries the address of span_ to the
// operation, and shown() fetches the window's text. So line() has to run before a dispatch, and
// the bar must be named in the shared window state for the line to arrive.
class StatusTextTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        bar_ = CreateWindowExA(0, "msctls_statusbar32", "", WS_POPUP, 0, 0, 300, 20, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(bar_, nullptr);
        mw_state().status_window = bar_;
        cache_ = sm_pi_line_cache_new();
        ASSERT_NE(cache_, nullptr);
    }
    void TearDown() override
    {
        sm_pi_line_cache_free(cache_);
        // The shared pointer is cleared before the window it names is destroyed.
        mw_state().status_window = nullptr;
        DestroyWindow(bar_);
        MswinTest::TearDown();
    }
    /* The status line as the display has it: the text, blanks after. */
    void line(const char *text)
    {
        // The text goes in without its end mark and blanks fill the rest, so it must not be longer
        // than STATUS_LINE_MAX.
        char chars[STATUS_LINE_MAX];
        int32_t attributes[STATUS_LINE_MAX];
        std::memset(chars, ' ', sizeof chars);
        std::memcpy(chars, text, std::strlen(text));
        for (int32_t &a : attributes)
            a = NORMAL_ATTRIBUTE;
        int count = 0;
        ASSERT_GE(sm_pi_line_cache_update(cache_, chars, attributes, &count), 0);
        span_ = PI_STATUS_SPAN{0, count, cache_};
    }
    std::string shown()
    {
        char text[512] = "";
        GetWindowTextA(bar_, text, sizeof text);
        return text;
    }
    HWND bar_ = nullptr;
    LINE_CACHE *cache_ = nullptr;
    PI_STATUS_SPAN span_{};
};

TEST_F(StatusTextTest, TheLineBecomesTheStatusWindowsText)
{
    line("Customer 17 saved");
    // The request holds the address of span_, not a copy, so the same request serves again after
    // each later line().
    PI_STATUS_REQ req{nullptr, &span_};
    ASSERT_EQ(sm_mw_dispatch(PO_STATUS_LINE, 0, &req), 0);
    EXPECT_EQ(shown(), "Customer 17 saved");
    line("New customer 4");
    ASSERT_EQ(sm_mw_dispatch(PO_STATUS_LINE, 0, &req), 0);
    EXPECT_EQ(shown(), "New customer 4") << "a shorter line leaves nothing of the longer one";
    // The cache gets a row of nothing but blanks here, so the empty result shows that trailing
    // blanks do not reach the window.
    line("");
    ASSERT_EQ(sm_mw_dispatch(PO_STATUS_LINE, 0, &req), 0);
    EXPECT_EQ(shown(), "") << "a cleared line clears the window";
}

TEST_F(StatusTextTest, WithoutAStatusWindowOrARecordTheLineIsRefused)
{
    line("kept for later");
    PI_STATUS_REQ req{nullptr, &span_};
    EXPECT_EQ(sm_mw_dispatch(PO_STATUS_LINE, 0, nullptr), -2);
    PI_STATUS_REQ empty{nullptr, nullptr};
    EXPECT_EQ(sm_mw_dispatch(PO_STATUS_LINE, 0, &empty), -2);
    // Only the shared pointer goes; the control itself lives on, so shown() can still prove that
    // none of the refused calls wrote to it.
    mw_state().status_window = nullptr;
    EXPECT_EQ(sm_mw_dispatch(PO_STATUS_LINE, 0, &req), -2) << "the core keeps the line and sends it again";
    EXPECT_EQ(shown(), "");
}

} // namespace
