/* Word-wrapped arrays: layout of the text into lines, the lines as the
   array's occurrences, the text store choice, and the whole-text
   functions. */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arraystate.h"
#include "wrap_fixture.h"
#include "data_fixture.h"
#include "installint.h"
#include "korv/install.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/inquiry.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"
#include "refinternal.h"
#include "screen_builder.h"
#include "wwstate.h"

namespace {

// Checks how wrapped text is laid out in lines, how offsets and screen positions convert, and how
// whole-text calls and single occurrences change the text. A usual test marks a widget as wrapped
// with memo, makes its screen current and gives it its wrap state with bind, writes with
// sm_ww_write, and compares the shown elements, the line lengths and the text read back. Tests
// that need more lines than the widget has elements attach an array record with a larger maximum
// and call array_scroll_init in place of bind.
TEST_F(Wrap, TheReaderGivesEveryWrappedWidgetItsEngine)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    WIDGET_REC *plain = sb.widget(10, 0, 10, "plain", 2);
    /* a file without array records: the reader binds the widget itself */
    std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
    bind(sb);
    ASSERT_NE(widget_ww_state(w), nullptr);
    ARRAY_INFO *info = widget_array(w);
    EXPECT_EQ(info->maximum, 3);
    EXPECT_EQ(info->held_count, 3u);
    EXPECT_EQ(info->first_shown, 1);
    EXPECT_EQ(widget_array(plain), nullptr);
    EXPECT_EQ(sm_ww_length(1), 0);
    // All three occurrences are held from the start, but sm_num_occurs counts only lines with
    // text, so it gives 0.
    EXPECT_EQ(sm_num_occurs(1), 0);
    /* the same from a screen file */
    SCREEN_REC *read = screen_from_bytes(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(widget_ww_state(read->fields[0]->widget), nullptr);
    // The three lines of the wrapped widget take fields 0 to 2, so index 3 is the first element of
    // the plain one.
    EXPECT_EQ(widget_array(read->fields[3]->widget), nullptr);
    screen_free(read);
}

TEST_F(Wrap, LinesAreLaidOutByWordsBreaksAndTabs)
{
    const struct {
        const char *text;
        std::vector<std::string> lines; /* the three elements */
        // Characters of the text on each line, with its break or trailing blank, not the columns
        // shown: "abcd " is 5 although four letters show, and "a<tab>b" is 3 although it fills
        // nine columns. They add up to the length of the text.
        std::vector<int> lengths;
        int bound;
    } rows[] = {
        /* the five-letter word would end in the last column: it moves on */
        {"abcd efghi jk", {"abcd", "efghi jk", ""}, {5, 8}, 2},
        /* a word longer than the line is split after the tenth letter */
        {"abcdefghijkl", {"abcdefghij", "kl", ""}, {10, 2}, 2},
        /* the empty line after a final line feed is not counted */
        {"ab\ncd\n", {"ab", "cd", ""}, {3, 3, 0}, 2},
        {"ab\r\ncd", {"ab", "", "cd"}, {3, 1, 2}, 3},
        /* a tab reaches the next stop of 8 */
        {"a\tb", {"a       b", "", ""}, {3}, 1},
        /* a blank in the last column ends a full line */
        {"abcdefghi jk", {"abcdefghi", "jk", ""}, {10, 2}, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        // Every row gets a new screen, so no text carries over from the row before.
        ScreenBuilder sb;
        WIDGET_REC *w = memo(sb, 10, 3);
        bind(sb);
        int n = static_cast<int>(std::strlen(row.text));
        EXPECT_EQ(sm_ww_write(1, row.text, 0), n);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shown(w, k), pad(row.lines[static_cast<size_t>(k)], 10)) << k;
        EXPECT_EQ(lengths(w), row.lengths);
        EXPECT_EQ(sm_num_occurs(1), row.bound);
        // Reading gives back the text as written, with its breaks and tabs; the blanks that fill
        // the elements are not part of it.
        EXPECT_EQ(text(1), row.text);
    }
}

TEST_F(Wrap, MarkersShowBreaksAndTabs)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 2);
    bind(sb);
    ASSERT_EQ(sm_ww_write(1, "a\tb\nc", 0), 5);
    WW_STATE *st = widget_ww_state(w);
    // The flag is set directly on the state, so ww_relayout has to be called for the elements to
    // show it.
    st->flags |= WW_MARKERS;
    ww_relayout(st);
    // The tab at column 1 shows as ">" and is filled up to column 8, where "b" stands; the line
    // feed after it shows as "<".
    EXPECT_EQ(shown(w, 0), "a>      b<");
    EXPECT_EQ(shown(w, 1), pad("c", 10));
    st->flags &= ~WW_MARKERS;
    ww_relayout(st);
    EXPECT_EQ(shown(w, 0), "a       b ");
}

TEST_F(Wrap, PositionsAndColumnsConvert)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    bind(sb);
    ASSERT_EQ(sm_ww_write(1, "abcd efghi\tx\nz", 0), 14);
    WW_STATE *st = widget_ww_state(w);
    /* lines: "abcd " | "efghi<tab>x<lf>" | "z" */
    EXPECT_EQ(lengths(w), (std::vector<int>{5, 8, 1}));
    const struct {
        int line, column, offset;
    } rows[] = {
        {1, 0, 0}, {1, 4, 4}, {1, 5, -1} /* filler after the cut */, {2, 0, 5},  {2, 5, 10} /* the tab */,
        {2, 6, -1} /* tab filler */,    {2, 8, 11},                 {2, 9, 12} /* line feed */,
        {3, 1, 14} /* end of the text */, {3, 2, -1} /* beyond it */, {4, 0, -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.line) + ":" + std::to_string(row.column));
        EXPECT_EQ(ww_position_offset(st, row.line, row.column), row.offset);
        // Only a position with an offset can be converted back; filler has none.
        if (row.offset >= 0) {
            int line = 0;
            EXPECT_EQ(ww_offset_to_line(st, row.offset, &line), row.column);
            EXPECT_EQ(line, row.line);
        }
    }
    EXPECT_EQ(ww_line_offset(st, 3), 13);
    // Offset 14, the end of the text, is still valid, and 15 is the first beyond it. The line
    // pointer may be null.
    EXPECT_EQ(ww_offset_to_line(st, 15, nullptr), -1);
}

TEST_F(Wrap, WritingOverwritesAndKeepsWhatTheLinesHold)
{
    ScreenBuilder sb;
    memo(sb, 10, 3);
    memo(sb, 40, 3, "wide", 10);
    bind(sb);
    ASSERT_EQ(sm_ww_write(1, "0123456789", 0), 10);
    // Written over "56" at offset 5, so the length stays at 10.
    EXPECT_EQ(sm_ww_write(1, "ab", 5), 2);
    EXPECT_EQ(text(1), "01234ab789");
    EXPECT_EQ(sm_ww_length(1), 10);
    /* words of six letters: five words, 35 characters, fill a line of 40 */
    std::string words;
    while (words.size() < 500)
        words += "abcdef ";
    words.resize(500);
    // A sixth word would end at column 41 and moves on, so each line takes 5 * 7 = 35 characters.
    // Three lines hold 105; the rest of the 500 is dropped and the return value says so.
    EXPECT_EQ(sm_n_ww_write("wide", words.c_str(), 0), 105);
    EXPECT_EQ(sm_n_ww_length("wide"), 105);
    EXPECT_EQ(text(4), words.substr(0, 105));
    EXPECT_EQ(sm_num_occurs(4), 3);
}

TEST_F(Wrap, ReadingStopsOneShortOfTheSize)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 40, 3);
    model().current_screen = sb.screen();
    // The widget has three elements, but 250 letters at 40 a line need seven lines. A maximum of
    // 100 makes room for them.
    ASSERT_NE(array_info_attach(w, 100, 0, 1), nullptr);
    ASSERT_EQ(array_scroll_init(widget_array(w)), 0);
    ASSERT_NE(widget_ww_state(w), nullptr);
    std::string long_text;
    for (int i = 0; i < 250; ++i)
        long_text += static_cast<char>('a' + i % 26);
    ASSERT_EQ(sm_ww_write(1, long_text.c_str(), 0), 250);
    char buffer[100];
    // Filled with X so that the closing zero found at the end must come from the read.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(sm_gwrap(buffer, 1, 100), 99);
    EXPECT_EQ(buffer[99], 0);
    EXPECT_EQ(std::string(buffer), long_text.substr(0, 99));
    // Offset 26 is where the alphabet starts again, and a size of 5 leaves room for four letters.
    EXPECT_EQ(sm_ww_read(1, buffer, 5, 26), 4);
    EXPECT_STREQ(buffer, "abcd");
    /* occurrence 2 starts at the second line of 40 */
    EXPECT_EQ(sm_o_gwrap(buffer, 1, 2, 4), 3);
    EXPECT_STREQ(buffer, "opq");
    EXPECT_EQ(sm_i_gwrap(buffer, "memo", 2, 4), 3);
    EXPECT_STREQ(buffer, "opq");
}

TEST_F(Wrap, PlainFieldsHaveNoWrappedText)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 10, "plain");
    bind(sb);
    ASSERT_GE(sm_putfield(1, "hello"), 0);
    char buffer[20] = "unchanged";
    EXPECT_EQ(sm_ww_length(1), -1);
    EXPECT_EQ(sm_n_ww_length("nothing"), -1);
    // The buffer is emptied, not left as it was.
    EXPECT_EQ(sm_gwrap(buffer, 1, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(sm_ww_write(1, "abc", 0), 0);
    // The call by number returns 0 for success and -1 for failure; the call by name returns the
    // characters written, so failure shows there as 0.
    EXPECT_EQ(sm_pwrap(1, "abc"), -1);
    EXPECT_EQ(sm_n_pwrap("plain", "abc"), 0);
}

TEST_F(Wrap, PutOfTheWholeTextClearsFirst)
{
    ScreenBuilder sb;
    memo(sb, 10, 3);
    bind(sb);
    ASSERT_EQ(sm_ww_write(1, "old text here", 0), 13);
    // Trailing blanks are dropped before the text is written.
    EXPECT_EQ(sm_pwrap(1, "new   "), 0);
    EXPECT_EQ(text(1), "new");
    // Nothing is left of an all-blank text, so the result is -1, yet the old text has already been
    // cleared.
    EXPECT_EQ(sm_pwrap(1, "    "), -1);
    EXPECT_EQ(sm_ww_length(1), 0);
    ASSERT_EQ(sm_ww_write(1, "abc", 0), 3);
    EXPECT_EQ(sm_n_pwrap("memo", "    "), 0);
    EXPECT_EQ(sm_ww_length(1), 0);
    EXPECT_EQ(sm_n_pwrap("memo", "one two three"), 13);
    /* a later line is written over without clearing */
    EXPECT_EQ(sm_o_pwrap(1, 2, "TWO  "), 3);
    EXPECT_EQ(text(1), "one two TWOee");
    EXPECT_EQ(sm_i_pwrap("memo", 1, "1"), 1);
    EXPECT_EQ(text(1), "1ne two TWOee");
}

TEST_F(Wrap, PuttingALineKeepsTheNextLineWhereItStarted)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    bind(sb);
    ASSERT_EQ(sm_ww_write(1, "aaaa bbbb cccc dddd eeee", 0), 24);
    WW_STATE *st = widget_ww_state(w);
    // Each line takes ten characters with its trailing blank, so the lines start at offsets 0, 10
    // and 20.
    ASSERT_EQ(ww_line_offset(st, 2), 10);
    ASSERT_GE(sm_o_putfield(1, 2, "xy"), 0);
    EXPECT_EQ(ww_line_offset(st, 2), 10);
    EXPECT_EQ(ww_line_offset(st, 3), 20);
    // "xy" is filled with eight blanks to the full ten, which keeps "eeee" at offset 20.
    EXPECT_EQ(text(1), "aaaa bbbb xy        eeee");
    EXPECT_EQ(shown(w, 1), pad("xy", 10));
    /* a blank put beyond the last line changes nothing */
    ASSERT_EQ(sm_pwrap(1, "one"), 0);
    EXPECT_GE(sm_o_putfield(1, 3, ""), 0);
    EXPECT_EQ(text(1), "one");
    /* a put beyond the last line makes the lines up to it */
    EXPECT_GE(sm_o_putfield(1, 3, "z"), 0);
    EXPECT_EQ(text(1), "one\n\nz         ");
    EXPECT_EQ(sm_num_occurs(1), 3);
}

TEST_F(Wrap, OccurrencesInsertedAndDeletedAreLines)
{
    ScreenBuilder sb;
    memo(sb, 10, 4);
    bind(sb);
    ASSERT_EQ(sm_ww_write(1, "ab\ncd", 0), 5);
    EXPECT_EQ(sm_o_ioccur(1, 2, 1), 1);
    EXPECT_EQ(text(1), "ab\n\ncd");
    EXPECT_EQ(sm_num_occurs(1), 3);
    EXPECT_EQ(sm_o_doccur(1, 1, 2), 2);
    EXPECT_EQ(text(1), "cd");
    EXPECT_EQ(sm_num_occurs(1), 1);
}

TEST_F(Wrap, ClearingEmptiesTheText)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    bind(sb);
    ASSERT_EQ(sm_ww_write(1, "some words to clear", 0), 19);
    // Set by hand to show that clearing the array drops the markers too.
    widget_ww_state(w)->flags |= WW_MARKERS;
    EXPECT_EQ(sm_clear_array(1), 0);
    EXPECT_EQ(sm_ww_length(1), 0);
    EXPECT_EQ(widget_ww_state(w)->flags & WW_MARKERS, 0u);
    EXPECT_EQ(shown(w, 0), pad("", 10));
    // Clearing empties the text but keeps the occurrences held, so the array can be written again
    // at once.
    EXPECT_EQ(widget_array(w)->held_count, 3u);
    EXPECT_EQ(sm_ww_write(1, "again", 0), 5);
}

TEST_F(Wrap, DeletingARangeJoinsTheLines)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    bind(sb);
    ASSERT_EQ(sm_ww_write(1, "abcd efghi jk", 0), 13);
    EXPECT_EQ(ww_delete_range(&w->elements[0], 1, 2, 2, 2), 0);
    EXPECT_EQ(text(1), "abghi jk");
    EXPECT_EQ(shown(w, 0), pad("abghi jk", 10));
    EXPECT_EQ(shown(w, 1), pad("", 10));
    EXPECT_EQ(sm_num_occurs(1), 1);
    EXPECT_EQ(ww_delete_range(&w->elements[0], 1, 0, 1, 9), -1) << "column 9 is beyond the text";
    EXPECT_EQ(text(1), "abghi jk");
}

TEST_F(Wrap, ScrollingShowsLaterLines)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 4, 2);
    model().current_screen = sb.screen();
    ASSERT_NE(array_info_attach(w, 50, 0, 1), nullptr);
    ASSERT_EQ(array_scroll_init(widget_array(w)), 0);
    ASSERT_EQ(sm_ww_write(1, "l1\nl2\nl3\nl4\nl5", 0), 14);
    EXPECT_EQ(sm_num_occurs(1), 5);
    ASSERT_EQ(fldno_scroll_position(1, 3, -1), 0);
    EXPECT_EQ(shown(w, 0), "l3  ");
    EXPECT_EQ(shown(w, 1), "l4  ");
    char buffer[8];
    EXPECT_EQ(sm_o_getfield(buffer, 1, 5), 2);
    EXPECT_STREQ(buffer, "l5");
}

TEST_F(Wrap, ALongTextKeepsItsLinesAndWindowInStep)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    model().current_screen = sb.screen();
    ASSERT_NE(array_info_attach(w, 5000, 0, 1), nullptr);
    ASSERT_EQ(array_scroll_init(widget_array(w)), 0);
    std::string lines;
    for (int i = 1; i <= 3000; ++i)
        lines += "line" + std::to_string(i) + "\n";
    ASSERT_EQ(sm_ww_write(1, lines.c_str(), 0), static_cast<int>(lines.size()));
    EXPECT_EQ(sm_num_occurs(1), 3000);
    // One more than the occurrences: the engine keeps the empty line after the final line feed,
    // which sm_num_occurs leaves out.
    EXPECT_EQ(widget_ww_state(w)->line_count, 3001);
    ASSERT_EQ(fldno_scroll_position(1, 2998, -1), 0);
    EXPECT_EQ(shown(w, 2), "line3000  ");
    /* an edit far down reflows only there */
    WW_STATE *st = widget_ww_state(w);
    int at = ww_line_offset(st, 2999);
    DATA_REF ref{};
    ASSERT_NE(dataref_of_widget(&ref, w, 1, DR_WRITE), nullptr);
    EXPECT_EQ(dataref_ww_write(&ref, "LINE", 4, at), 4);
    dataref_release(&ref, 0);
    EXPECT_EQ(shown(w, 1), "LINE2999  ");
    // "LINE2999" and its line feed: the overwrite kept the line's length, so the next line did not
    // move.
    EXPECT_EQ(ww_line_offset(st, 3000) - ww_line_offset(st, 2999), 9);
}

TEST_F(Wrap, ChangesMarkTheTextAndTellTheHooks)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    bind(sb);
    static std::vector<WS_WRAP_CHANGE> changes;
    changes.clear();
    foundation_cells().ws_hook = [](int request, int, void *data) {
        // The data is a WS_WRAP_CHANGE only for this request, so it is not cast for others.
        if (request == WSR_WRAP_TEXT)
            changes.push_back(*static_cast<WS_WRAP_CHANGE *>(data));
        return 0;
    };
    data_cells().data_change = [](int op, int, int field, int, FIELD_REC *) {
        notices().push_back("dc " + std::to_string(op) + " " + std::to_string(field));
        return 0;
    };
    // Set beforehand so that the write can be seen to clear it while it sets FB0_MDT.
    w->elements[0].flags[0] |= FB0_VALIDED;
    ASSERT_EQ(sm_ww_write(1, "hello", 0), 5);
    EXPECT_EQ(w->elements[0].flags[0] & (FB0_MDT | FB0_VALIDED), FB0_MDT);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].element, &w->elements[0]);
    EXPECT_EQ(changes[0].start, 0);
    EXPECT_EQ(changes[0].end, 5);
    EXPECT_EQ(changes[0].count, 5);
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ(notices()[0], "dc 1 1");
    /* the initial text of a screen being read marks nothing */
    w->elements[0].flags[0] &= static_cast<uint8_t>(~FB0_MDT);
    ASSERT_GE(ww_initial_text_append(w, " more", 5), 0);
    EXPECT_EQ(text(1), "hello more");
    EXPECT_EQ(w->elements[0].flags[0] & FB0_MDT, 0);
}

/* A text store that records its operations before handing them on. */
std::vector<int> &store_ops()
{
    // Shared through a static because recording_store is a plain function.
    static std::vector<int> ops;
    return ops;
}
int recording_store(int operation, TEXT_STORE_REQ *r)
{
    store_ops().push_back(operation);
    // The built-in store does the real work, so the text behaves as usual and only the record is
    // added.
    return ww_text_store_method(operation, r);
}

TEST_F(Wrap, TheStoreIsTheNamedOneThenTheDefaultHookThenTheBuiltIn)
{
    static FNC_ENTRY row[] = {{const_cast<char *>("mystore"), reinterpret_cast<sm_func_t>(recording_store), 0, 0, 0, 0}};
    int count = 1;
    sm_install(LIST_PROTO, row, &count);
    for (int inxform : {0, 1}) {
        SCOPED_TRACE(inxform);
        store_ops().clear();
        ScreenBuilder sb;
        WIDGET_REC *w = memo(sb, 10, 2);
        sb.edit(w, 89, "mystore");
        // The store is chosen while the screen is bound, so the setting is needed only around bind
        // and is taken back before the write. With it on, the named store is passed over and the
        // text still works.
        sm_iset(I_INXFORM, inxform);
        bind(sb);
        sm_iset(I_INXFORM, 0);
        ASSERT_EQ(sm_ww_write(1, "abc", 0), 3);
        if (inxform)
            EXPECT_TRUE(store_ops().empty());
        else
            EXPECT_EQ(store_ops().front(), TS_CREATE);
        EXPECT_EQ(text(1), "abc");
    }
    /* without the edit, the default word-wrap hook */
    FNC_ENTRY hook = {const_cast<char *>("hook"), reinterpret_cast<sm_func_t>(recording_store), 0, 0, 0, 0};
    count = 1;
    // Installed only after the loop, so the hook cannot be what answered there.
    sm_install(106, &hook, &count);
    store_ops().clear();
    ScreenBuilder sb;
    memo(sb, 10, 2);
    bind(sb);
    EXPECT_EQ(sm_ww_write(1, "x", 0), 1);
    EXPECT_FALSE(store_ops().empty());
}

TEST_F(Wrap, QplCallsTheLengthAndWriteFunctions)
{
    int count = 0;
    FNC_ENTRY *rows = sm_install(LIST_PROTO, nullptr, &count);
    (void)rows;
    std::vector<std::string> names;
    FNC_ENTRY *list = install_list(LIST_PROTO, &count);
    for (int i = 0; list && i < count; ++i)
        names.push_back(list[i].name ? list[i].name : "");
    // The entries carry their argument types, i for an integer and s for a string, so the whole
    // text must match and not just the function name.
    for (const char *want : {"sm_ww_length(i)", "sm_n_ww_length(s)", "sm_ww_write(i,s,i)", "sm_n_ww_write(s,s,i)"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
}

} // namespace
