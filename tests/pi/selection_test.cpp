/*
 * Checks how text selections are deleted, pasted, copied, extended and collapsed. The platform
 * owns the visible selection: the code under test asks for it with PO_SELECTION_READ, and the
 * tests supply the answer through a handler. Edits are not made directly but queued as key and
 * event words, so results are read from queued_words() and compared with sequences put together
 * from small helpers. Reading the words also empties the queue, so each check covers what was
 * queued since the last one.
 */
#include "focus.h"
#include "korv/executive/keycodes.h"
#include "platform_screen.h"
#include "selection.h"
#include "selkeys.h"

namespace {

class Selection : public PlatformScreen {
  protected:
    void SetUp() override
    {
        PlatformScreen::SetUp();
        // A goto event carries the screen id as two words, the high part first: an id of
        // 0x00020005 would travel as 2 and 5.
        id_words = {s->screen_id >> 16, s->screen_id & 0xFFFF};
    }
    /* The platform shows a selection from (occurrence, offset) to (occurrence, offset). */
    void selected(int start_occ, int start_off, int end_occ, int end_off)
    {
        // The handler runs after this method has returned, so it captures the four numbers by
        // value. Its answer of 1 means that there is a selection; tests without one answer 0.
        platform->on(PO_SELECTION_READ, [=](int, void *data) {
            auto *ts = static_cast<TEXT_SELECTION *>(data);
            ts->start_occ = start_occ;
            ts->start_off = start_off;
            ts->end_occ = end_occ;
            ts->end_off = end_off;
            return 1;
        });
    }
    // Builds the words of one cursor jump. Fields and occurrences count from 1 here, and an
    // occurrence of 0 stands for a field that is not a list.
    std::vector<int> go(int field, int occurrence, int offset)
    {
        return {PI_EV_GOTO, id_words[0], id_words[1], field, occurrence, offset};
    }
    static std::vector<int> join(std::initializer_list<std::vector<int>> parts)
    {
        std::vector<int> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    static std::vector<int> repeat(int word, int count) { return std::vector<int>(static_cast<size_t>(count), word); }
    // The selection calls take an index from 0, the goto words a field number from 1, so the two
    // differ by one.
    int text_index() { return text_field()->field_no - 1; }
    std::vector<int> id_words;
};

// Offsets 2 to 5 cover three characters, so the cursor goes to 2 and three deletes follow. A typed
// character is queued behind them, while BKSP and DELE are used up by the deletion itself. Answer
// 2 says that the key was dealt with; with no key the answer is 1.
TEST_F(Selection, ATypedKeyReplacesTheSelection)
{
    sm_putfield(text_field()->field_no, "abcdefg");
    cursor_on(text_field(), 5);
    selected(0, 2, 0, 5);
    struct Case {
        int key;
        int answer;
        std::vector<int> tail;
    } const cases[] = {
        {'x', 2, {'x'}},
        {BKSP, 2, {}},
        {DELE, 2, {}},
        {0, 1, {}},
    };
    for (const Case &c : cases) {
        platform->clear();
        EXPECT_EQ(hook(WSR_SELECTION_DELETE, c.key, text_field()), c.answer) << c.key;
        EXPECT_EQ(queued_words(), join({go(6, 0, 2), repeat(DELE, 3), c.tail})) << c.key;
        EXPECT_EQ(platform->count(PO_SELECTION_CLEAR), 1);
    }
    platform->on(PO_SELECTION_READ, [](int, void *) { return 0; });
    EXPECT_EQ(sm_pi_text_delete_selection(text_index(), 'x'), 0) << "nothing selected";
    EXPECT_TRUE(queued_words().empty());
}

TEST_F(Selection, OnlyTheDataCharactersOfAMaskedSelectionAreDeleted)
{
    /* mask "99-99": data, data, the literal "-", data, data */
    b.edit(text, 12, "1919" "0-" "1919");
    // Puts 7 in the low four bits and keeps the high four, which belong to other settings of the
    // field.
    text_field()->flags[0] = static_cast<uint8_t>((text_field()->flags[0] & 0xF0) | 7);
    sm_putfield(text_field()->field_no, "12-34");
    cursor_on(text_field(), 4);
    // Offsets 1 to 4 of "12-34" cover "2-3", three characters of which two are data, so two
    // deletes are expected.
    selected(0, 1, 0, 4);
    EXPECT_EQ(sm_pi_text_delete_selection(text_index(), BKSP), 2);
    EXPECT_EQ(queued_words(), join({go(6, 0, 1), repeat(DELE, 2)})) << "the literal is not deleted";
    // The range holds just the "-". The call still answers 1, because there was a selection,
    // though no word is queued.
    selected(0, 2, 0, 3);
    EXPECT_EQ(sm_pi_text_delete_selection(text_index(), 0), 1);
    EXPECT_TRUE(queued_words().empty()) << "a selection of the literal alone deletes nothing";
}

TEST_F(Selection, ADeleteAcrossOccurrencesErasesTailWholeAndHead)
{
    for (int o = 1; o <= 4; ++o)
        sm_o_putfield(1, o, "abcdef");
    cursor_on(element(2), 3);
    // Occurrences in a selection count from 0, so 1 to 3 means the second to the fourth. From
    // offset 3 of "abcdef" three characters go, the third occurrence is erased whole with FERA,
    // and the fourth loses its first two. The final jump returns the cursor to where the selection
    // began.
    selected(1, 3, 3, 2);
    EXPECT_EQ(sm_pi_text_delete_selection(0, DELE), 2);
    EXPECT_EQ(queued_words(), join({go(1, 2, 3), repeat(DELE, 3), go(1, 3, 0), {FERA}, go(1, 4, 0), repeat(DELE, 2),
                                     go(1, 2, 3)}))
        << "tail of 2, all of 3, head of 4, back to the old start";
}

// A newline becomes a line break only between two pieces of text: "ab\ncd" has one, while the
// newline ending "x\n" is dropped. An empty clipboard text still sends the opening and closing
// words.
TEST_F(Selection, PastedLinesBecomeLineBreaksBetweenBrackets)
{
    struct Case {
        const char *text;
        std::vector<int> words;
    } const cases[] = {
        {"ab\ncd", {PI_EV_PASTE_OPEN, 'a', 'b', PI_EV_LINE_BREAK, 'c', 'd', PI_EV_PASTE_CLOSE}},
        {"", {PI_EV_PASTE_OPEN, PI_EV_PASTE_CLOSE}},
        {"x\n", {PI_EV_PASTE_OPEN, 'x', PI_EV_PASTE_CLOSE}},
    };
    for (const Case &c : cases) {
        platform->clear();
        std::string clipboard = c.text;
        platform->on(PO_CLIPBOARD_GET, [&](int, void *data) {
            // The pointer leads into a string that lives until the end of this pass, long enough
            // for the paste to read it.
            static_cast<TEXT_SELECTION *>(data)->text = clipboard.data();
            return 0;
        });
        cursor_on(element(1));
        EXPECT_EQ(hook(WSR_PASTE, 0, nullptr), 0);
        EXPECT_EQ(queued_words(), c.words) << c.text;
        EXPECT_EQ(platform->count(PO_CLIPBOARD_FREE), 1) << "the platform's text is given back";
    }
    platform->clear();
    // The platform answers 0 but leaves no text. That counts as a failure, and nothing may be
    // given back since nothing was received.
    platform->on(PO_CLIPBOARD_GET, [](int, void *) { return 0; });
    EXPECT_EQ(sm_pi_text_paste(0, PASTE_CLIPBOARD), TS_PLATFORM_FAILED) << "no text";
    EXPECT_EQ(platform->count(PO_CLIPBOARD_FREE), 0);
}

TEST_F(Selection, SelectAllOfAnEmptyFieldSelectsNothing)
{
    cursor_on(text_field());
    TEXT_SELECTION ts;
    EXPECT_EQ(sm_pi_text_select_all(text_index(), &ts), 0);
    // An empty field must not reach the platform with a range of length zero, nor leave a
    // selection pending.
    EXPECT_EQ(platform->count(PO_SELECTION_SET), 0);
    EXPECT_EQ(sm_pi_selection_pending(), 0);

    sm_putfield(text_field()->field_no, "abc");
    TEXT_SELECTION set{};
    platform->on(PO_SELECTION_SET, [&](int, void *data) {
        // The request is copied so that its offsets can be examined after the call has ended.
        set = *static_cast<TEXT_SELECTION *>(data);
        return 0;
    });
    EXPECT_EQ(sm_pi_text_select_all(text_index(), &ts), 0);
    EXPECT_EQ(set.start_off, 0);
    EXPECT_EQ(set.end_off, 3);
    EXPECT_EQ(sm_pi_selection_pending(), 1);
}

TEST_F(Selection, SelectAllOfAListRunsToTheLastOccurrenceWithData)
{
    // Fills three occurrences with 4, 4 and 2 characters. The selection has to end at occurrence
    // 2, counted from 0, and offset 2, the end of "ab".
    for (int o = 1; o <= 3; ++o)
        sm_o_putfield(1, o, o == 3 ? "ab" : "abcd");
    cursor_on(element(1));
    TEXT_SELECTION set{};
    platform->on(PO_SELECTION_SET, [&](int, void *data) {
        set = *static_cast<TEXT_SELECTION *>(data);
        return 0;
    });
    TEXT_SELECTION ts;
    EXPECT_EQ(sm_pi_text_select_all(0, &ts), 0);
    EXPECT_EQ(set.element, sm_pi_element_of_field(element(1)));
    EXPECT_EQ((std::vector<int>{set.start_occ, set.start_off, set.end_occ, set.end_off}),
              (std::vector<int>{0, 0, 2, 2}));
}

TEST_F(Selection, ArrowsCollapseASelectionAndExtendingKeysMoveOneEnd)
{
    sm_putfield(text_field()->field_no, "abcdefg");
    cursor_on(text_field(), 4);
    platform->on(PO_SELECTION_READ, [](int, void *) { return 0; });
    EXPECT_EQ(sm_pi_text_select_key(LARR, text_field()), 0) << "no selection: the key moves the cursor";

    TEXT_SELECTION set{};
    platform->on(PO_SELECTION_SET, [&](int, void *data) {
        set = *static_cast<TEXT_SELECTION *>(data);
        return 0;
    });
    // With nothing selected, the cursor at 4 serves as the fixed end. One step left selects 3 to
    // 4, and the cursor moves along to 3.
    EXPECT_EQ(hook(WSR_SELECTION_KEYS, EXTL, text_field()), 1);
    EXPECT_EQ((std::vector<int>{set.start_off, set.end_off}), (std::vector<int>{3, 4}));
    EXPECT_EQ(queued_words(), go(6, 0, 3));

    selected(0, 3, 0, 4);
    // The cursor stands at the start of the selection, so that is the end that moves. "abcdefg" is
    // one word, which takes it to 0.
    cursor_on(text_field(), 3);
    EXPECT_EQ(hook(WSR_SELECTION_KEYS, EXTWL, text_field()), 1);
    EXPECT_EQ(set.start_off, 0) << "to the start of the word";
    // Discards the jump queued by the key before, or the next comparison would find it too.
    queued_words();
    platform->clear();
    // The platform still reports the selection 3 to 4, so a plain left arrow goes to 3 and clears
    // it.
    EXPECT_EQ(hook(WSR_SELECTION_KEYS, LARR, text_field()), 1) << "collapsed to its start";
    EXPECT_EQ(queued_words(), go(6, 0, 3));
    EXPECT_EQ(platform->count(PO_SELECTION_CLEAR), 1);
}

TEST_F(Selection, CopyAndClearAnswerWhatWentWrong)
{
    cursor_on(text_field());
    platform->on(PO_SELECTION_READ, [](int, void *) { return 0; });
    EXPECT_EQ(sm_pi_text_copy(text_index()), TS_NO_SELECTION);
    EXPECT_EQ(sm_pi_text_clear_selection(text_index()), TS_NO_SELECTION);
    EXPECT_EQ(hook(WSR_COPY, 0, nullptr), 0) << "the hook answers 0 whatever happened";
    selected(0, 0, 0, 2);
    // Any answer other than 0 would not do here: 1 is taken as a failed copy. A cut copies first
    // and deletes only after that worked, so it answers -1 and leaves the text alone.
    platform->answer(PO_CLIPBOARD_COPY, 1);
    EXPECT_EQ(sm_pi_text_copy(text_index()), TS_PLATFORM_FAILED);
    platform->answer(PO_CLIPBOARD_COPY, 1);
    EXPECT_EQ(sm_pi_text_cut(text_index()), -1);
    EXPECT_TRUE(queued_words().empty()) << "a failed copy deletes nothing";
    EXPECT_EQ(sm_pi_text_copy(99), TS_NO_ELEMENT);
    int start = -1;
    // The hook takes the field number, not the index. It answers the length, 2 for offsets 0 to 2,
    // and writes the start through the pointer.
    EXPECT_EQ(hook(WSR_SELECTION_SPAN, text_field()->field_no, &start), 2);
    EXPECT_EQ(start, 0);
}

} // namespace
