/* Edits of a word-wrapped text reach the platform as replaced ranges
   (operation 1060) carrying the inserted characters, whichever line of
   the text the edit falls on. */
#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/wrap.h"
#include "korv/platformops.h"
#include "korv/winstack/reset.h"
#include "pi_fixture.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"

namespace {

/* The flag of a word-wrapped element (second flag byte). */
constexpr uint8_t WORD_WRAPPED = 0x40;

// One replace request, with its text copied so that the tests can read it after the handler has
// returned.
struct Replaced {
    std::string text;
    int start, end;
};

// Opens a screen holding a two-row word-wrapped array and collects each replace request, so a test
// edits the text, flushes and then looks at `replaced`.
class WrapTextNotices : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    WIDGET_REC *memo = nullptr;
    SCREEN_REC *s = nullptr;
    std::vector<Replaced> replaced;
    void SetUp() override
    {
        PiTest::SetUp();
        model_reset();
        model_wrap_install();
        foundation_cells().ws_hook = sm_pi_window_system_hook;
        memo = b.widget(1, 0, 12, "memo", 2);
        // Both rows carry the flag before the array information is attached and the screen is
        // opened.
        for (int k = 0; k < 2; ++k)
            memo->elements[k].flags[1] |= WORD_WRAPPED;
        s = b.screen();
        s->screen_id = 5;
        model().current_screen = s;
        ASSERT_NE(array_info_attach(memo, 10, 0, 1), nullptr);
        ASSERT_EQ(array_scroll_init(widget_array(memo)), 0);
        platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
            sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
            return 0;
        });
        platform->on(PO_WRAP_REPLACE, [this](int, void *data) {
            auto *r = static_cast<PI_WRAP_REQ *>(data);
            // A request may carry no text; it is kept as an empty string, since building a
            // std::string from null is undefined.
            replaced.push_back({r->text ? r->text : "", r->start, r->end});
            return 0;
        });
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        // Requests left from opening are flushed and then dropped, so that a test sees only those
        // of its own edits.
        sm_pi_flush();
        replaced.clear();
    }
    void TearDown() override
    {
        // The screen is closed and the queue emptied while the model still stands; the reset and
        // the base class follow.
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        model_reset();
        PiTest::TearDown();
    }
};

TEST_F(WrapTextNotices, WrittenTextReachesThePlatformWithItsCharacters)
{
    ASSERT_EQ(sm_ww_write(1, "one two three four", 0), 18);
    sm_pi_flush();
    ASSERT_FALSE(replaced.empty());
    // The text may arrive in several ranges, so the pieces are joined in order and their number
    // does not matter.
    std::string all;
    for (const Replaced &r : replaced)
        all += r.text;
    EXPECT_EQ(all, "one two three four") << "every inserted character is carried, none cut off";
}

TEST_F(WrapTextNotices, AnEditInsideTheTextIsReportedAtItsOffset)
{
    ASSERT_EQ(sm_ww_write(1, "one two three four", 0), 18);
    sm_pi_flush();
    replaced.clear();
    /* "four" lies on the model's second line */
    ASSERT_EQ(sm_ww_write(1, "X", 15), 1);
    sm_pi_flush();
    ASSERT_FALSE(replaced.empty());
    EXPECT_EQ(replaced.back().text, "X");
    EXPECT_EQ(replaced.back().start, 15);
}

} // namespace
