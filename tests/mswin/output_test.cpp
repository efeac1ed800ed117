/*
 * output_test.cpp - the output window: line ends made carriage return and
 * line feed, text reaching the edit control in pieces of 510, a text with
 * a percent sign kept as it is.
 */
#include <string>

#include "mswin_fixture.h"
#include "output.h"

namespace {

class OutputWindow : public MswinTest {
  protected:
    void TearDown() override
    {
        mw_output_reset();
        MswinTest::TearDown();
    }
    static void pump()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    static std::string shown()
    {
        HWND e = mw_output().edit;
        std::string t(static_cast<size_t>(GetWindowTextLengthA(e)) + 1, '\0');
        GetWindowTextA(e, t.data(), static_cast<int>(t.size()));
        t.resize(t.size() - 1);
        return t;
    }
};

TEST_F(OutputWindow, LineEndsBecomeCarriageReturnAndLineFeed)
{
    sm_mw_outwin_add("a\nb");
    ASSERT_NE(mw_output().edit, nullptr);
    char title[128] = "";
    GetWindowTextA(GetParent(mw_output().edit), title, sizeof title);
    EXPECT_EQ(std::string(title).rfind("Output Messages From ", 0), 0u);
    pump();
    EXPECT_EQ(shown(), "a\r\nb");
    sm_mw_outwin_add("\r\nc\rd 100%s");
    pump();
    EXPECT_EQ(shown(), "a\r\nb\r\nc\r\nd 100%s") << "a pair stays one pair; a percent sign stays";
    EXPECT_TRUE(IsWindowVisible(GetParent(mw_output().edit)));
}

TEST_F(OutputWindow, AThousandCharactersArriveInPiecesOf510)
{
    std::string text(1000, 'x');
    sm_mw_outwin_add(text.c_str());
    EXPECT_EQ(GetWindowTextLengthA(mw_output().edit), 510) << "the first piece went in when the buffer was full";
    EXPECT_EQ(mw_output().buffered, 490);
    pump();
    EXPECT_EQ(shown(), text);
    EXPECT_EQ(mw_output().buffered, 0);
    sm_mw_outwin_add("");
    EXPECT_EQ(mw_output().posted, 0) << "an empty text does nothing";
}

TEST_F(OutputWindow, TextsCollectedBeforeAWaitAreShownTogether)
{
    sm_mw_output_collect("first ");
    sm_mw_output_collect("second");
    EXPECT_EQ(mw_output().pending, "first second");
    mw_state().flags |= MWF_EXIT; /* a box would wait for a user */
    sm_mw_output_flush();
    EXPECT_EQ(mw_output().pending, "") << "shown, or dropped while leaving";
    mw_state().flags &= ~MWF_EXIT;
}

} // namespace
