/* Field settings of word-wrapped widgets: the snapshot carries the whole
   text through the engine. */
#include "korv/model/fieldset.h"
#include "wrap_fixture.h"

namespace {
using FieldWrap = Wrap;

TEST_F(FieldWrap, SnapshotsCarryTheWholeText)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    model().current_screen = sb.screen();
    // The 300-odd characters built below wrap one word to a line of ten columns, 45 lines in all,
    // so the three lines shown need scrolling storage behind them.
    ASSERT_NE(array_info_attach(w, 60, 0, 1), nullptr);
    ASSERT_EQ(array_scroll_init(widget_array(w)), 0);
    ASSERT_NE(widget_ww_state(w), nullptr);
    /* longer than a 256-character piece, so it goes back in two */
    std::string words;
    for (int i = 0; words.size() < 300; ++i)
        words += "word" + std::to_string(i) + " ";
    // Drops the blank after the last word; 304 characters remain, ending on a word.
    words.pop_back();
    ASSERT_EQ(sm_ww_write(1, words.c_str(), 0), static_cast<int>(words.size()));
    ASSERT_EQ(text(1), words);
    WIDGET_SNAPSHOT *snap = widget_snapshot_take(&w->elements[0]);
    ASSERT_NE(snap, nullptr);
    // Emptied first, so the text found after the restore can come from nowhere but the snapshot.
    ASSERT_EQ(sm_clear_array(1), 0);
    ASSERT_EQ(text(1), "");
    widget_snapshot_restore(&w->elements[0], 10, snap);
    EXPECT_EQ(text(1), words);
}

TEST_F(FieldWrap, AWiderWrappedFieldKeepsItsText)
{
    ScreenBuilder sb;
    WIDGET_REC *w = memo(sb, 10, 3);
    bind(sb);
    const std::string words = "the quick brown fox jumps";
    ASSERT_EQ(sm_ww_write(1, words.c_str(), 0), static_cast<int>(words.size()));
    ASSERT_EQ(sm_fset(1, FD_LENG, 20), 0);
    EXPECT_EQ(w->elem_length, 20);
    EXPECT_EQ(text(1), words);
    // At 20 columns the first four words take 19 and one blank fills the line; "jumps" moves down.
    EXPECT_EQ(shown(w, 0), pad("the quick brown fox", 20));
}
} // namespace
