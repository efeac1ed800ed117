/* The internal events lists, option menus and grid columns queue. */
#include "korv/executive/keycodes.h"
#include "korv/model/screenstack.h"
#include "listevents.h"
#include "pievents.h"
#include "platform_screen.h"

namespace {

class ListEvents : public PlatformScreen {
  protected:
    ScreenBuilder b2{10, 20};
    PI_ELEMENT *pe(int k) { return sm_pi_element_of_field(element(k)); }
};

TEST_F(ListEvents, AChangedSelectionOrAClickBecomeTheirEvents)
{
    struct Case {
        const char *what;
        // Second argument of sm_pi_list_event: 0 queues the selection event, 1 the click.
        int changed;
        bool dropped;
        // The words expected in the queue. The fourth is only a placeholder here, since the field
        // number is known once the fixture has built its screen.
        std::vector<int> words;
    } const cases[] = {
        {"selection", 0, false, {PI_EV_LIST_SELECT, 0, 3, 0 /* field */}},
        {"click", 1, false, {PI_EV_GOTO, 0, 3, 0 /* field */, 0, 0, OPTDN}},
        {"click on a list down", 1, true, {}},
    };
    for (const Case &c : cases) {
        PI_WIDGET *pw = pe(2)->widget;
        // The flag is set or cleared for every case, so no case depends on the one before.
        pw->flags = c.dropped ? pw->flags | PW_DROPPED_DOWN : pw->flags & ~PW_DROPPED_DOWN;
        EXPECT_EQ(sm_pi_list_event(pe(2), c.changed), 0) << c.what;
        std::vector<int> words = c.words;
        // The empty expectation has no fourth word to fill in.
        if (words.size() > 3)
            words[3] = element(2)->field_no;
        EXPECT_EQ(queued_words(), words) << c.what;
    }
    EXPECT_EQ(sm_pi_list_event(nullptr, 0), -2);
}

TEST_F(ListEvents, TheQueuedSelectionEventNamesTheFieldWhenRead)
{
    ASSERT_EQ(sm_pi_list_event(pe(1), 0), 0);
    int word = sm_pi_queue_pop();
    ASSERT_EQ(sm_pi_event_decode(word), 0);
    // The arguments begin at the third queued word, the screen's id; the 0 after the event word is
    // not among them.
    const intptr_t *a = sm_pi_pending_event_args(PI_EV_LIST_SELECT);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0], 3) << "the screen's id";
    EXPECT_EQ(a[1], element(1)->field_no);
}

TEST_F(ListEvents, AnActivationIsQueuedOnce)
{
    EXPECT_EQ(sm_pi_widget_drop_pending(pe(1)), 0);
    EXPECT_EQ(sm_pi_widget_queue_4106(pe(1)), 0);
    EXPECT_EQ(sm_pi_widget_queue_4106(pe(1)), 0);
    EXPECT_EQ(queued_words(), std::vector<int>{ACTIVATE});
    // queued_words has already emptied the queue, so this 1 comes from what is remembered apart
    // from the queue.
    EXPECT_EQ(sm_pi_widget_drop_pending(pe(1)), 1);
}

TEST_F(ListEvents, ListAndColumnClicksCountOnlyOnTheWorkingScreen)
{
    SCREEN_REC *other = b2.screen();
    other->screen_id = 8;
    EXPECT_EQ(sm_pi_queue_event_4140(other, 2), -1);
    EXPECT_EQ(sm_pi_queue_event_4144(other, nullptr, text), -1);
    EXPECT_TRUE(queued_words().empty());
    // The flag on s joins it to the screen below it, which makes the other screen count as a
    // working one.
    s->flags |= uint32_t{SF_SIBLING};
    s->below = other;
    EXPECT_EQ(sm_pi_queue_event_4140(other, 2), 0) << "shown with the current screen";
    s->below = nullptr;
    s->flags &= ~uint32_t{SF_SIBLING};
    EXPECT_EQ(sm_pi_queue_event_4144(s, nullptr, text), 0);
    // The two refused calls left nothing: the queue holds only the accepted list event on screen 8
    // and the column event on screen 3.
    EXPECT_EQ(queued_words(), (std::vector<int>{PI_EV_LIST_MOUSE, 0, 8, 2, PI_EV_GRID_COLUMN, 0, 3,
                                                text->elements[0].field_no}));
    EXPECT_EQ(sm_pi_queue_event_4140(nullptr, 2), -2);
}

TEST_F(ListEvents, AGotoEventNamesAnElementOrAScreensField)
{
    // For an element the field number comes from the element itself and the 99 is ignored; for a
    // screen the last argument is the field number. The first argument, 4, ends up as the sixth
    // word.
    EXPECT_EQ(sm_pi_queue_event_4131(4, EV_OBJ_ELEMENT, pe(3), 99), 0);
    EXPECT_EQ(sm_pi_queue_event_4131(0, EV_OBJ_SCREEN, s, 2), 0);
    EXPECT_EQ(queued_words(), (std::vector<int>{PI_EV_GOTO, 0, 3, element(3)->field_no, 0, 4, PI_EV_GOTO, 0, 3, 2,
                                                0, 0}));
    EXPECT_EQ(sm_pi_queue_event_4131(0, 7, s, 2), -2);
}

} // namespace
