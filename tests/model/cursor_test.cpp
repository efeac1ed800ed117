/* Cursor positioning. */
#include <cstring>
#include <string>

#include "korv/model/cursor.h"
#include "data_fixture.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/objects.h"
#include "screen_builder.h"

namespace {
class Cursor : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
    }
};

TEST_F(Cursor, BadNumbersChangeNothing)
{
    // The widget has two elements, numbered as fields 1 and 2, so 0 and 3 lie just outside the
    // range. Failed moves must leave the current field null.
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "two", 2);
    model().current_screen = sb.screen();
    EXPECT_EQ(sm_gofield(0), -1);
    EXPECT_EQ(sm_gofield(3), -1);
    EXPECT_EQ(sb.screen()->cur_field, nullptr);
    // Occurrence 3 is one past the two elements, while occurrence 2 maps to index 1 of the element
    // array.
    EXPECT_EQ(sm_o_gofield(1, 3), -1);
    EXPECT_EQ(sm_o_gofield(1, 2), 0);
    EXPECT_EQ(sb.screen()->cur_field, &w->elements[1]);
    EXPECT_TRUE(sb.screen()->flags & 0x400000);
}

TEST_F(Cursor, NamesOnOtherScreensAndGroupsByOccurrence)
{
    ScreenBuilder other;
    other.widget(1, 0, 4, "elsewhere", 1);
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 0, 4, "a", 2);
    WIDGET_REC *b = sb.widget(3, 0, 4, "b", 2);
    a->widget_type = b->widget_type = 7;
    GROUP_REC *g = sb.group("g", {a, b});
    model().current_screen = sb.screen();
    // Occurrences run on through the group's members: a supplies 1 and 2, b supplies 3 and 4, so 3
    // lands on b's first element.
    EXPECT_EQ(sm_i_gofield("g", 3), 0);
    EXPECT_EQ(sb.screen()->cur_field, &b->elements[0]);
    EXPECT_EQ(sb.screen()->cur_group, g);
    DATA_REF ref{};
    ASSERT_NE(dataref_of_element(&ref, &other.screen()->fields[0]->widget->elements[0], 0, DR_POSITION), nullptr);
    // The reference itself is valid, but its element is not on the current screen, so the move is
    // refused.
    EXPECT_EQ(gofield_ref(&ref, 0), -1);
    dataref_release(&ref, 0);
}

TEST_F(Cursor, TheCurrentFieldAgainIsMarkedWithoutTheClearNotice)
{
    record_hooks();
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "a", 1);
    model().current_screen = sb.screen();
    cursor_state().cells.field_clear_pending = [](FIELD_REC *) { return 1; };
    ASSERT_EQ(sm_gofield(1), 0);
    // The first move set this bit and may have recorded notices. Both are reset so that what
    // follows is the work of the second move alone.
    sb.screen()->flags &= ~0x400000u;
    notices().clear();
    sb.screen()->fields[0]->flags[3] &= static_cast<uint8_t>(~FB3_CHANGED);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_TRUE(sb.screen()->flags & 0x400000);
    EXPECT_TRUE(sb.screen()->fields[0]->flags[3] & FB3_CHANGED);
    EXPECT_TRUE(std::find(notices().begin(), notices().end(), "ws 2562 1") == notices().end());
}

TEST_F(Cursor, ARightJustifiedShiftedFieldShowsTheEndOfItsData)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 5, "s", 1);
    w->elements[0].flags[2] |= FB2_RTJUST;
    EXT_BLOCK *b = ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO));
    ext_data<SHIFT_INFO>(b)->full_length = 12;
    ext_data<SHIFT_INFO>(b)->increment = 1;
    ext_block_attach(w, b);
    w->ext_bits |= 1;
    model().current_screen = sb.screen();
    ASSERT_EQ(sm_gofield(1), 0);
    // Twelve characters of data in a field of five: 12 - 5 = 7 is the offset that shows the end,
    // and 11 is the zero-based position of the last character.
    EXPECT_EQ(ext_data<SHIFT_INFO>(b)->offset, 7);
    EXPECT_EQ(w->cursor_offset, 11);
}

TEST_F(Cursor, OccurrencesOfArraysAreScrolledIntoView)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = array_info_attach(w, 30, 0, 1);
    ASSERT_EQ(array_scroll_init(info), 0);
    EXPECT_EQ(sm_o_gofield(1, 10), 0);
    // Three elements show three occurrences at a time. Bringing 10 to the last element puts 8 in
    // the first.
    EXPECT_EQ(info->first_shown, 8);
    EXPECT_EQ(sb.screen()->cur_field, &w->elements[2]);
    // A position on the screen without a field succeeds and leaves no current field; one outside
    // the screen is refused.
    EXPECT_EQ(gofield_at_position(5, 3), 0);
    EXPECT_EQ(sb.screen()->cur_field, nullptr);
    EXPECT_EQ(gofield_at_position(40, 3), -1);
}
} // namespace
