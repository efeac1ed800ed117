/* Screen window settings marked by requests and property changes, sent
   once each at the next sync. */
#include <cstring>
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/foundation/fcells.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "pi_fixture.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "screenmarks.h"

namespace {

// With this bit set in the screen's flags, a change of property 7 or 3 sends nothing in the cases
// below, while property 66 still sends the icon.
enum : uint32_t { SCREEN_DESIGN = 0x8000 };
enum { SC_VOLINE = 16644, SC_ELINE = 16659, EDIT_TITLE = 36 };

// Each test starts with one open screen whose window was already built by a flush. The call log is
// emptied last in SetUp, so what a test finds there comes from its own requests.
class ScreenMarks : public PiTest {
  protected:
    ScreenBuilder b;
    WIDGET_REC *text = nullptr;
    SCREEN_REC *s = nullptr;
    void SetUp() override
    {
        PiTest::SetUp();
        foundation_cells().ws_hook = sm_pi_window_system_hook; /* rebuild requests come back through it */
        text = b.widget(1, 0, 5, "text");
        text->widget_type = 2;
        s = b.screen();
        model().current_screen = s;
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        platform->clear();
    }
    void TearDown() override
    {
        // The design bit is cleared first, so the close runs the same way whatever a test left in
        // the flags.
        s->flags &= ~SCREEN_DESIGN;
        sm_pi_screen_close(s, 0);
        // The close only queues its work, so it is flushed here while the screen is still the
        // current one and the base fixture is still up.
        sm_pi_flush();
        model().current_screen = nullptr;
        PiTest::TearDown();
    }
    static int hook(int code, int value, void *data) { return sm_pi_window_system_hook(code, value, data); }
    /* The screen-setting operations the last flush sent, in order. */
    std::vector<int> settings()
    {
        // Calls outside the list are dropped, so redraws and window queries do not disturb the
        // comparison. Order and repeats are kept: a setting sent twice would show up as two
        // entries.
        std::vector<int> out;
        for (const auto &c : platform->calls)
            switch (c.operation) {
            case PO_SCREEN_STYLE:
            case PO_SCREEN_WALLPAPER:
            case PO_SCREEN_EXT91:
            case PO_SCREEN_POINTER:
            case PO_SCREEN_ICON:
            case PO_SCREEN_TITLE:
            case PO_SCREEN_REBUILT: out.push_back(c.operation); break;
            default: break;
            }
        return out;
    }
};

// A case carries either a request code or, with request 0, a property number sent through
// WSR_SCREEN_PROPERTY. An empty list in sent means the change must not reach the platform as a
// setting.
TEST_F(ScreenMarks, EachChangeIsSentOnceAtTheSync)
{
    struct Case {
        int request;    /* or 0: a property change */
        int property;
        bool design;
        std::vector<int> sent;
    } const cases[] = {
        {WSR_SCREEN_TITLE, 0, false, {PO_SCREEN_TITLE}},
        {WSR_WINDOW_STYLE, 0, false, {PO_SCREEN_STYLE}},
        {WSR_SCREEN_EXT91, 0, false, {PO_SCREEN_EXT91}},
        {0, 7, false, {PO_SCREEN_POINTER}},
        {0, 7, true, {}},
        {0, 3, false, {PO_SCREEN_ICON}},
        {0, 3, true, {}},
        {0, 66, true, {PO_SCREEN_ICON}},
        {0, 59, false, {PO_SCREEN_WALLPAPER}},
        {0, 156, false, {PO_SCREEN_WALLPAPER}},
        {0, 130, false, {PO_SCREEN_STYLE}},
        {0, 147, true, {}},
        {0, 13, false, {}},
        {0, 200, false, {}},
    };
    for (const Case &c : cases) {
        if (c.design)
            s->flags |= SCREEN_DESIGN;
        // Both requests come before the one flush. Property 7 made twice still has to give a
        // single PO_SCREEN_POINTER, which shows that a request sets a mark and does not queue a
        // call.
        for (int twice = 0; twice < 2; ++twice)
            if (c.request)
                EXPECT_EQ(hook(c.request, 0, s), 0);
            else
                EXPECT_EQ(hook(WSR_SCREEN_PROPERTY, c.property, s), 0);
        sm_pi_flush();
        EXPECT_EQ(settings(), c.sent) << c.request << " " << c.property << (c.design ? " in design" : "");
        s->flags &= ~SCREEN_DESIGN;
        // The log is emptied per case; otherwise the next case would also see the settings of this
        // one.
        platform->clear();
    }
}

TEST_F(ScreenMarks, SettingsGoInTheirOrder)
{
    // The requests run from title to style, the exact reverse of the expected list, so the order
    // sent can only come from the sync and not from the order of asking.
    hook(WSR_SCREEN_TITLE, 0, s);
    hook(WSR_SCREEN_PROPERTY, 3, s);
    hook(WSR_SCREEN_PROPERTY, 7, s);
    hook(WSR_SCREEN_EXT91, 0, s);
    hook(WSR_SCREEN_PROPERTY, 59, s);
    hook(WSR_WINDOW_STYLE, 0, s);
    sm_pi_flush();
    EXPECT_EQ(settings(), (std::vector<int>{PO_SCREEN_STYLE, PO_SCREEN_WALLPAPER, PO_SCREEN_EXT91, PO_SCREEN_POINTER,
                                            PO_SCREEN_ICON, PO_SCREEN_TITLE}));
    EXPECT_EQ(hook(WSR_SCREEN_TITLE, 0, nullptr), PI_NO_RECORD);
}

TEST_F(ScreenMarks, ANewFontMakesEveryObjectAgainBeforeTheOtherSettings)
{
    PI_WIDGET *before = sm_pi_widget_of(text);
    ASSERT_NE(before, nullptr);
    before->spacing = 777; /* a widget made again loses it */
    // The title is asked for before property 4, yet PO_SCREEN_REBUILT has to come out first.
    hook(WSR_SCREEN_TITLE, 0, s);
    hook(WSR_SCREEN_PROPERTY, 4, s);
    sm_pi_flush();
    EXPECT_EQ(settings(), (std::vector<int>{PO_SCREEN_REBUILT, PO_SCREEN_TITLE}));
    EXPECT_EQ(platform->count(PO_SCREEN_REDRAW), 1);
    // The widget record is looked up again because the pointer in before belongs to the widget
    // that the rebuild replaced.
    ASSERT_NE(sm_pi_widget_of(text), nullptr) << "made again in the same flush";
    EXPECT_NE(sm_pi_widget_of(text)->spacing, 777);
    platform->clear();
    sm_pi_flush();
    EXPECT_TRUE(settings().empty()) << "the font mark is cleared";
}

TEST_F(ScreenMarks, TheViewportOriginHasNoBorderCell)
{
    s->vp_top = 3;
    s->vp_left = 0;
    s->vp_bottom = 10;
    s->vp_right = 20;
    // With the top at 3 both answers are one less than the stored values, 3 - 1 = 2 and 10 - 1 =
    // 9. With the top at 0 nothing is taken off, so the bottom answers 10 although only the top
    // was changed.
    EXPECT_EQ(sm_pi_screen_inquire(s, SC_VOLINE), 2);
    EXPECT_EQ(sm_pi_screen_inquire(s, SC_ELINE), 9);
    s->vp_top = 0;
    EXPECT_EQ(sm_pi_screen_inquire(s, SC_VOLINE), 0);
    EXPECT_EQ(sm_pi_screen_inquire(s, SC_ELINE), 10);
    s->vp_top = 255;
}

TEST_F(ScreenMarks, TheTitleGoesThroughTheOutputTable)
{
    ASSERT_EQ(edit_put_text(&s->h.extensions, EDIT_TITLE, "Order entry"), 0);
    // The table maps each byte to itself except 'e', which becomes 'E', so "Order entry" has to
    // come out as "OrdEr Entry".
    unsigned char table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<unsigned char>(c == 'e' ? 'E' : c);
    char title[256] = {};
    // The call answers the table it replaces. It is put back as soon as the title is read, so
    // later output does not use this local array.
    unsigned char *old = sm_xlate_table(XLATE_OUTPUT, table);
    EXPECT_EQ(sm_pi_screen_title(sm_pi_screen_of_screen(s), title), title);
    sm_xlate_table(XLATE_OUTPUT, old);
    EXPECT_STREQ(title, "OrdEr Entry");
    EXPECT_EQ(sm_pi_screen_title(nullptr, title), nullptr);
}

} // namespace
