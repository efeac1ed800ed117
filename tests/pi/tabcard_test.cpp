/* A tab card's tab image changed: the platform sets the tab again. */
#include <vector>

#include "korv/platformops.h"
#include "pi_fixture.h"
#include "pirecords.h"
#include "piscreen.h"
#include "propchange.h"
#include "screen_builder.h"
#include "updates.h"

namespace {

enum { OBJECT_WIDGET = 2, TAB_IMAGE = 28 };

// Opens a screen with one tab card, widget type 15. The opening is flushed and its calls cleared,
// so the tests see only what a property change causes.
class TabCard : public PiTest {
  protected:
    ScreenBuilder b;
    WIDGET_REC *card = nullptr;
    SCREEN_REC *s = nullptr;
    void SetUp() override
    {
        PiTest::SetUp();
        card = b.widget(1, 0, 10, "card");
        card->widget_type = 15;
        s = b.screen();
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        ASSERT_NE(sm_pi_widget_of(card), nullptr);
        platform->clear();
    }
    void TearDown() override
    {
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        PiTest::TearDown();
    }
};

TEST_F(TabCard, ANewTabImageSetsTheTabOnce)
{
    PI_ELEMENT *e = sm_pi_element_of_field(&card->elements[0]);
    // The value is arbitrary and set on the platform widget alone, so finding it again at the end
    // proves that the same record is still in use.
    sm_pi_widget_of(card)->spacing = 777; /* a card made again would lose it */
    const PI_ELEMENT *sent = nullptr;
    // Starts as a non-null text, so that the null expected later can only have come from the
    // handler.
    const char *text = "not sent";
    platform->on(PO_SET_TEXT, [&](int, void *data) {
        auto *req = static_cast<PI_TEXT_REQ *>(data);
        sent = req->element;
        text = req->text;
        return 0;
    });
    // Two changes before one flush must join into a single update, seen below as exactly one
    // PO_SET_TEXT with the value -1.
    EXPECT_EQ(sm_pi_property_changed(TAB_IMAGE, OBJECT_WIDGET, card), 0);
    EXPECT_EQ(sm_pi_property_changed(TAB_IMAGE, OBJECT_WIDGET, card), 0);
    sm_pi_flush();
    EXPECT_EQ(platform->values(PO_SET_TEXT), std::vector<int>{-1}) << "once, to set the tab";
    EXPECT_EQ(sent, e);
    EXPECT_EQ(text, nullptr) << "only the element is given";
    ASSERT_NE(sm_pi_widget_of(card), nullptr);
    EXPECT_EQ(sm_pi_widget_of(card)->spacing, 777) << "the card is not made again";
}

} // namespace
