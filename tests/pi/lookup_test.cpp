/* Screens found for the platform, sibling runs, insert mode, and the
   internal events that act on screens and lists. */
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/model/screenstack.h"
#include "korv/model/edits.h"
#include "lookup.h"
#include "pievents.h"
#include "platform_screen.h"

namespace {

class Lookup : public PlatformScreen {
  protected:
    // The builders own the two extra screens. As members they outlive TearDown, which still
    // unlinks them.
    ScreenBuilder b2{10, 20}, b3{10, 20};
    SCREEN_REC *s2 = nullptr, *s3 = nullptr;
    void SetUp() override
    {
        // The base comes first because it makes s, the top of the list linked below.
        PlatformScreen::SetUp();
        s2 = b2.screen();
        s3 = b3.screen();
        s2->screen_id = 21;
        s3->screen_id = 22;
        /* the display list: s, then s2, then s3 */
        s->below = s2;
        s2->below = s3;
        window_state().display_top = s;
    }
    void TearDown() override
    {
        // The display list is taken apart before the base tears down s, so nothing still leads to
        // the extra screens.
        window_state().display_top = nullptr;
        s->below = nullptr;
        s2->below = nullptr;
        PlatformScreen::TearDown();
    }
    /* An internal event read from the queue and carried out. */
    /* words: pushed first; none: the queue holds the event already */
    int event(std::vector<int> words)
    {
        for (int w : words)
            sm_pi_queue_push(w);
        // Popping gives the event word and decoding takes its arguments from the queue, so the
        // words must stand there in order and be complete.
        int word = sm_pi_queue_pop();
        EXPECT_EQ(sm_pi_event_decode(word), 0);
        return sm_pi_internal_event(word);
    }
};

TEST_F(Lookup, ScreensAreFoundByIdDepthAndOwnedObject)
{
    EXPECT_EQ(sm_pi_screen_lookup(LOOKUP_ID, 22), s3);
    EXPECT_EQ(sm_pi_screen_lookup(LOOKUP_ID, 99), nullptr);
    // Depth counts from 0 at the top: s is 0, s2 is 1 and s3 is 2.
    EXPECT_EQ(sm_pi_screen_lookup(LOOKUP_STACK_DEPTH, 1), s2);
    EXPECT_EQ(sm_pi_screen_lookup(LOOKUP_STACK_DEPTH, 9), s) << "a short stack gives the current screen";
    EXPECT_EQ(sm_pi_screen_lookup(LOOKUP_WIDGET, reinterpret_cast<intptr_t>(text)), s);
    EXPECT_EQ(sm_pi_screen_lookup(7, 1), nullptr);
}

TEST_F(Lookup, ASiblingRunEndsAtTheFirstScreenWithoutTheFlag)
{
    // The flag joins a screen to the one below it. With the flag on s alone the run is s and s2,
    // and it stops before s3.
    s->flags |= SF_SIBLING;
    EXPECT_EQ(sm_pi_screens_are_siblings(s, s2), 1);
    EXPECT_EQ(sm_pi_screens_are_siblings(s2, s), 1);
    EXPECT_EQ(sm_pi_screens_are_siblings(s, s3), 0) << "s2 has no flag";
    EXPECT_EQ(sm_pi_screens_are_siblings(s2, s3), 0);
    // With 0 as the second argument s2 gets the flag, so the run now reaches s3. With 1 the flag
    // is taken away.
    sm_pi_screen_leave_siblings(s2, 0);
    EXPECT_EQ(sm_pi_screens_are_siblings(s, s3), 1);
    sm_pi_screen_leave_siblings(s, 0);
    EXPECT_EQ(s->flags & SF_SIBLING, uint32_t{SF_SIBLING}) << "kept: leaving only clears";
    sm_pi_screen_leave_siblings(s, 1);
    EXPECT_EQ(sm_pi_screens_are_siblings(s, s2), 0);
}

TEST_F(Lookup, InsertModeIsSetOrOnlyAsked)
{
    // Insert mode outlives the test, so the last line puts back the mode found here.
    int kept = insert_mode();
    struct Case {
        // Mode 1 turns insert on, 2 turns it off and 3 only asks. The answer is the state before
        // the call, 1 for on and 2 for off: turning it on while it is off answers 2 and leaves it
        // on.
        int mode, answer, now;
    } const cases[] = {{2, kept ? 1 : 2, 0}, {3, 2, 0}, {1, 2, 1}, {3, 1, 1}, {2, 1, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(sm_pi_insert_mode(c.mode), c.answer) << c.mode;
        EXPECT_EQ(insert_mode() != 0, c.now != 0) << c.mode;
    }
    sm_pi_insert_mode(kept ? 1 : 2);
}

TEST_F(Lookup, AListDroppedDownByTheUserEndsWithExit)
{
    PI_WIDGET *pw = sm_pi_widget_of(text);
    ASSERT_NE(pw, nullptr);
    std::vector<int> ev{PI_EV_LIST_SELECT, 0, s->screen_id, text_field()->field_no};
    EXPECT_EQ(event(ev), 0) << "not dropped down";
    pw->flags |= PW_DROPPED_DOWN;
    // The event itself answers with the key that ends the dropped-down list.
    EXPECT_EQ(event(ev), int(EXIT));
    pw->flags |= PW_ACTIVATION_QUEUED;
    EXPECT_EQ(event(ev), 0) << "an activation is on its way";
}

TEST_F(Lookup, OnlyASiblingWindowIsActivated)
{
    // The answer is 0 whether or not the window is activated, so the current screen is what tells.
    EXPECT_EQ(event({PI_EV_ACTIVATE, 0, s3->screen_id}), 0);
    EXPECT_EQ(model().current_screen, s) << "not a sibling";
    EXPECT_EQ(event({PI_EV_ACTIVATE, 0, 77}), 0);
    EXPECT_EQ(model().current_screen, s) << "no such screen";
    // Neither refused activation may leave this flag behind.
    EXPECT_EQ(pi_state().paste.flags & PASTE_NO_ACTIVATION, 0);
}

} // namespace

namespace {

TEST_F(Lookup, APlatformScrollMovesTheArrayAndARunIsTakenInOneGo)
{
    // The scroll acts on field 1, whose element holds the cursor here.
    cursor_on(element(1));
    // Two complete scroll events of seven words each stand one behind the other, for first
    // occurrences 8 and 12.
    for (int first : {8, 12})
        for (int w : {int(PI_EV_SCROLL), 0, s->screen_id, 1, 0, first, 0})
            sm_pi_queue_push(w);
    sm_pi_queue_push('x');
    // Nothing new is pushed: the call reads the first scroll and takes the second along with it.
    // Occurrence 12 is shown and only the x is left.
    EXPECT_EQ(event({}), 0);
    EXPECT_EQ(elem_array_info(element(1))->first_shown, 12) << "both scrolls";
    EXPECT_EQ(sm_pi_queue_count(), 1) << "the key after them waits";
    // The x has to go, or the next call would pop it instead of its own event word.
    sm_pi_queue_pop();
    /* -1 keeps the first shown occurrence */
    EXPECT_EQ(event({PI_EV_SCROLL, 0, s->screen_id, 1, -1, -1, 0}), 0);
    EXPECT_EQ(elem_array_info(element(1))->first_shown, 12);
}

} // namespace

namespace {

TEST_F(Lookup, AScreenMadeCurrentForACallIsTakenBack)
{
    sm_pi_fake_wselect_push(s2);
    sm_pi_fake_wselect_push(s3);
    EXPECT_EQ(model().current_screen, s3);
    // A null screen takes back the latest selection: from s3 to s2, then to s.
    sm_pi_fake_wselect_push(nullptr);
    EXPECT_EQ(model().current_screen, s2);
    sm_pi_fake_wselect_push(nullptr);
    EXPECT_EQ(model().current_screen, s);
    sm_pi_fake_wselect_push(nullptr);
    EXPECT_EQ(model().current_screen, s) << "an empty stack changes nothing";
}

TEST_F(Lookup, AScreenIsFoundByItsNameCompletedAsAFileName)
{
    // The name member is not const, so the names are writable arrays.
    char main_name[] = "main.scr", pop_name[] = "popup";
    s2->name = main_name;
    s3->name = pop_name;
    // The extension may be missing on either side: "main" finds "main.scr", and "popup.scr" finds
    // "popup".
    EXPECT_EQ(sm_pi_screen_lookup(LOOKUP_NAME, reinterpret_cast<intptr_t>("main")), s2);
    EXPECT_EQ(sm_pi_screen_lookup(LOOKUP_NAME, reinterpret_cast<intptr_t>("popup.scr")), s3);
    EXPECT_EQ(sm_pi_screen_lookup(LOOKUP_NAME, reinterpret_cast<intptr_t>("other")), nullptr);
    EXPECT_EQ(sm_pi_screen_lookup(LOOKUP_NAME, 0), nullptr);
    // The names are local arrays, while the screens live on until the fixture goes.
    s2->name = nullptr;
    s3->name = nullptr;
}

TEST_F(Lookup, TheCurrentFieldAndItsOccurrenceAreTheCurrentScreens)
{
    cursor_on(element(3));
    EXPECT_EQ(sm_pi_screen_current_fieldno(s), element(3)->field_no);
    EXPECT_EQ(sm_pi_screen_current_occurrence(s), 3);
    EXPECT_EQ(sm_pi_screen_current_occurrence(s2), 0) << "not current";
    EXPECT_EQ(sm_pi_screen_field(s, element(2)->field_no), element(2));
    // Field numbers run from 1 to the screen's field count, so 0 and one more than the count give
    // null.
    EXPECT_EQ(sm_pi_screen_field(s, 0), nullptr);
    EXPECT_EQ(sm_pi_screen_field(s, s->field_count + 1), nullptr);
    EXPECT_EQ(sm_pi_window_stack(), s);
    EXPECT_EQ(sm_pi_stack_next(s), s2);
    EXPECT_EQ(sm_pi_screen_id(s3), 22);
    EXPECT_EQ(sm_pi_screen_id(nullptr), 0);
}

TEST_F(Lookup, FakeSelectionsNestAndComeBackInOrder)
{
    sm_pi_fake_wselect(s2);
    EXPECT_EQ(model().current_screen, s2);
    sm_pi_fake_wselect(s3);
    EXPECT_EQ(model().current_screen, s3);
    sm_pi_fake_wselect(nullptr);
    EXPECT_EQ(model().current_screen, s2);
    sm_pi_fake_wselect(nullptr);
    EXPECT_EQ(model().current_screen, s);
}

TEST_F(Lookup, PoppingAnEmptySelectionChangesNothing)
{
    sm_pi_fake_wselect(nullptr);
    EXPECT_EQ(model().current_screen, s);
    sm_pi_fake_wselect(s3);
    sm_pi_fake_wselect(nullptr);
    // The second null finds nothing left to take back, and s stays current.
    sm_pi_fake_wselect(nullptr);
    EXPECT_EQ(model().current_screen, s);
}

TEST_F(Lookup, RegionsAndFieldGroupsAreReadForThePlatform)
{
    REGION_REC *first = b.region(20, 4, "Total");
    b.region(21, 4, "Sum");
    REGION_REC *one = sm_pi_screen_first_region(s);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(sm_pi_region_next(one), nullptr);
    EXPECT_EQ(sm_pi_region_next(sm_pi_region_next(one)), nullptr);
    EXPECT_EQ(sm_pi_screen_region_count(s), 2);
    int line = -1, column = -1;
    // The answer is the length of the text, 5 for "Total"; line and column come back through the
    // pointers.
    EXPECT_EQ(sm_pi_region_position(first, &line, &column), 5);
    EXPECT_EQ(line, 20);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(sm_pi_region_size_to_contents(first), 0);
    // The setting is a text among the region's extensions. Without it the answer is 0, and a
    // stored "0" means the same.
    edit_put_text(&first->h.extensions, 102, "1");
    EXPECT_EQ(sm_pi_region_size_to_contents(first), 1);
    edit_put_text(&first->h.extensions, 102, "0");
    EXPECT_EQ(sm_pi_region_size_to_contents(first), 0);
    EXPECT_EQ(sm_pi_screen_region_count(nullptr), 0);
}

} // namespace
