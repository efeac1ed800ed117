/* Field settings: the FD_ codes' checks and reshapings with the content
   carried over, the widget snapshot, edits set by ED_ code, and the
   synchronised groups' rows reaching the field settings. */
#include <string>
#include <vector>

#include "data_fixture.h"
#include "korv/bitop.h"
#include "korv/foundation.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/inquiry.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "screen_builder.h"

namespace {
// Adds helpers for two views of the same data: get goes through the occurrence interface and so
// also reaches data that is scrolled out of view, while text_of looks at the raw cells of one
// element on the screen.
class FieldSet : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
    }
    // Turns a plain widget into a scrolling array. The block must be attached before the scroll
    // storage is set up, because the second call works on the block the first one returns.
    static ARRAY_INFO *make_array(WIDGET_REC *w, int maximum)
    {
        ARRAY_INFO *info = array_info_attach(w, maximum, 0, 1);
        EXPECT_NE(info, nullptr);
        EXPECT_EQ(array_scroll_init(info), 0);
        return info;
    }
    // Occurrences count from 1. The buffer starts zeroed, so a read that stores nothing yields an
    // empty string.
    static std::string get(int field_number, int occurrence)
    {
        char buffer[300] = {};
        sm_o_getfield(buffer, field_number, occurrence);
        return buffer;
    }
    // Takes exactly length characters, padding included, so expected values must spell out their
    // trailing blanks.
    static std::string text_of(const FIELD_REC &e, int length) { return std::string(e.text, static_cast<size_t>(length)); }
};

TEST_F(FieldSet, RefusedCodesAndValuesChangeNothing)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 4, 10, "f", 3);
    model().current_screen = sb.screen();
    // The dump is compared after all the refusals, so a setting that fails halfway and leaves part
    // of its change behind is caught as well.
    std::string before = screen_dump(sb.screen());
    struct Case {
        int code, value;
    };
    /* read-only codes, zero counts and gaps, settings of a shift block or an
       array the widget lacks, scale codes on a field, negative values, and
       a layout that leaves the 24 x 80 screen */
    for (Case c : {Case{FD_ELT, 1}, {FD_LUID, 1}, {FD_ASIZE, 0}, {FD_VOFF, 0}, {FD_LENG, 0}, {FD_SHLENG, 0},
                   {FD_SHINCR, 1}, {FD_SHOFS, 1}, {FD_SCINCR, 1}, {FD_FELT, 2}, {FD_SCOCC, 9}, {FD_ELINE, 5},
                   {FD_ECOLM, 5}, {FD_LINE, -1}, {FD_LINE, 22}, {FD_COLM, 71}, {FD_ASIZE, 23}, {FD_LENG, 256},
                   {FD_SHLENG, 9}, {12345, 1}})
        EXPECT_EQ(sm_fset(1, c.code, c.value), -1) << c.code << " " << c.value;
    EXPECT_EQ(screen_dump(sb.screen()), before);
    EXPECT_EQ(w->elem_count, 3);
    EXPECT_EQ(sm_fset(99, FD_LINE, 1), -1);
}

TEST_F(FieldSet, PositionsMoveEveryElementAndRenumberTheFields)
{
    ScreenBuilder sb;
    WIDGET_REC *top = sb.widget(1, 0, 5, "top");
    WIDGET_REC *w = sb.widget(3, 10, 4, "w", 2);
    model().current_screen = sb.screen();
    ASSERT_EQ(widget_fldno(w), 2);
    /* below the other widget's row it keeps number 2; above it, it comes first */
    ASSERT_EQ(sm_n_fset("w", FD_LINE, 0), 0);
    EXPECT_EQ(w->elements[0].row, 0);
    EXPECT_EQ(w->elements[1].row, 1);
    // Numbers run by row and then by column. The first element of "w" on row 0 becomes 1, "top" at
    // row 1, column 0 becomes 2, and the second element of "w" at row 1, column 10 becomes 3, so a
    // widget's numbers need not be consecutive.
    EXPECT_EQ(widget_fldno(w), 1);
    EXPECT_EQ(widget_fldno(top), 2);
    EXPECT_EQ(w->elements[1].field_no, 3);
    EXPECT_EQ(sm_n_fldno("top"), 2);
    /* horizontal gaps: the column step becomes gap + length */
    ASSERT_EQ(sm_n_fset("w", FD_HOFF, 2), 0);
    // A horizontal gap lays the elements side by side: both are on row 0, and the second starts at
    // 10 + 2 + 4 = 16.
    EXPECT_EQ(w->elements[1].row, 0);
    EXPECT_EQ(w->elements[1].column, 16);
    // The last element covers columns 76 to 79, which is the furthest right this layout can go.
    ASSERT_EQ(sm_n_fset("w", FD_COLM, 70), 0);
    EXPECT_EQ(w->elements[1].column, 76);
    /* 72 + 6 + 4 passes column 80 */
    EXPECT_EQ(sm_n_fset("w", FD_COLM, 72), -1);
    EXPECT_EQ(w->elements[0].column, 70);
    // Setting a vertical gap ends the horizontal layout. The elements share column 70 again and
    // are three rows apart.
    ASSERT_EQ(sm_n_fset("w", FD_VOFF, 3), 0);
    EXPECT_EQ(w->elements[1].row, 3);
    EXPECT_EQ(w->elements[1].column, 70);
    EXPECT_EQ(sm_finquire(widget_fldno(w), FD_VOFF), 3);
}

TEST_F(FieldSet, ElementLengthsKeepTheText)
{
    ScreenBuilder sb;
    // The type is assigned directly to the record below, which leaves the width at 10. Only the
    // length setting brings in the mark's extra cells, while the inquiry takes them off again.
    WIDGET_REC *box = sb.widget(2, 0, 10, "box");
    WIDGET_REC *f = sb.widget(4, 0, 12, "f");
    model().current_screen = sb.screen();
    box->widget_type = 7;
    /* a check box's selection mark adds four characters */
    ASSERT_EQ(sm_n_fset("box", FD_LENG, 10), 0);
    EXPECT_EQ(box->elem_length, 14);
    EXPECT_EQ(sm_n_finquire("box", FD_LENG), 10);

    ASSERT_EQ(sm_n_putfield("f", "hello world"), 0);
    // Only the visible part shrinks to 5 cells. The former width of 12 lives on as the data length
    // of a new shift block, so the eleven characters survive and can be shifted into view.
    ASSERT_EQ(sm_n_fset("f", FD_TLENG, 5), 0);
    SHIFT_INFO *sh = widget_shift(f);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->full_length, 12);
    EXPECT_EQ(sh->increment, 1);
    EXPECT_EQ(f->elem_length, 5);
    EXPECT_EQ(sm_t_shift(widget_fldno(f)), 1);
    char buffer[64] = {};
    sm_n_getfield(buffer, "f");
    EXPECT_STREQ(buffer, "hello world");

    /* wider than the data: the texts grow and the shift block goes */
    ASSERT_EQ(sm_n_fset("f", FD_LENG, 15), 0);
    // The block is looked up afresh because the pointer fetched earlier belongs to a block that
    // has been dropped.
    EXPECT_EQ(widget_shift(f), nullptr);
    EXPECT_EQ(f->elem_length, 15);
    EXPECT_EQ(text_of(f->elements[0], 15), "hello world    ");
}

TEST_F(FieldSet, DataLengthMakesAndDropsTheShiftBlock)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 10, "w", 2);
    model().current_screen = sb.screen();
    ASSERT_EQ(sm_o_putfield(1, 2, "second"), 0);
    // A data length above the ten visible cells calls for a shift block, which starts with an
    // increment of 1. The setting applies to the whole widget, so occurrence 2 gets the longer
    // storage and keeps its text.
    ASSERT_EQ(sm_fset(1, FD_SHLENG, 20), 0);
    SHIFT_INFO *sh = widget_shift(w);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->increment, 1);
    EXPECT_EQ(sh->full_length, 20);
    EXPECT_EQ(widget_data_length(w), 20);
    ASSERT_EQ(sm_o_putfield(1, 1, "a text of eighteen."), 0);
    EXPECT_EQ(get(1, 1), "a text of eighteen.");
    EXPECT_EQ(get(1, 2), "second");
    // With data and element both ten cells long there is nothing to shift, so the block goes. The
    // first text is cut to "a text of " and reads back as nine characters once the trailing blank
    // is trimmed.
    ASSERT_EQ(sm_fset(1, FD_SHLENG, 10), 0);
    EXPECT_EQ(widget_shift(w), nullptr);
    EXPECT_EQ(widget_data_length(w), 10);
    /* the longer text is cut to the new length, the other kept */
    EXPECT_EQ(get(1, 1), "a text of");
    EXPECT_EQ(get(1, 2), "second");
}

TEST_F(FieldSet, FewerElementsMakeAListBoxAScrollingArray)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 6, "list", 5);
    WIDGET_REC *after = sb.widget(10, 0, 3, "after");
    model().current_screen = sb.screen();
    w->widget_type = 9;
    for (int o = 1; o <= 5; ++o)
        ASSERT_EQ(sm_o_putfield(1, o, ("row" + std::to_string(o)).c_str()), 0);
    // The list had no array block before. Its five elements become the maximum of a new one, so
    // the two rows that lose their place on the screen are kept as occurrences.
    ASSERT_EQ(sm_n_fset("list", FD_TASIZE, 3), 0);
    ARRAY_INFO *info = widget_array(w);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->maximum, 5);
    EXPECT_TRUE(info->flags & AF_VSCROLL_BAR);
    EXPECT_EQ(w->elem_count, 3);
    // Three list elements and one for "after" remain, which moves "after" from field 6 to field 4.
    EXPECT_EQ(sb.screen()->field_count, 4);
    EXPECT_EQ(widget_fldno(after), 4);
    for (int o = 1; o <= 5; ++o)
        EXPECT_EQ(get(1, o), "row" + std::to_string(o)) << o;
    /* the occurrences beyond the elements are reached by scrolling */
    ASSERT_EQ(sm_ascroll(1, 3), 3);
    // With occurrence 3 at the top, the third element shows occurrence 5.
    EXPECT_EQ(text_of(w->elements[2], 4), "row5");
}

TEST_F(FieldSet, MoreElementsShowTheArraysFurtherOccurrences)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 6, "a", 3);
    WIDGET_REC *below = sb.widget(12, 0, 3, "below");
    model().current_screen = sb.screen();
    make_array(w, 10);
    for (int o = 1; o <= 5; ++o)
        ASSERT_EQ(sm_o_putfield(1, o, ("occ" + std::to_string(o)).c_str()), 0);
    /* the buttons and the current field of other widgets keep their elements */
    sb.screen()->default_button = widget_fldno(below);
    sb.screen()->cur_field = &below->elements[0];
    sb.screen()->cur_field_no = widget_fldno(below);
    // Two more elements push "below" from field 4 to field 6. Field numbers held elsewhere in the
    // screen must be moved along with it, or they would point into the grown array.
    ASSERT_EQ(sm_fset(1, FD_ASIZE, 5), 0);
    EXPECT_EQ(sb.screen()->default_button, 6);
    EXPECT_EQ(sb.screen()->cur_field_no, 6);
    /* the screen's edit follows the number */
    int length = 0;
    const edit_item *button = edit_find_len(obj_ext_chain(sb.screen()), DEFAULT_BTTN, &length);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(length, 4);
    // The edit keeps the number in two bytes, high byte first, so 6 is stored as 0 and 6.
    EXPECT_EQ((button[0] << 8) | button[1], 6);
    EXPECT_EQ(w->elem_count, 5);
    EXPECT_EQ(w->elements[4].row, 6);
    EXPECT_EQ(text_of(w->elements[3], 4), "occ4");
    EXPECT_EQ(text_of(w->elements[4], 4), "occ5");
    EXPECT_EQ(widget_fldno(below), 6);
    EXPECT_EQ(sm_n_fldno("below"), 6);
    /* and back: the data stays in the storage, which ends at the last
       occurrence with data */
    ASSERT_EQ(sm_o_putfield(1, 9, "nine"), 0);
    ASSERT_EQ(sm_o_putfield(1, 9, ""), 0);
    // Emptying an occurrence does not shorten the storage by itself: nine are still held although
    // only five have data. The resize below is what trims it.
    ASSERT_EQ(widget_array(w)->held_count, 9u);
    ASSERT_EQ(sm_fset(1, FD_ASIZE, 2), 0);
    EXPECT_EQ(w->elem_count, 2);
    // Occurrence 5 is no longer on the screen with two elements, so this read has to come from the
    // storage.
    EXPECT_EQ(get(1, 5), "occ5");
    EXPECT_EQ(sm_num_occurs(1), 5);
    EXPECT_EQ(widget_array(w)->held_count, 5u);
}

TEST_F(FieldSet, AnOccurrenceNotShownTakesOnlyItsAttribute)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 6, "a", 2);
    model().current_screen = sb.screen();
    make_array(w, 10);
    ASSERT_EQ(sm_o_putfield(1, 6, "six"), 0);
    // A position belongs to an element on the screen, and occurrence 6 has none while two are
    // shown. An attribute can be kept with the stored data, so the next call succeeds.
    EXPECT_EQ(sm_o_fset(1, 6, FD_LINE, 4), -1);
    ASSERT_EQ(sm_o_fset(1, 6, FD_SCATTR, 0x0402), 0);
    EXPECT_EQ(sm_o_finquire(1, 6, FD_SCATTR), 0x0402);
    EXPECT_EQ(w->elements[0].row, 2);
    /* scrolling settings reach the array */
    ASSERT_EQ(sm_fset(1, FD_SCFLAG, 1), 0);
    EXPECT_TRUE(widget_array(w)->flags & AF_CIRCULAR);
    ASSERT_EQ(sm_fset(1, FD_FELT, 5), 0);
    // Occurrences 5 and 6 now fill the two elements. The attribute given while 6 was out of view
    // must still be found after it has been scrolled in.
    EXPECT_EQ(widget_array(w)->first_shown, 5);
    EXPECT_EQ(text_of(w->elements[1], 3), "six");
    EXPECT_EQ(sm_o_finquire(1, 6, FD_SCATTR), 0x0402);
}

TEST_F(FieldSet, SnapshotsCarryTextsAttributesAndOccurrenceBits)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 8, "a", 2);
    model().current_screen = sb.screen();
    make_array(w, 10);
    ASSERT_EQ(sm_o_putfield(1, 1, "one"), 0);
    ASSERT_EQ(sm_o_putfield(1, 2, "   "), 0);
    ASSERT_EQ(sm_o_putfield(1, 4, "four"), 0);
    ASSERT_EQ(sm_o_achg(1, 4, 0x0301), 0);
    // Storing text sets the change mark, so it is cleared here for occurrence 4 and left on for
    // occurrence 1. The snapshot then holds both states, and a restore that set or cleared them
    // all alike would fail below.
    ASSERT_GE(sm_o_bitop(1, 4, BIT_CLR, N_MDT), 0);
    ASSERT_EQ(sm_o_bitop(1, 4, BIT_TST, N_MDT), 0);
    ASSERT_EQ(sm_o_bitop(1, 1, BIT_TST, N_MDT), 1);
    WIDGET_SNAPSHOT *snap = widget_snapshot_take(&w->elements[0]);
    ASSERT_NE(snap, nullptr);
    // Texts and the remaining mark are wiped first, so what is found afterwards can only come from
    // the snapshot.
    ASSERT_EQ(sm_clear_array(1), 0);
    sm_o_bitop(1, 1, BIT_CLR, N_MDT);
    ASSERT_EQ(get(1, 4), "");
    // The length passed is the widget's own element length of 8. Each snapshot taken in this test
    // is handed to restore once and not used again.
    widget_snapshot_restore(&w->elements[0], 8, snap);
    EXPECT_EQ(get(1, 1), "one");
    EXPECT_EQ(get(1, 4), "four");
    EXPECT_EQ(sm_num_occurs(1), 4);
    EXPECT_EQ(sm_o_finquire(1, 4, FD_SCATTR), 0x0301);
    EXPECT_EQ(sm_o_bitop(1, 1, BIT_TST, N_MDT), 1);
    EXPECT_EQ(sm_o_bitop(1, 4, BIT_TST, N_MDT), 0);
    /* a widget of many occurrences spreads over several chunks */
    ASSERT_EQ(sm_sc_max(1, 900), 900);
    // Steps of seven fill 129 occurrences, from 1 to 897, and leave gaps between them. The gaps
    // matter too: occurrence 2 must still be empty after the restore.
    for (int o = 1; o <= 900; o += 7)
        ASSERT_EQ(sm_o_putfield(1, o, ("n" + std::to_string(o)).c_str()), 0);
    snap = widget_snapshot_take(&w->elements[0]);
    ASSERT_NE(snap, nullptr);
    ASSERT_EQ(sm_clear_array(1), 0);
    widget_snapshot_restore(&w->elements[0], 8, snap);
    for (int o = 1; o <= 900; o += 7)
        ASSERT_EQ(get(1, o), "n" + std::to_string(o)) << o;
    EXPECT_EQ(get(1, 2), "");
    // A null snapshot has to be accepted; the test asks only that the call returns.
    widget_snapshot_restore(&w->elements[0], 8, nullptr);
}

TEST_F(FieldSet, WidgetTypeMovesTheSelectionMark)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 6, "w");
    model().current_screen = sb.screen();
    ASSERT_EQ(sm_n_putfield("w", "abc"), 0);
    // Type 6 carries a selection mark, so the width grows from 6 to 10 and the data length with
    // it. Going back to type 1 takes the four cells away without touching the text.
    ASSERT_EQ(sm_n_fset("w", FD_WIDGET, 6), 0);
    EXPECT_EQ(w->widget_type, 6);
    EXPECT_EQ(w->elem_length, 10);
    EXPECT_EQ(widget_data_length(w), 10);
    ASSERT_EQ(sm_n_fset("w", FD_WIDGET, 1), 0);
    EXPECT_EQ(w->elem_length, 6);
    EXPECT_EQ(text_of(w->elements[0], 6), "abc   ");
    /* a new element of a plain widget is blank without the first one's
       per-occurrence bits */
    w->elements[0].flags[0] |= FB0_MDT;
    ASSERT_EQ(sm_n_fset("w", FD_ASIZE, 2), 0);
    EXPECT_EQ(w->elements[1].flags[0] & FB0_MDT, 0);
    EXPECT_EQ(text_of(w->elements[1], 6), "      ");
    // The added element goes directly below the first, on row 2 + 1.
    EXPECT_EQ(w->elements[1].row, 3);
    EXPECT_EQ(text_of(w->elements[0], 6), "abc   ");
}

TEST_F(FieldSet, EditsSetByCode)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 6, "old");
    // This widget has no name and is reached as field 2 in the calls below.
    sb.widget(4, 0, 6);
    GROUP_REC *g = sb.group("grp", {w});
    model().current_screen = sb.screen();
    // The name is set through the same call as the other edits, and lookups must follow at once:
    // the old name then gives 0, the answer for an unknown field.
    ASSERT_EQ(field_edit_set(1, ED_NAMED, "fresh"), 0);
    EXPECT_STREQ(obj_name(w), "fresh");
    EXPECT_EQ(sm_n_fldno("fresh"), 1);
    EXPECT_EQ(sm_n_fldno("old"), 0);
    std::string long_text(300, 'x');
    // Edit codes are offsets from BEDMODS. The 300 characters are accepted without an error but
    // only the first 252 are kept.
    ASSERT_EQ(o_field_edit_set(2, 1, BEDMODS + int{STATUSTEXT}, long_text.c_str()), 0);
    int length = 0;
    edit_item *item = edit_find_len(obj_ext_chain(sb.screen()->fields[1]->widget), STATUSTEXT, &length);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(item)), std::string(252, 'x'));
    // A null text removes the edit altogether, so the search finds nothing instead of an empty
    // item.
    ASSERT_EQ(o_field_edit_set(2, 1, BEDMODS + int{STATUSTEXT}, nullptr), 0);
    EXPECT_EQ(edit_find(obj_ext_chain(sb.screen()->fields[1]->widget), STATUSTEXT), nullptr);
    /* a field group's own edits */
    ASSERT_EQ(n_field_edit_set("grp", BEDMODS + int{STATUSTEXT}, "group help"), 0);
    EXPECT_NE(edit_find(obj_ext_chain(g), STATUSTEXT), nullptr);
    // Codes just below BEDMODS and at NEDMODS are refused, which marks both ends of the accepted
    // range.
    EXPECT_EQ(field_edit_set(1, BEDMODS - 1, "x"), -1);
    EXPECT_EQ(field_edit_set(1, NEDMODS, "x"), -1);
    EXPECT_EQ(field_edit_set(9, ED_NAMED, "x"), -1);
}

TEST_F(FieldSet, GroupRowsResizeTheirMembers)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(2, 0, 4, "a", 3);
    WIDGET_REC *b = sb.widget(2, 10, 4, "b", 3);
    model().current_screen = sb.screen();
    // Both widgets need their array blocks before they can join the group, since membership is
    // recorded in the block.
    make_array(a, 20);
    make_array(b, 20);
    SYNC_REC *g = sync_group_alloc(sb.screen());
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    ASSERT_EQ(sync_group_add_array(g, b), 0);
    ASSERT_EQ(sm_o_putfield(widget_fldno(b), 5, "b5"), 0);
    // One call on the group resizes both members, giving 2 x 5 = 10 fields. Occurrence 5 of "b",
    // stored out of view, appears in its last element.
    ASSERT_EQ(sync_group_set(g, SYNC_SET_ROWS, 5), 0);
    EXPECT_EQ(a->elem_count, 5);
    EXPECT_EQ(b->elem_count, 5);
    EXPECT_EQ(text_of(b->elements[4], 2), "b5");
    // The blocks are fetched again from the widgets because resizing may replace them, and a
    // replacement must carry the membership over.
    EXPECT_EQ(widget_array(a)->sync_group, g);
    EXPECT_EQ(widget_array(b)->sync_group, g);
    EXPECT_EQ(sb.screen()->field_count, 10);
    /* the ring follows the new field numbers */
    EXPECT_EQ(g->first_array, widget_array(a));
    EXPECT_EQ(widget_array(a)->ring_next, widget_array(b));
}

TEST_F(FieldSet, AGroupsFirstArrayRebuiltKeepsTheOtherMembers)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(2, 0, 4, "a", 3);
    WIDGET_REC *b = sb.widget(2, 10, 4, "b", 3);
    model().current_screen = sb.screen();
    make_array(a, 20);
    make_array(b, 20);
    SYNC_REC *g = sync_group_alloc(sb.screen());
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    ASSERT_EQ(sync_group_add_array(g, b), 0);
    ASSERT_EQ(g->first_array, widget_array(a));
    /* a new element length rebuilds a's storage and array block */
    ASSERT_EQ(sm_fset(widget_fldno(a), FD_LENG, 6), 0);
    EXPECT_EQ(widget_array(a)->sync_group, g);
    EXPECT_EQ(widget_array(b)->sync_group, g);
    // The ring is walked from the group's first array until it closes. The limit of three ends the
    // loop even if the ring never returns to its start, and the count of 3 then fails the check.
    int members = 0;
    ARRAY_INFO *p = g->first_array;
    do {
        ++members;
        p = p->ring_next;
    } while (p != g->first_array && members < 3);
    EXPECT_EQ(members, 2);
}
} // namespace

namespace {
TEST_F(FieldSet, ShiftAndScrollSettings)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 5, "w", 2);
    model().current_screen = sb.screen();
    // The shift block has to exist before its increment and offset can be set; without one both
    // codes are refused.
    ASSERT_EQ(sm_fset(1, FD_SHLENG, 12), 0);
    ASSERT_EQ(sm_fset(1, FD_SHINCR, 3), 0);
    EXPECT_EQ(widget_shift(w)->increment, 3);
    ASSERT_EQ(sm_fset(1, FD_SHOFS, 4), 0);
    EXPECT_EQ(widget_shift(w)->offset, 4);
    /* the offset stops where the data ends */
    ASSERT_EQ(sm_fset(1, FD_SHOFS, 40), 0);
    // Twelve characters seen through five cells allow an offset of at most 12 - 5 = 7, so 40 is
    // accepted but lowered to 7.
    EXPECT_EQ(widget_shift(w)->offset, 7);
    EXPECT_EQ(sm_finquire(1, FD_SHOFS), 7);

    make_array(w, 10);
    ASSERT_EQ(sm_fset(1, FD_SCINCR, 2), 0);
    EXPECT_EQ(widget_array(w)->scroll_increment, 2);
    // The maximum can be raised after the array was made, here from 10 to 30. On a widget without
    // an array block the same code is refused.
    ASSERT_EQ(sm_fset(1, FD_SCOCC, 30), 0);
    EXPECT_EQ(widget_array(w)->maximum, 30);
    EXPECT_EQ(sm_max_occur(1), 30);
}

TEST_F(FieldSet, FewerElementsOfAGroupMemberDropTheirSelections)
{
    ScreenBuilder sb;
    WIDGET_REC *any = sb.widget(2, 0, 4, "any", 4);
    WIDGET_REC *one = sb.widget(2, 10, 4, "one", 4);
    sb.group("many", {any});
    sb.group("single", {one}, GP_SINGLE);
    model().current_screen = sb.screen();
    int a = widget_fldno(any), o = widget_fldno(one);
    // Occurrences 3 and 4 are about to lose their elements, while 1 keeps its own.
    for (int occurrence : {1, 3, 4})
        ASSERT_GE(sm_o_bitop(a, occurrence, BIT_SET, N_SELECTED), 0);
    ASSERT_GE(sm_o_bitop(o, 4, BIT_SET, N_SELECTED), 0);
    ASSERT_EQ(sm_n_fset("any", FD_ASIZE, 2), 0);
    ASSERT_EQ(sm_n_fset("one", FD_ASIZE, 2), 0);
    // The numbers are looked up again because resizing renumbers the fields of the screen.
    a = widget_fldno(any), o = widget_fldno(one);
    EXPECT_EQ(sm_o_bitop(a, 1, BIT_TST, N_SELECTED), 1);
    // The multiple-choice group simply loses the selections on removed elements; nothing is moved
    // onto the new last one.
    EXPECT_EQ(sm_o_bitop(a, 2, BIT_TST, N_SELECTED), 0);
    /* a group that must keep one selection moves it onto the last element */
    EXPECT_EQ(sm_o_bitop(o, 2, BIT_TST, N_SELECTED), 1);
}
} // namespace

namespace {
TEST_F(FieldSet, ScaleEndsSetTrackAndLength)
{
    ScreenBuilder sb;
    WIDGET_REC *v = sb.widget(4, 2, 3, "v");
    WIDGET_REC *h = sb.widget(4, 10, 6, "h");
    model().current_screen = sb.screen();
    // The scale codes depend on the widget type, so it has to be set before they are used. Type 11
    // takes an end line and type 10 an end column.
    v->widget_type = 11;
    h->widget_type = 10;
    *inquiry_int(I_MXLINES) = 24;
    *inquiry_int(I_MXCOLMS) = 80;
    EXPECT_EQ(scale_track_of(v), 1);
    /* end line 9 from row 4: a track of six lines, kept in edit 14 */
    ASSERT_EQ(sm_n_fset("v", FD_ELINE, 9), 0);
    // Both ends count: 9 - 4 + 1 = 6.
    EXPECT_EQ(scale_track_of(v), 6);
    int length = 0;
    ASSERT_NE(edit_find_len(obj_ext_chain(v), 14, &length), nullptr);
    EXPECT_EQ(length, 10);
    // The refused values are an end above the scale's own row 4, the first line past the last row
    // 23, and an end line for a horizontal scale.
    EXPECT_EQ(sm_n_fset("v", FD_ELINE, 3), -1);
    EXPECT_EQ(sm_n_fset("v", FD_ELINE, 24), -1);
    EXPECT_EQ(sm_n_fset("h", FD_ELINE, 9), -1);
    /* end column 29 from column 10: twenty cells of track and data */
    ASSERT_EQ(sm_n_fset("h", FD_ECOLM, 29), 0);
    EXPECT_EQ(h->elem_length, 20);
    // For a horizontal scale the track is the element's width, 29 - 10 + 1 = 20. Data and element
    // grow together, so no shift block appears, and the separate track value stays at 1.
    EXPECT_EQ(widget_data_length(h), 20);
    EXPECT_EQ(widget_shift(h), nullptr);
    EXPECT_EQ(sm_n_fset("h", FD_ECOLM, 80), -1);
    EXPECT_EQ(scale_track_of(h), 1);
}
} // namespace

namespace {
TEST_F(FieldSet, TheCurrentFieldStaysInItsWidget)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 6, "a", 5);
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    make_array(w, 10);
    ASSERT_EQ(sm_o_putfield(1, 5, "five"), 0);
    // The cursor is put on the fifth element, and the screen's pointer, field number and entry
    // record are all set to match, because the resize has to keep the three consistent.
    s->cur_field = &w->elements[4];
    s->cur_field_no = 5;
    s->entry_record[1] = 5;
    ASSERT_EQ(sm_fset(1, FD_ASIZE, 2), 0);
    /* the index is gone: the last element, scrolled to the occurrence entered */
    EXPECT_EQ(s->cur_field, &w->elements[1]);
    EXPECT_EQ(s->cur_field_no, 2);
    // The entry record names the occurrence and not the element, so it stays 5 while the field
    // number drops to 2.
    EXPECT_EQ(s->entry_record[1], 5);
    // Two elements must show occurrence 5 in the last one, so the first shows occurrence 4.
    EXPECT_EQ(widget_array(w)->first_shown, 4);
    EXPECT_EQ(std::string(w->elements[1].text, 4), "five");
    /* an index that remains is kept */
    s->cur_field = &w->elements[0];
    s->cur_field_no = 1;
    // Growing to four elements leaves index 0 in place, so the current field must still be the
    // widget's first element.
    ASSERT_EQ(sm_fset(1, FD_ASIZE, 4), 0);
    EXPECT_EQ(s->cur_field, &w->elements[0]);
}
} // namespace
