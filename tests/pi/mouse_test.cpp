/*
 * Drives the mouse reporting of the core on a screen with a scrolling list and a text field.
 * Reporting has to be started before an event is queued, which the fixture does. A test then
 * builds an event, passes it to sm_pi_mouse_event, and reads it back by popping the key first and
 * asking for the report second. The press is remembered from one event to the next, so the order
 * of events within a test matters.
 */
#include "focus.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/mouse.h"
#include "pimouse.h"
#include "platform_screen.h"

namespace {

class Mouse : public PlatformScreen {
  protected:
    void SetUp() override
    {
        PlatformScreen::SetUp();
        ASSERT_EQ(sm_pi_hook(PIH_START, nullptr), 0);
        EXPECT_EQ(platform->operations(), std::vector<int>{PO_MOUSE_START});
        platform->clear();
        // Fifteen occurrences are more than the five elements show, so the list can scroll.
        for (int o = 1; o <= 15; ++o)
            sm_o_putfield(1, o, ("row" + std::to_string(o)).c_str());
    }
    // For the list, value names the occurrence meant, so f need not be the element that shows it.
    // Button 0 makes a release.
    PI_MOUSE_REC on(FIELD_REC *f, int column, int value = 0, int button = 1)
    {
        PI_MOUSE_REC r{};
        r.screen = sm_pi_screen_of_screen(s);
        r.element = sm_pi_element_of_field(f);
        r.column = column;
        r.value = value;
        r.buttons[0] = button;
        return r;
    }
    /* The next event read as the screen manager's mouse support reads it. */
    MOUSE_REPORT read()
    {
        MOUSE_REPORT report{};
        int key = sm_pi_queue_pop();
        EXPECT_TRUE(key == MOUS || key == MDBL) << key;
        EXPECT_EQ(sm_pi_hook(PIH_REPORT, &report), 0);
        return report;
    }
    // One event adds 8 to the queue's count, so 16 means two events.
    static int events() { return sm_pi_queue_count() / 8; }
};

TEST_F(Mouse, StartingAsksThePlatformAndAnswersItsCapabilities)
{
    EXPECT_EQ(sm_pi_hook(PIH_CAPS, nullptr), PI_MOUSE_CAPS);
    EXPECT_EQ(sm_pi_hook(PIH_READ, nullptr), -1);
    // The platform's refusal comes back unchanged as the answer to the start.
    platform->answer(PO_MOUSE_START, -3);
    EXPECT_EQ(sm_pi_hook(PIH_START, nullptr), -3);
    EXPECT_EQ(sm_pi_hook(PIH_END, nullptr), 0);
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_MOUSE_START, PO_MOUSE_END}));
    PI_MOUSE_REC r = on(text_field(), 2);
    EXPECT_EQ(sm_pi_mouse_event(&r), 0);
    EXPECT_EQ(events(), 0) << "reporting is off after the end";
}

TEST_F(Mouse, AClickOnOccurrence12ScrollsTheListToShow8To12)
{
    PI_MOUSE_REC r = on(element(1), 0, 12);
    sm_pi_mouse_event(&r);
    ASSERT_EQ(events(), 1);
    MOUSE_REPORT report = read();
    EXPECT_EQ(report.element, element(5)) << "the last element shows it";
    EXPECT_EQ(elem_array_info(element(1))->first_shown, 8);
    EXPECT_EQ(report.vertical, element(5)->row);
    EXPECT_EQ(report.screen, s);
    EXPECT_EQ(report.buttons[0], 1);

    // Elements show 8 to 12 at the start of each case. Occurrence 10 is in view at element 10 - 8
    // + 1 = 3, so nothing scrolls; occurrence 3 lies above and becomes the first one shown.
    struct Case {
        int first_shown, value, element, first_after;
    } const cases[] = {{8, 8, 1, 8}, {8, 10, 3, 8}, {8, 3, 1, 3}};
    for (const Case &c : cases) {
        fldno_scroll_position(1, c.first_shown, 0);
        PI_MOUSE_REC up = on(element(1), 0, c.value, 0);
        sm_pi_mouse_event(&up);
        MOUSE_REPORT rep = read();
        EXPECT_EQ(rep.element, element(c.element)) << c.value;
        EXPECT_EQ(elem_array_info(element(1))->first_shown, c.first_after) << c.value;
    }
}

TEST_F(Mouse, ADragIsReadWithItsLastPosition)
{
    PI_MOUSE_REC r = on(text_field(), 2);
    sm_pi_mouse_event(&r);
    // Three moves arrive before anything is read. They share one queued event whose position is
    // overwritten, so the report gives column 5 and not 3.
    for (int column : {3, 4, 5}) {
        r.column = column;
        sm_pi_mouse_event(&r);
    }
    ASSERT_EQ(events(), 2) << "the press and one drag";
    EXPECT_EQ(read().horizontal, text_field()->column + 1);
    MOUSE_REPORT drag = read();
    EXPECT_EQ(drag.horizontal, text_field()->column + 4) << "column 5, the last one";
    EXPECT_EQ(drag.element, text_field());
    r.column = 6;
    sm_pi_mouse_event(&r);
    EXPECT_EQ(events(), 1) << "once read, the next move queues again";
}

TEST_F(Mouse, ADragOntoAnotherWidgetLosesTheElementAndADoubleClickIsNoPress)
{
    PI_MOUSE_REC r = on(text_field(), 2);
    sm_pi_mouse_event(&r);
    read();
    PI_MOUSE_REC other = on(element(1), 1, 1);
    sm_pi_mouse_event(&other);
    EXPECT_EQ(read().element, nullptr) << "still the text field's drag";

    // The release ends the text field's drag and is read off, leaving the queue empty for the
    // double click.
    PI_MOUSE_REC up = on(text_field(), 2, 0, 0);
    sm_pi_mouse_event(&up);
    read();
    PI_MOUSE_REC twice = on(element(1), 1, 1);
    twice.double_click = 1;
    sm_pi_mouse_event(&twice);
    // Peeked first, because read() accepts either key and removes it.
    EXPECT_EQ(sm_pi_queue_peek(), MDBL);
    EXPECT_EQ(read().element, nullptr) << "a double click does not move the press";
}

TEST_F(Mouse, PressedFieldsCoverTheWholeSharedWidget)
{
    // Only field 2 is pressed, yet field 4 answers 1 too, since both are elements of one list
    // widget. The text field is a widget of its own and answers 0.
    EXPECT_EQ(hook(WSR_PRESS_FIELD, 2, nullptr), 0);
    EXPECT_EQ(hook(WSR_PRESSED_IN, 2, element(2)), 1);
    EXPECT_EQ(hook(WSR_PRESSED_IN, 4, element(4)), 1) << "the same list";
    EXPECT_EQ(hook(WSR_PRESSED_IN, 6, text_field()), 0);
}

} // namespace
