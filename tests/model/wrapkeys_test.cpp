/* Typing and the editing keys in a word-wrapped field, with the cursor
   moved by a stand-in for data entry. */
#include <string>

#include "korv/foundation/fcells.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "wrap_fixture.h"

namespace {
// Drives the typing and editing keys of a word-wrapped field by calling ww_char_put and ww_key
// directly. A test builds a screen, fills it through field(), places the cursor and makes the
// call; it then compares the answer with the stored text, the shown lines and the cursor. The
// cursor is shared state in two places: the screen's cur_field picks the line and the widget's
// cursor_offset the column. SetUp puts in an off_gofield that writes those same two, so a move
// made by the wrapping code can be read back by at().
enum { BKSP = 264, BACK = 267, DELE = 270, FERA = 273, WMODE = 298, WTAB = 299, WNL = 300 };

class WrapKeys : public Wrap {
  protected:
    void SetUp() override
    {
        Wrap::SetUp();
        // Field numbers count from 1 and the array from 0, hence the step back. The move cannot
        // fail here: it answers 0 for any offset and does not check it against the text.
        wrap_cells().off_gofield = [](int field, int offset) {
            SCREEN_REC *s = model().current_screen;
            s->cur_field = s->fields[field - 1];
            s->cur_field->widget->cursor_offset = static_cast<uint16_t>(offset);
            return 0;
        };
    }
    /* A 10-column text of `lines` lines holding `text`, the cursor at a line and column. */
    WIDGET_REC *field(ScreenBuilder &sb, int lines, const char *text)
    {
        WIDGET_REC *w = memo(sb, 10, lines);
        bind(sb);
        // The write goes to field number 1 of the bound screen, so the memo must be its first
        // field and bind() must come before. The answer is the number of bytes, a tab or line feed
        // counting as one. ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(sm_ww_write(1, text, 0), static_cast<int>(std::string(text).size()));
        return w;
    }
    static void cursor(WIDGET_REC *w, int line, int column)
    {
        model().current_screen->cur_field = &w->elements[line - 1];
        w->cursor_offset = static_cast<uint16_t>(column);
    }
    static std::string at(WIDGET_REC *w)
    {
        FIELD_REC *e = model().current_screen->cur_field;
        // The distance from the first element is the line counted from 0, so "2:5" is the second
        // line, column 5. This holds only while cur_field is one of this widget's elements.
        return std::to_string(e - w->elements + 1) + ":" + std::to_string(w->cursor_offset);
    }
    // ww_key may change the key through the pointer; here that change stays in the local copy, so
    // tests that need it call ww_key themselves.
    static int key(int k, int flags = 0) { return ww_key(&k, flags); }
};

TEST_F(WrapKeys, TypingInsertsOrOverwritesAndFlowsOn)
{
    ScreenBuilder sb;
    WIDGET_REC *w = field(sb, 3, "abcd efgh");
    cursor(w, 1, 9);
    EXPECT_EQ(ww_char_put('i', 0), 1);
    /* the word now ends in the last column: it moves to line 2 */
    EXPECT_EQ(text(1), "abcd efghi");
    EXPECT_EQ(shown(w, 1), pad("efghi", 10));
    EXPECT_EQ(at(w), "2:5");
    cursor(w, 1, 0);
    EXPECT_EQ(ww_char_put('X', 0), 1);
    EXPECT_EQ(text(1), "Xbcd efghi");
    // Insert mode was off up to here, which is why X replaced the a. It goes off again before the
    // tab is typed, to show that a tab is inserted in overwrite mode too.
    sm_iset(I_INSMODE, 1);
    EXPECT_EQ(ww_char_put('Y', 0), 1);
    sm_iset(I_INSMODE, 0);
    EXPECT_EQ(text(1), "XYbcd efghi");
    EXPECT_EQ(at(w), "1:2");
    /* a tab is always inserted */
    EXPECT_EQ(ww_char_put('\t', 0), 1);
    EXPECT_EQ(text(1), "XY\tbcd efghi");
    /* the word after it no longer fits: the cursor follows the tab to line 2 */
    EXPECT_EQ(shown(w, 1), pad("bcd efghi", 10));
    EXPECT_EQ(at(w), "2:0");
    /* a line feed at the end opens the empty line after it */
    cursor(w, 2, 9);
    EXPECT_EQ(ww_char_put('\n', 0), 1);
    EXPECT_EQ(widget_ww_state(w)->line_count, 3);
    EXPECT_EQ(at(w), "3:0");
    EXPECT_EQ(ww_char_put('Z', 0), 1);
    EXPECT_EQ(text(1), "XY\tbcd efghi\nZ");
}

TEST_F(WrapKeys, TypingThatNeedsALineTooManyIsTakenBack)
{
    ScreenBuilder sb;
    WIDGET_REC *w = field(sb, 2, "aaaa bbbb cccc dddd");
    // The lines are "aaaa bbbb " and "cccc dddd". An x at the end would fill the tenth column, so
    // "ddddx" would have to move to a third line, which the field does not have.
    cursor(w, 2, 9);
    uint8_t before = w->elements[0].flags[0];
    EXPECT_EQ(ww_char_put('x', 0), -1);
    EXPECT_EQ(text(1), "aaaa bbbb cccc dddd");
    EXPECT_EQ(shown(w, 1), pad("cccc dddd", 10));
    EXPECT_EQ(sm_num_occurs(1), 2);
    EXPECT_EQ(w->elements[0].flags[0], before);
    /* a blank there fits: the empty line after it is not counted */
    EXPECT_EQ(ww_char_put(' ', 0), 1);
    EXPECT_EQ(text(1), "aaaa bbbb cccc dddd ");
}

TEST_F(WrapKeys, TheFirstCharacterReplacesTheText)
{
    ScreenBuilder sb;
    WIDGET_REC *w = field(sb, 3, "old words here");
    cursor(w, 1, 4);
    EXPECT_EQ(ww_char_put('n', 1), 1);
    EXPECT_EQ(text(1), "n");
    EXPECT_EQ(at(w), "1:1");
    // The text is now only "n" and ends at column 1, so column 5 is refused.
    cursor(w, 1, 5);
    EXPECT_EQ(ww_char_put('z', 0), -1) << "beyond the text";
}

TEST_F(WrapKeys, TypingReplacesTheNullText)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    sb.edit(w, NULLFLD, "n/a");
    bind(sb);
    // Storing an empty string brings up the null text. The check after it stops the test if that
    // did not happen, as typing x into a plainly empty field would give the same "x" at the end.
    ASSERT_GE(sm_putfield(1, ""), 0);
    ASSERT_NE(text(1).find("/a"), std::string::npos) << "the empty field shows its null text";
    cursor(w, 1, 0);
    EXPECT_EQ(ww_char_put('x', 1), 1);
    EXPECT_EQ(text(1), "x");
}

TEST_F(WrapKeys, DeletingAtTheCursor)
{
    /* lines: "abcd<tab>x<lf>" (tab 4-7, x at 8, line feed at 9) | "<lf>" | "yz" */
    const char *original = "abcd\tx\n\nyz";
    const struct {
        const char *name;
        int key, flags, line, column, answer;
        const char *after;
    } rows[] = {
        {"DELE takes the character", DELE, 0, 1, 1, 1, "acd\tx\n\nyz"},
        {"DELE on tab filler", DELE, 0, 1, 6, -1, original},
        {"DELE at the end changes nothing", DELE, 0, 3, 2, 1, original},
        {"DELE on a line feed joins the lines", DELE, 0, 2, 0, 1, "abcd\tx\nyz"},
        {"FERA to the end of the line", FERA, 0, 1, 2, 1, "ab\nyz"},
        {"FERA refused by its protection", FERA, 4, 1, 2, -1, original},
        {"deleting refused by protection", DELE, 1, 1, 1, -1, original},
        {"BKSP takes the one before", BKSP, 0, 1, 2, 1, "acd\tx\n\nyz"},
        {"BKSP at the start", BKSP, 0, 1, 0, -1, original},
        {"BKSP beyond the text", BKSP, 0, 3, 5, 0, original},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh screen, so a deletion in one row cannot change the start of the
        // next.
        ScreenBuilder sb;
        WIDGET_REC *w = field(sb, 3, original);
        EXPECT_EQ(shown(w, 0), "abcd    x ");
        cursor(w, row.line, row.column);
        EXPECT_EQ(key(row.key, row.flags), row.answer);
        EXPECT_EQ(text(1), row.after);
    }
}

TEST_F(WrapKeys, MarkerModeShowsBreaksAndTabsUntilPressedAgain)
{
    ScreenBuilder sb;
    WIDGET_REC *w = field(sb, 2, "a\tb\nc");
    // Clears the changed mark that filling the field may have set; otherwise the later check could
    // not tell whether marker mode sets it.
    w->elements[0].flags[0] &= static_cast<uint8_t>(~FB0_MDT);
    cursor(w, 2, 1);
    EXPECT_EQ(key(WMODE), 1);
    // The tab's first column shows > and its filler runs to column 7; b stands at 8 and the line
    // feed shows as < at 9.
    EXPECT_EQ(shown(w, 0), "a>      b<");
    EXPECT_EQ(at(w), "2:1");
    EXPECT_EQ(w->elements[0].flags[0] & FB0_MDT, 0) << "showing is no change";
    EXPECT_EQ(key(WMODE), 1);
    EXPECT_EQ(shown(w, 0), "a       b ");
}

TEST_F(WrapKeys, TabAndNewLineKeysBecomeCharactersAndThePlatformMayTakeKeys)
{
    ScreenBuilder sb;
    WIDGET_REC *w = field(sb, 2, "ab");
    cursor(w, 1, 1);
    int k = WTAB;
    EXPECT_EQ(ww_key(&k, 0), 0);
    EXPECT_EQ(k, '\t');
    k = WNL;
    EXPECT_EQ(ww_key(&k, 0), 0);
    EXPECT_EQ(k, '\n');
    // The hook is asked before the field handles DELE: its 7 becomes the answer and the b under
    // the cursor stays. For other keys it gives 0.
    foundation_cells().ws_hook = [](int request, int value, void *) { return request == WSR_WRAP_KEYS && value == DELE ? 7 : 0; };
    EXPECT_EQ(key(DELE), 7);
    EXPECT_EQ(text(1), "ab");
    EXPECT_EQ(key(BACK), 0) << "no back-tab handling";
}

TEST_F(WrapKeys, CursorPositionsAndLines)
{
    ScreenBuilder sb;
    WIDGET_REC *w = field(sb, 3, "abcd efghi\tx");
    /* lines: "abcd " | "efghi<tab>x" */
    cursor(w, 2, 3);
    // The first line holds 5 characters and the cursor is at column 3, so the offset is 5 + 3 = 8.
    EXPECT_EQ(ww_elem_text_offset(&w->elements[1]), 8);
    EXPECT_EQ(ww_line_last_position(&w->elements[0], 99), 4) << "the column after the cut line is no text";
    EXPECT_EQ(ww_line_last_position(&w->elements[1], 99), 9);
    EXPECT_EQ(ww_line_last_position(&w->elements[1], 7), 5);
    EXPECT_EQ(ww_line_last_position(&w->elements[2], 9), -1);
    EXPECT_EQ(ww_line_has_text(&w->elements[1], 5), 1);
    EXPECT_EQ(ww_line_has_text(&w->elements[1], 6), 0);
    EXPECT_EQ(occurrence_exists(&w->elements[1], 0, 0), 1);
    // The third line holds no text and does not count as existing when no flag is given.
    EXPECT_EQ(occurrence_exists(&w->elements[2], 0, 0), 0);
    EXPECT_EQ(occurrence_exists(&w->elements[0], 2, OCC_SHOWN), 1);
    EXPECT_EQ(occurrence_exists(&w->elements[0], 3, 0), 0);
    WW_STATE *st = widget_ww_state(w);
    // Offset 10 is the tab, 11 the x and 12 the end of the text. Between tab and x there are two
    // places for offset 11, and the last argument chooses the x's own column. 99 is cut down to
    // the end.
    ww_goto_offset(st, 10, false);
    EXPECT_EQ(at(w), "2:5");
    ww_goto_offset(st, 11, false);
    EXPECT_EQ(at(w), "2:6") << "just after the tab, on its filler";
    ww_goto_offset(st, 11, true);
    EXPECT_EQ(at(w), "2:8");
    ww_goto_offset(st, 99, false);
    EXPECT_EQ(at(w), "2:9");
}

} // namespace
