/* Field and occurrence bits, protection and group selection. */
#include <algorithm>
#include <string>
#include <vector>

#include "bits.h"
#include "data_fixture.h"
#include "korv/bitop.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "screen_builder.h"

namespace {
// Fixture for the bit tests. It adds a plain scrolling array without flags and a search through
// the recorded notices; field numbers run across widgets in the order they are added.
class Bits : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
    }
    static ARRAY_INFO *make_array(WIDGET_REC *w, int maximum)
    {
        ARRAY_INFO *info = array_info_attach(w, maximum, 0, 1);
        EXPECT_EQ(array_scroll_init(info), 0);
        return info;
    }
    // Compares whole notice texts. It finds something only after record_hooks() was called.
    static bool seen(const std::string &notice)
    {
        return std::find(notices().begin(), notices().end(), notice) != notices().end();
    }
};

// One sm_bitop call on a field whose four flag bytes are set beforehand. `answer` is the state
// before the change, or a negative number when the call is refused.
struct BitCase {
    const char *name;
    uint8_t flags[4];
    int op, bit;
    int answer;
    uint8_t after[4];
};

TEST_F(Bits, TheTableTestsAndSetsEachRow)
{
    // The rows show that some bits exclude each other and others cannot be set. Upper case takes
    // the place of lower case, so 0x04 becomes 0x02. Clearing the digit class leaves class 3
    // alone, but toggling it turns 3 into 1. Clearing all protection removes a partial set, yet
    // answers 0 because not every bit was on. An answer of -3 means the bit cannot be changed
    // here, and -2 that there is no such bit.
    const BitCase cases[] = {
        {"any class tests N_ALL", {0, 0, 0, 0}, BIT_TST, N_ALL, 1, {0, 0, 0, 0}},
        {"upper replaces lower", {0, 0x04, 0, 0}, BIT_SET, N_UPPER, 0, {0, 0x02, 0, 0}},
        {"clearing another class leaves it", {3, 0, 0, 0}, BIT_CLR, N_DIGIT, 0, {3, 0, 0, 0}},
        {"toggling a class sets it", {3, 0, 0, 0}, BIT_TOGL, N_DIGIT, 0, {1, 0, 0, 0}},
        {"clear all protection clears a partial set", {0, 0, 0x01, 0}, BIT_CLR, N_ALLPROTECT, 0, {0, 0, 0, 0}},
        {"wrap is read only", {0, 0, 0, 0}, BIT_SET, N_WRAP, -3, {0, 0, 0, 0}},
        {"edit list bit is read only", {0, 0, 0, 0}, BIT_SET, N_ADDLEDS, -3, {0, 0, 0, 0}},
        {"bit 29 does not exist", {0, 0, 0, 0}, BIT_SET, 29, -2, {0, 0, 0, 0}},
        {"edit mask needs its edit", {0, 0, 0, 0}, BIT_SET, N_EDMASK, -3, {0, 0, 0, 0}},
        {"required is set", {0, 0, 0, 0}, BIT_SET, N_REQD, 0, {0x10, 0, 0, 0}},
        {"user flag toggles", {0, 0, 0x20, 0}, BIT_TOGL, N_USRFLAG, 1, {0, 0, 0, 0}},
    };
    for (const BitCase &c : cases) {
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 4, "f", 1);
        std::copy(c.flags, c.flags + 4, w->elements[0].flags);
        model().current_screen = sb.screen();
        EXPECT_EQ(sm_bitop(1, c.op, c.bit), c.answer) << c.name;
        // Compares the first three bytes only.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w->elements[0].flags[i], c.after[i]) << c.name << " byte " << i;
    }
}

TEST_F(Bits, ClearingAllProtectionHonoursTheCompatibilityProperty)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "f", 1);
    w->elements[0].flags[2] = 0x01;
    model().current_screen = sb.screen();
    // With this callback answering 1, clearing all protection leaves a partial set as it is. The
    // same call in the table above, without the callback, clears it.
    bit_state().clr_allprotect_compat = [] { return 1; };
    EXPECT_EQ(sm_bitop(1, BIT_CLR, N_ALLPROTECT), 0);
    EXPECT_EQ(w->elements[0].flags[2], 0x01);
}

TEST_F(Bits, AnOccurrenceGetsProtectionOfItsOwn)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
    model().current_screen = sb.screen();
    make_array(w, 20);
    // Writing occurrence 8 makes storage reach past the 3 elements, so occurrences 5 to 7 exist
    // without being shown.
    sm_o_putfield(1, 8, "x");
    EXPECT_EQ(sm_o_bitop(1, 5, BIT_SET, N_EPROTECT), 0);
    EXPECT_EQ(sm_o_bitop(1, 5, BIT_TST, N_EPROTECT), 1);
    EXPECT_EQ(sm_o_bitop(1, 6, BIT_TST, N_EPROTECT), 0);
    // Occurrence 2 is shown, so its own protection is kept in the element: 0x80 in the third flag
    // byte marks that there is some, and the low half of the fourth byte holds the bits.
    EXPECT_EQ(sm_o_bitop(1, 2, BIT_SET, N_EPROTECT), 0);
    EXPECT_EQ(w->elements[1].flags[2] & 0x80, 0x80);
    EXPECT_EQ(w->elements[1].flags[3] & 0x0F, 0x01);
    /* the element form answers by the element's own bits */
    EXPECT_EQ(sm_bitop(2, BIT_TST, N_EPROTECT), 0);
    // This test answers with the bits found and not with 1, for hidden and shown occurrences
    // alike.
    EXPECT_EQ(fldno_occurrence_test(1, 5, N_EPROTECT_BIT), N_EPROTECT_BIT);
    EXPECT_EQ(fldno_occurrence_test(1, 2, N_EPROTECT_BIT), N_EPROTECT_BIT);
    EXPECT_EQ(fldno_occurrence_test(1, 6, N_EPROTECT_BIT), 0);
    /* occurrences not shown take only the state bits */
    EXPECT_EQ(sm_o_bitop(1, 7, BIT_SET, N_MDT), 0);
    EXPECT_EQ(sm_o_bitop(1, 7, BIT_TST, N_MDT), 1);
    // The required bit belongs to elements, so a hidden occurrence refuses it.
    EXPECT_EQ(sm_o_bitop(1, 7, BIT_SET, N_REQD), -3);
}

TEST_F(Bits, WholeWidgetTestAnswersOneOnlyWhenEveryOccurrenceAnswersOne)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 2);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 10);
    for (int k = 1; k <= 4; ++k)
        sm_o_putfield(1, k, "v");
    EXPECT_EQ(info->held_count, 4u);
    // Writing a value marks its occurrence as modified, so all four answer 1, the two in storage
    // included.
    EXPECT_EQ(sm_t_bitop(1, BIT_TST, N_MDT), 1);
    // Answers the state before the clearing; after it, one occurrence out of four is enough to
    // turn the whole test to 0.
    EXPECT_EQ(sm_o_bitop(1, 3, BIT_CLR, N_MDT), 1);
    EXPECT_EQ(sm_t_bitop(1, BIT_TST, N_MDT), 0);
    /* setting protection on the whole array changes new occurrences too */
    EXPECT_EQ(sm_a_bitop("a", BIT_SET, N_CPROTECT), 0);
    EXPECT_EQ(info->element_flags[2] & 0x04, 0x04);
    sm_cl_all_mdts();
    int occurrence = -1;
    // With no modified occurrence left, the answer is 0, which is no field number.
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 0);
}

// The field number returned has to be an element on the screen, even when the modified occurrence
// is scrolled out of sight. The plain widget is field 1, so the array has fields 2 to 4.
TEST_F(Bits, ModifiedOccurrenceAboveTheWindowIsFound)
{
    ScreenBuilder sb;
    sb.widget(0, 0, 4, "plain", 1);
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
    model().current_screen = sb.screen();
    make_array(w, 20);
    for (int k = 1; k <= 12; ++k)
        sm_o_putfield(2, k, "v");
    sm_cl_all_mdts();
    EXPECT_EQ(sm_o_bitop(2, 2, BIT_SET, N_MDT), 0);
    // The window now shows 6 to 8. Occurrence 2 lies above it and is reported with the first
    // element, field 2, and its own number.
    ASSERT_EQ(fldno_scroll_position(2, 6, -1), 0);
    int occurrence = 0;
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 2);
    EXPECT_EQ(occurrence, 2);
    // Removes the mark on occurrence 2, which would be found along with the next one.
    sm_cl_all_mdts();
    EXPECT_EQ(sm_o_bitop(2, 11, BIT_SET, N_MDT), 0);
    /* below the window: the field number of the last element */
    EXPECT_EQ(sm_tst_all_mdts(&occurrence), 4);
    EXPECT_EQ(occurrence, 11);
}

TEST_F(Bits, ProtectionNoticesFireOnlyWhenTabProtectionChanges)
{
    record_hooks();
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "f", 1);
    model().current_screen = sb.screen();
    w->elements[0].flags[2] = 0x01;
    notices().clear();
    // Adds 0x02 to 0x01, and the notice is expected.
    EXPECT_EQ(sm_1protect(1, 2), 0);
    EXPECT_TRUE(seen("ws 1795 21"));
    EXPECT_EQ(w->elements[0].flags[2], 0x03);
    w->elements[0].flags[2] = 0x01;
    notices().clear();
    // The result is 0x03 again, but this mask also names the bit that was already on, and no
    // notice is expected.
    EXPECT_EQ(sm_1protect(1, 3), 0);
    EXPECT_FALSE(seen("ws 1795 21"));
    EXPECT_EQ(w->elements[0].flags[2], 0x03);
    w->elements[0].flags[2] = 0x01;
    notices().clear();
    // The bit to clear is not set, so nothing changes and nothing is sent.
    EXPECT_EQ(sm_1unprotect(1, 2), 0);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(w->elements[0].flags[2], 0x01);
    EXPECT_EQ(sm_1protect(2, 1), -1);
    EXPECT_EQ(sm_aprotect(0, 1), -1);
}

// Protecting an array changes its elements and the flags kept in the array for new occurrences. An
// occurrence that has protection of its own is left out: number 2 still shows only the bit it was
// given.
TEST_F(Bits, ArrayProtectionReachesNewOccurrencesAndSparesOwnBits)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 2);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 10);
    EXPECT_EQ(sm_o_bitop(1, 2, BIT_SET, N_VPROTECT), 0);
    EXPECT_EQ(sm_aprotect(1, 4), 0);
    EXPECT_EQ(w->elements[0].flags[2] & 0x04, 0x04);
    EXPECT_EQ(info->element_flags[2] & 0x04, 0x04);
    /* occurrence 2 keeps protection of its own */
    EXPECT_EQ(fldno_occurrence_test(1, 2, 0x0F), N_VPROTECT_BIT);
    EXPECT_EQ(sm_n_aunprotect("a", 4), 0);
    EXPECT_EQ(info->element_flags[2] & 0x04, 0);
}

// Selecting 3 takes the selection away from 2. As with the bits, the answer is the earlier state,
// so selecting 3 again gives 1.
TEST_F(Bits, RadioGroupKeepsOneSelection)
{
    ScreenBuilder sb;
    WIDGET_REC *r = sb.widget(1, 0, 4, "r", 4);
    r->widget_type = 6;
    WIDGET_REC *plain = sb.widget(6, 0, 4, "plain", 1);
    plain->widget_type = 3;
    GROUP_REC *g = sb.group("g", {r}, GP_SINGLE);
    model().current_screen = sb.screen();
    EXPECT_EQ(sm_select("g", 2), 0);
    EXPECT_EQ(sm_select("g", 3), 0);
    EXPECT_EQ(sm_isselected("g", 2), 0);
    EXPECT_EQ(sm_isselected("g", 3), 1);
    EXPECT_EQ(sm_select("g", 3), 1);
    EXPECT_EQ(group_nth_selected(g, 1), 3);
    EXPECT_EQ(group_nth_selected(g, 2), 0);
    // A single-selection group refuses to lose its only selection, until flag 16 is set further
    // down.
    EXPECT_EQ(sm_deselect("g", 3), -1);
    EXPECT_EQ(sm_isselected("g", 0), -1);
    // "r" is the name of the widget and not of the group.
    EXPECT_EQ(sm_select("r", 1), -1);
    g->group_flags |= 16;
    EXPECT_EQ(sm_deselect("g", 3), 1);
    EXPECT_EQ(group_nth_selected(g, 1), 0);
    g->group_flags &= static_cast<uint8_t>(~16);
    // Nothing is selected after the deselection above, and flag 16 is off again; counting then
    // answers 1 and not 0.
    EXPECT_EQ(group_selection_count(g), 1);
    /* a plain text widget refuses selection */
    EXPECT_EQ(sm_bitop(5, BIT_SET, N_SELECTED), -1);
}

// The member keeps the range in which selected occurrences can lie. Selecting 2 and 5 widens it to
// 2..5. Clearing one at an end moves that end by one, to 4 and then to 3, whether or not the
// neighbour is selected.
TEST_F(Bits, SelectedRangesWidenAndNarrowAtTheEnds)
{
    ScreenBuilder sb;
    WIDGET_REC *lb = sb.widget(1, 0, 4, "lb", 6);
    lb->widget_type = 9;
    sb.group("g", {lb});
    model().current_screen = sb.screen();
    GROUP_MEMBER *m = widget_group_member(lb);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sm_o_bitop(1, 2, BIT_SET, N_SELECTED), 0);
    EXPECT_EQ(sm_o_bitop(1, 5, BIT_SET, N_SELECTED), 0);
    EXPECT_EQ(m->sel_first, 2);
    EXPECT_EQ(m->sel_last, 5);
    sm_o_bitop(1, 5, BIT_CLR, N_SELECTED);
    EXPECT_EQ(m->sel_last, 4);
    sm_o_bitop(1, 2, BIT_CLR, N_SELECTED);
    EXPECT_EQ(m->sel_first, 3);
    lb->elements[0].flags[2] |= FB2_SELECTED;
    EXPECT_EQ(select_state_get(1, 1), 0); /* outside the range: not looked at */
    m->sel_first = 2;
    m->sel_last = 5;
    // Two occurrences deleted at 3 pull the end from 5 to 3; the start lies before them and stays.
    group_range_shift(lb, 3, -2);
    EXPECT_EQ(m->sel_first, 2);
    EXPECT_EQ(m->sel_last, 3);
}

// Fields 1 and 2 differ only in clear protection, so the first is emptied and the second keeps its
// text. The radio group loses its choice of 2 but may not end up without one, so occurrence 1 is
// selected.
TEST_F(Bits, ClearUnprotectedKeepsProtectedFieldsAndReselectsRadio)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "a", 1);
    WIDGET_REC *kept = sb.widget(2, 0, 4, "b", 1);
    WIDGET_REC *r = sb.widget(3, 0, 4, "r", 2);
    r->widget_type = 6;
    sb.group("g", {r}, GP_SINGLE);
    model().current_screen = sb.screen();
    sm_o_putfield(1, 1, "one");
    sm_o_putfield(2, 1, "two");
    kept->elements[0].flags[2] |= N_CPROTECT_BIT;
    EXPECT_EQ(sm_select("g", 2), 0);
    EXPECT_GE(sm_cl_unprot(), 0);
    char buffer[16];
    sm_getfield(buffer, 1);
    EXPECT_STREQ(buffer, "");
    sm_getfield(buffer, 2);
    EXPECT_STREQ(buffer, "two");
    EXPECT_EQ(sm_isselected("g", 2), 0);
    EXPECT_EQ(sm_isselected("g", 1), 1);
}

// Each call installs a table and returns the one it replaces. The pointer itself is kept, so the
// local array has to be taken out again with a null pointer before the test ends. Index 2 names no
// table and gives null.
TEST_F(Bits, TranslationTablesSwap)
{
    unsigned char table[256] = {};
    EXPECT_EQ(sm_xlate_table(XLATE_INPUT, table), nullptr);
    EXPECT_EQ(sm_xlate_table(XLATE_INPUT, nullptr), table);
    EXPECT_EQ(sm_xlate_table(2, table), nullptr);
    EXPECT_EQ(bit_state().xlate[0], nullptr);
}
} // namespace
