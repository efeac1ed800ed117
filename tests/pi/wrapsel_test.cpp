/* Selecting and editing keys of a word-wrapped text, with the recording
   platform answering the line questions from the model's own lines. */
#include <string>

#include "focus.h"
#include "korv/bitop.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/wrap.h"
#include "korv/pi/access.h"
#include "korv/platformops.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "pi_fixture.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "selection.h"
#include "selkeys.h"
#include "wrapsel.h"

namespace {

/* Lines: "one two\n" 0-7, "three four\n" 8-18, "five" 19-22. */
/* The flag of a word-wrapped element (second flag byte). */
constexpr uint8_t WORD_WRAPPED = 0x40;

const char *const k_text = "one two\nthree four\nfive";

// Opens a two-row window on the three-line text and lets the recording platform answer from the
// model. A test usually calls `selected` to fix what the platform reports as selected, `cursor_at`
// to place the cursor, then sends a key and checks `cursor`, `whole` or the last selection set.
class WrapSelection : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    WIDGET_REC *memo = nullptr;
    SCREEN_REC *s = nullptr;
    int set_start = -1, set_end = -1; /* the last selection set */
    void SetUp() override
    {
        PiTest::SetUp();
        model_reset();
        model_wrap_install();
        // Stands in for the executive's move to a field: numbers count from 1 while `fields`
        // counts from 0, and the column is kept in the widget.
        wrap_cells().off_gofield = [](int field, int offset) {
            SCREEN_REC *screen = model().current_screen;
            screen->cur_field = screen->fields[field - 1];
            screen->cur_field->widget->cursor_offset = static_cast<uint16_t>(offset);
            return 0;
        };
        memo = b.widget(1, 0, 12, "memo", 2);
        for (int k = 0; k < 2; ++k)
            memo->elements[k].flags[1] |= WORD_WRAPPED;
        s = b.screen();
        s->screen_id = 5;
        model().current_screen = s;
        /* ten lines held, two shown */
        ASSERT_NE(array_info_attach(memo, 10, 0, 1), nullptr);
        ASSERT_EQ(array_scroll_init(widget_array(memo)), 0);
        ASSERT_NE(state(), nullptr);
        ASSERT_EQ(sm_ww_write(1, k_text, 0), 23);
        platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
            sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
            return 0;
        });
        platform->on(PO_WRAP_LINE_BOUNDS, [this](int trim, void *data) { return bounds(trim, data); });
        platform->on(PO_WRAP_LINE_MOVE, [this](int from_top, void *data) { return move(from_top, data); });
        platform->on(PO_SELECTION_SET, [this](int, void *data) {
            auto *ts = static_cast<TEXT_SELECTION *>(data);
            EXPECT_TRUE(ts->flags & TS_CHARS);
            set_start = ts->start_char;
            set_end = ts->end_char;
            return 0;
        });
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        // Forgets the calls recorded while opening; the handlers stay in force, and the tests
        // depend on them.
        platform->clear();
    }
    void TearDown() override
    {
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        wrap_cells().off_gofield = nullptr;
        model_reset();
        PiTest::TearDown();
    }
    WW_STATE *state() { return widget_ww_state(memo); }
    std::string whole()
    {
        char buffer[64] = {};
        sm_ww_read(1, buffer, sizeof buffer, 0);
        return buffer;
    }
    // The number of the last line is that of the line holding the text's end.
    int lines()
    {
        int last = 1;
        ww_offset_to_line(state(), ww_text_length(state()), &last);
        return last;
    }
    /* The platform's line table: the model's lines; a trimmed end stops
       before a closing blank or line break. */
    int bounds(int trim, void *data)
    {
        auto *r = static_cast<WRAP_BOUNDS_REQ *>(data);
        int line = 1;
        if (ww_offset_to_line(state(), r->offset, &line) < 0)
            return -2;
        r->start = ww_line_offset(state(), line);
        // The end is where the next line starts, so it takes in the line break. For offset 10 the
        // bounds are 8 and 19, and a trimmed end is 18.
        r->end = ww_line_offset(state(), line + 1);
        std::string t = whole();
        if (trim && r->end > r->start && (t[size_t(r->end - 1)] == ' ' || t[size_t(r->end - 1)] == '\n'))
            --r->end;
        return 0;
    }
    int move(int from_top, void *data)
    {
        auto *r = static_cast<WRAP_MOVE_REQ *>(data);
        int line = 1, column = 0;
        // Counting from the top of the window starts at column 0 of the first shown line;
        // otherwise the line and column of the given offset are used.
        if (from_top)
            line = elem_array_info(&memo->elements[0])->first_shown;
        else
            column = ww_offset_to_line(state(), r->offset, &line);
        int to = line + r->lines;
        // A target outside the text is refused, which the key code sees as having no line to go
        // to.
        if (to < 1 || to > lines())
            return -2;
        int start = ww_line_offset(state(), to);
        int end = to == lines() ? ww_text_length(state()) : ww_line_offset(state(), to + 1) - 1;
        r->result = std::min(start + column, end);
        return 0;
    }
    /* The cursor on a line (from 1) and column, as the executive leaves it. */
    void cursor_at(int offset)
    {
        int line = 1;
        int column = ww_offset_to_line(state(), offset, &line);
        int first = elem_array_info(&memo->elements[0])->first_shown;
        if (line < first || line > first + 1) {
            fldno_scroll_position(1, line, -1);
            first = line;
        }
        FIELD_REC *e = &memo->elements[line - first];
        s->cur_field = e;
        s->cur_field_no = e->field_no;
        memo->cursor_offset = static_cast<uint16_t>(column);
    }
    // Turns the current row and column back into an offset in the whole text, the reverse of
    // `cursor_at`.
    int cursor() { return ww_cursor_offset(s->cur_field, state()); }
    /* The platform shows a selection between two offsets. */
    void selected(int start, int end)
    {
        // The offsets are captured by value because the handler outlives this call. It gives the
        // same answer until replaced, even after a key has set or cleared the selection; equal
        // offsets answer 0, nothing selected.
        platform->on(PO_SELECTION_READ, [=](int, void *data) {
            auto *ts = static_cast<TEXT_SELECTION *>(data);
            ts->start_char = start;
            ts->end_char = end;
            return start == end ? 0 : 1;
        });
    }
    static int hook(int code, int value, void *data) { return sm_pi_window_system_hook(code, value, data); }
};

TEST_F(WrapSelection, TheWholeTextsLengthIsAnsweredForAWrappedArrayOnly)
{
    EXPECT_EQ(sm_pi_wrap_text_length(&memo->elements[1]), 23) << "any element of the array";
    /* writing a whole text inserts; putting an empty one clears */
    sm_pwrap(1, "");
    EXPECT_EQ(sm_pi_wrap_text_length(&memo->elements[0]), 0);
    ScreenBuilder other{5, 20};
    WIDGET_REC *plain = other.widget(1, 0, 10, "plain");
    EXPECT_EQ(sm_pi_wrap_text_length(&plain->elements[0]), -1);
    EXPECT_EQ(sm_pi_wrap_text_length(nullptr), -1);
}

TEST_F(WrapSelection, ThePlatformRecordOfEachKindOfObject)
{
    PI_ELEMENT *e = sm_pi_element_of_field(&memo->elements[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(sm_pi_platform_rec_of(PSO_ELEMENT, e), e) << "the fixture's platform stores the element itself";
    int marker = 0;
    e->widget->platform = &marker;
    EXPECT_EQ(sm_pi_platform_rec_of(PSO_WIDGET, e->widget), &marker);
    // `marker` is a local variable, so its address must be gone before the fixture closes the
    // screen.
    e->widget->platform = nullptr;
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    ASSERT_NE(ps, nullptr);
    sm_pi_screen_set_platform_rec(ps, &marker);
    EXPECT_EQ(sm_pi_platform_rec_of(PSO_SCREEN_OBJECT, s), &marker);
    sm_pi_screen_set_platform_rec(ps, nullptr);
    EXPECT_EQ(sm_pi_platform_rec_of(PSO_FRAME, e), nullptr) << "a frame has none";
    EXPECT_EQ(sm_pi_platform_rec_of(PSO_WIDGET, nullptr), nullptr);
}

TEST_F(WrapSelection, ExtendingKeysMoveOneEndByCharactersWordsAndLines)
{
    struct Case {
        int key;
        int start, end, cursor;
    } const cases[] = {
        {EXTR, 10, 11, 11},  {EXTL, 9, 10, 9},    {EXTWR, 10, 14, 14}, {EXTWL, 8, 10, 8},
        {EXTLB, 8, 10, 8},   {EXTLE, 10, 18, 18}, {EXTD, 10, 21, 21},  {EXTU, 2, 10, 2},
        {EXTFB, 0, 10, 0},   {EXTFE, 10, 23, 23}, {SLWRD, 8, 13, 13},
    };
    for (const Case &c : cases) {
        selected(0, 0);
        cursor_at(10);
        // Cleared so that a key which sets nothing cannot pass on the values of the case before.
        set_start = set_end = -1;
        EXPECT_EQ(sm_pi_text_select_key(c.key, s->cur_field), 1) << c.key;
        EXPECT_EQ(set_start, c.start) << c.key;
        EXPECT_EQ(set_end, c.end) << c.key;
        EXPECT_EQ(cursor(), c.cursor) << c.key;
        EXPECT_EQ(sm_pi_selection_pending(), 1);
    }
}

TEST_F(WrapSelection, ASelectionGrowsAtItsMovingEndAndPlainKeysCollapseIt)
{
    selected(8, 13);
    cursor_at(13);
    EXPECT_EQ(sm_pi_text_select_key(EXTLE, s->cur_field), 1);
    EXPECT_EQ(set_start, 8);
    EXPECT_EQ(set_end, 18) << "the end moves: the cursor is there";
    // The platform still reports 8 to 13, so the cursor now sits on the start and that end moves.
    // The next word begins at 14, past the end, and the two are handed on without being swapped.
    cursor_at(8);
    EXPECT_EQ(sm_pi_text_select_key(EXTWR, s->cur_field), 1);
    EXPECT_EQ(set_start, 14) << "from the start a right key moves the start";
    EXPECT_EQ(set_end, 13);

    platform->clear();
    cursor_at(13);
    // Left collapses to the start and is used up by that. Down collapses to the end, 13, but
    // answers 0 so that the ordinary move still follows.
    EXPECT_EQ(sm_pi_text_select_key(LARR, s->cur_field), 1);
    EXPECT_EQ(cursor(), 8) << "collapsed to its start";
    EXPECT_EQ(platform->count(PO_SELECTION_CLEAR), 1);
    EXPECT_EQ(sm_pi_text_select_key(DARR, s->cur_field), 0) << "collapses, the key goes on";
    EXPECT_EQ(cursor(), 13);

    selected(0, 0);
    EXPECT_EQ(sm_pi_text_select_key(RARR, s->cur_field), 0) << "no selection: a plain move";
    platform->clear();
    // Offset 21 is on the last line, where the line move is refused.
    cursor_at(21);
    EXPECT_EQ(sm_pi_text_select_key(EXTD, s->cur_field), 1) << "no line below: consumed";
    EXPECT_EQ(platform->count(PO_SELECTION_SET), 0);
}

TEST_F(WrapSelection, EditKeysMoveByTheLinesThePlatformShows)
{
    selected(0, 0);
    struct Case {
        int key;
        int from;
        int answer;
        int to;
    } const cases[] = {
        {LARR, 10, 1, 9},  {RARR, 10, 1, 11}, {LARR, 0, 1, 0},  {RARR, 23, 1, 23}, {DARR, 10, 1, 21},
        {UARR, 10, 1, 2},  {DARR, 21, 0, 21}, {BOLN, 10, 1, 8}, {EOLN, 10, 1, 18}, {TAB, 10, 0, 10},
    };
    for (const Case &c : cases) {
        cursor_at(c.from);
        EXPECT_EQ(hook(WSR_WRAP_KEYS, c.key, s->cur_field), c.answer) << c.key << " from " << c.from;
        EXPECT_EQ(cursor(), c.to) << c.key << " from " << c.from;
    }
    EXPECT_EQ(whole(), k_text) << "moves change no text";
}

TEST_F(WrapSelection, LineErasersDeleteToTheEndOfTheLineWithItsBreak)
{
    selected(0, 0);
    cursor_at(10);
    // Erases from 10 up to the start of the next line at 19, so the break goes too and "th" joins
    // "five".
    EXPECT_EQ(hook(WSR_WRAP_KEYS, FERA, s->cur_field), 1);
    EXPECT_EQ(whole(), "one two\nthfive");
    cursor_at(2);
    // DELL takes the whole line wherever the cursor stands: from column 2, "one two" and its break
    // go, not just the part after "on".
    EXPECT_EQ(hook(WSR_WRAP_KEYS, DELL, s->cur_field), 1);
    EXPECT_EQ(whole(), "thfive");
    cursor_at(3);
    EXPECT_EQ(hook(WSR_WRAP_KEYS, FERA, s->cur_field), 1);
    EXPECT_EQ(whole(), "thf") << "the last line ends at the text's end";
}

TEST_F(WrapSelection, APageMovesTheWindowThenTheCursor)
{
    selected(0, 0);
    cursor_at(2);
    EXPECT_EQ(hook(WSR_WRAP_KEYS, SPGU, s->cur_field), 1);
    EXPECT_EQ(elem_array_info(&memo->elements[0])->first_shown, 3) << "two rows on";
    EXPECT_EQ(cursor(), 21);
    EXPECT_EQ(hook(WSR_WRAP_KEYS, SPGD, s->cur_field), 1);
    EXPECT_EQ(elem_array_info(&memo->elements[0])->first_shown, 1);
    EXPECT_EQ(cursor(), 2);
    EXPECT_EQ(hook(WSR_WRAP_KEYS, SPGD, s->cur_field), 1) << "consumed where nothing can move";
    EXPECT_EQ(cursor(), 2);
}

TEST_F(WrapSelection, TypingOrDeletingOverASelectionDeletesItFirst)
{
    selected(8, 13);
    cursor_at(13);
    EXPECT_EQ(hook(WSR_WRAP_KEYS, 'x', s->cur_field), 0) << "the character is then typed as usual";
    EXPECT_EQ(platform->count(PO_SELECTION_CLEAR), 1);
    platform->clear();
    // The flag is set on the first element although `cursor_at(13)` chose the second, so
    // protection has to hold for the array as a whole.
    memo->elements[0].flags[2] |= 1; /* protected against entry */
    EXPECT_EQ(hook(WSR_WRAP_KEYS, 'x', s->cur_field), 0);
    EXPECT_EQ(platform->count(PO_SELECTION_CLEAR), 0) << "a protected text keeps its selection";
    // With a selection showing, the key is used up even though the text is protected.
    EXPECT_EQ(hook(WSR_WRAP_KEYS, BKSP, s->cur_field), 1);
    selected(0, 0);
    EXPECT_EQ(hook(WSR_WRAP_KEYS, BKSP, s->cur_field), 0) << "nothing selected: the model deletes";
}

} // namespace
