/*
 * Checks when the focus, the caret and the cursor shape are sent to the platform. Requests come
 * through the hook and only change remembered state; a flush compares that state with what was
 * sent last and sends the difference. The fixture flushes the focus of a fresh screen and clears
 * the recording, so each test counts only what it causes itself.
 */
#include "focus.h"
#include "korv/executive/keycodes.h"
#include "inputstate.h"
#include "platform_screen.h"

namespace {

class Focus : public PlatformScreen {
  protected:
    void SetUp() override
    {
        PlatformScreen::SetUp();
        cursor_on(text_field(), 2);
        move_to(8, 4);
        sm_pi_flush();
        platform->clear();
    }
    // The screen's own cursor is set before the hook is told, so the two agree when the flush
    // reads them. The hook gets line and column as two ints, in this order.
    void move_to(int line, int column)
    {
        s->cursor_line = static_cast<uint8_t>(line);
        s->cursor_column = static_cast<uint8_t>(column);
        int position[2] = {line, column};
        hook(WSR_CURSOR_MOVED, 0, position);
    }
};

TEST_F(Focus, AMoveToTheSamePlaceSendsNoFocusAndANewPlaceSendsOne)
{
    EXPECT_EQ(pi_state().focus.screen_id, 3) << "the first flush sent the focus of the new screen";
    move_to(8, 4);
    move_to(8, 4);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_FOCUS), 0);

    cursor_on(element(2), 1);
    move_to(2, 1);
    PI_FOCUS_REQ sent{};
    platform->on(PO_FOCUS, [&](int, void *data) {
        // The request is copied because it is read only after the flush has returned.
        sent = *static_cast<PI_FOCUS_REQ *>(data);
        return 0;
    });
    sm_pi_flush();
    ASSERT_EQ(platform->values(PO_FOCUS), std::vector<int>{PK_LIST_BOX}) << "one focus, with the element's kind";
    EXPECT_EQ(sent.element, sm_pi_element_of_field(element(1))) << "a shared widget is focused on its first element";
    EXPECT_EQ(sent.flags & FS_SHARED, FS_SHARED);
    // The focus goes to the list's first element, so the occurrence is what tells the platform
    // that the cursor is on the second one.
    EXPECT_EQ(sent.occurrence, 2);
    EXPECT_EQ(sent.cursor_column, 1);
    EXPECT_EQ(platform->operations().back(), PO_FOCUS_SYNCED);
}

TEST_F(Focus, ATextChangeAwayFromTheCursorSendsNoFocus)
{
    // The layout has to match what the hook reads behind its data pointer: the field, then two
    // 32-bit numbers.
    struct {
        FIELD_REC *field;
        int32_t first, last;
    } change{element(1), -1, -1};
    hook(WSR_FIELD_TEXT, 0, &change);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_FOCUS), 0) << "the list is on line 1, the cursor on line 8";

    change.field = text_field();
    hook(WSR_FIELD_TEXT, 0, &change);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_FOCUS), 1) << "a change under the cursor";
}

TEST_F(Focus, AScrolledListResendsTheFocusOnlyWhenTheCursorIsInIt)
{
    WS_ELEM_VALUE scrolled{element(1), 3, 0};
    hook(WSR_FIRST_SHOWN, 0, &scrolled);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_FOCUS), 0) << "the cursor is in the text field";
    cursor_on(element(2), 0);
    move_to(2, 0);
    sm_pi_flush();
    // The move into the list sends a focus of its own. Flushing and clearing it first makes the
    // count below belong to the scrolling alone.
    platform->clear();
    hook(WSR_FIRST_SHOWN, 0, &scrolled);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_FOCUS), 1) << "the list under the cursor scrolled";
}

TEST_F(Focus, ASecondScreenGetsTheFocusAtTheSamePlace)
{
    ScreenBuilder b2{24, 40};
    b2.widget(8, 2, 10, "other");
    SCREEN_REC *s2 = b2.screen();
    // The screen's id is the only part of the focus that differs: field number, line and column
    // are copied from the first screen. A comparison without the id would send nothing.
    s2->screen_id = 4;
    s2->below = s;
    s2->cur_field = s2->fields[0];
    s2->cur_field_no = s->cur_field_no;
    s2->cursor_line = s->cursor_line;
    s2->cursor_column = s->cursor_column;
    model().current_screen = s2;
    hook(WSR_SCREEN_OPEN, 0, s2);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_FOCUS), 1);
    EXPECT_EQ(platform->count(PO_SCREEN_ACTIVATE), 1);
    EXPECT_EQ(pi_state().focus.screen_id, 4);
    platform->clear();
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_FOCUS), 0) << "nothing changed since";
    // The first screen becomes current again before the second is closed. The close is also
    // flushed here, because b2 ends with this test and TearDown would come too late.
    model().current_screen = s;
    hook(WSR_SCREEN_CLOSE, 0, s2);
    sm_pi_flush();
}

TEST_F(Focus, CaretRequestsAreSentOnceAndARefusalKeepsTheState)
{
    hook(WSR_CARET_VISIBLE, 1, nullptr);
    hook(WSR_CARET_VISIBLE, 1, nullptr);
    // The refusal holds for one call only. The later request is accepted and sets FF_CARET_SHOWN.
    platform->answer(PO_CARET_VISIBLE, -1);
    sm_pi_flush();
    EXPECT_EQ(platform->values(PO_CARET_VISIBLE), std::vector<int>{1});
    EXPECT_EQ(pi_state().focus.flags & FF_CARET_SHOWN, 0) << "refused";
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_CARET_VISIBLE), 1) << "tried again only when asked again";
    hook(WSR_CARET_VISIBLE, 1, nullptr);
    hook(WSR_CARET_MODE, 0, nullptr);
    sm_pi_flush();
    // The recording is not cleared in between, so 2 is the refused call plus the accepted one.
    EXPECT_EQ(platform->count(PO_CARET_VISIBLE), 2);
    EXPECT_EQ(platform->count(PO_CARET_MODE), 0) << "the mode asked for is the mode shown";
    EXPECT_EQ(pi_state().focus.flags & FF_CARET_SHOWN, FF_CARET_SHOWN);
}

TEST_F(Focus, ABusyUntilInputCursorEndsAtTheNextWait)
{
    // Setting a shape answers the one that was in force before, here the normal one.
    EXPECT_EQ(hook(WSR_DELAY_CURSOR, CURSOR_BUSY_UNTIL_INPUT, nullptr), CURSOR_NORMAL);
    EXPECT_EQ(platform->values(PO_CURSOR_SHAPE), std::vector<int>{1});
    EXPECT_EQ(sm_pi_cursor_shape(-1), CURSOR_BUSY) << "shape 2 is reported as 1";
    EXPECT_EQ(platform->count(PO_CURSOR_SHAPE), 1) << "asking sends nothing";
    // A waiting key lets the wait return at once. Beginning the wait is what puts the normal shape
    // back, recorded as the 0 after the 1.
    sm_pi_queue_push('a');
    EXPECT_EQ(sm_pi_wait_input(0, 0), 1);
    EXPECT_EQ(platform->values(PO_CURSOR_SHAPE), (std::vector<int>{1, 0}));
    sm_pi_queue_clear();
}

TEST_F(Focus, AClearOnInputFieldIsSelectedWholeEachTimeItsFocusIsSent)
{
    enum { CLEAR_ON_INPUT = 0x80 };
    sm_putfield(text_field()->field_no, "abc");
    text_field()->flags[0] |= CLEAR_ON_INPUT;
    input_state().whole_selected = 1;
    cursor_on(text_field(), 0); /* the next key replaces the text */
    uint32_t flags = s->flags;
    struct Case {
        // The same case stands twice to show that the selection is repeated with each focus, not
        // just made the first time. The third case sets 0x8000 on the screen, which sends the
        // focus without a selection.
        uint32_t screen_flags;
        int selections;
    } const cases[] = {{0, 1}, {0, 1}, {0x8000, 0}};
    for (const Case &c : cases) {
        s->flags = flags | c.screen_flags;
        platform->clear();
        std::vector<int> order;
        platform->on(PO_SELECTION_SET, [&](int, void *) {
            order.push_back(PO_SELECTION_SET);
            return 0;
        });
        platform->on(PO_FOCUS, [&](int, void *) {
            order.push_back(PO_FOCUS);
            return 0;
        });
        // Nothing has moved between the rounds, so without this request the flush would find no
        // focus to send.
        sm_pi_focus_sync_needed();
        sm_pi_flush();
        // The expected order is the selection first and the focus after it, or the focus alone
        // when the case has 0 selections.
        std::vector<int> expected(static_cast<size_t>(c.selections), PO_SELECTION_SET);
        expected.push_back(PO_FOCUS);
        EXPECT_EQ(order, expected) << "screen flags " << c.screen_flags;
    }
    s->flags = flags;
    input_state().whole_selected = 0;
}

TEST_F(Focus, AnEditingKeyDropsAPendingSelectionAndArmsTheFollowing)
{
    struct Case {
        // EXIT and XMIT leave the field's text and cursor alone, so they neither drop the
        // selection nor arm the following. The other keys do both, also with an extra bit set
        // beside the key.
        int key;
        int edits;
    } const cases[] = {{'a', 1}, {LARR, 1}, {LARR | 0x200, 1}, {DELE, 1}, {TAB, 1}, {EXIT, 0}, {XMIT, 0}};
    for (const Case &c : cases) {
        sm_pi_flush();
        // Both states are set by hand after the flush, so every key starts from a pending
        // selection and a following that is not armed.
        sm_pi_set_selection_pending(1);
        pi_state().work.cursor.follow_cursor = false;
        EXPECT_EQ(hook(WSR_KEY, c.key, nullptr), c.key) << "the key goes on unchanged";
        EXPECT_EQ(sm_pi_selection_pending(), c.edits ? 0 : 1) << c.key;
        EXPECT_EQ(pi_state().work.cursor.follow_cursor, c.edits != 0) << c.key;
    }
    sm_pi_set_selection_pending(0);
}

} // namespace
