/*
 * Checks how fields and groups are found from names and numbers, and how group occurrences convert
 * to fields and back. A test builds a small screen with ScreenBuilder and, where it uses sm_
 * calls, installs it as the current screen because those calls take no screen argument. Fields are
 * numbered from 1 across the widgets, an array taking one number for each element, and 0 means not
 * found.
 */
#include <string>
#include <vector>

#include "korv/model/build.h"
#include "korv/model/groups.h"
#include "korv/model.h"
#include "model_fixture.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "screen_builder.h"

namespace {
using Names = ModelTest;
using Groups = ModelTest;

// The widgets take fields 1, 2 to 4, 5 and 6; the unnamed one uses up a number but is not counted
// in the index state, hence 3. Element 0 means the base field, so Alpha gives 2 for element 0 and
// 4 for element 3, while 4 and -1 are out of range.
TEST_F(Names, IndexLookupsByNameAndNumber)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "zeta");
    sb.widget(2, 0, 4, "Alpha", 3);
    sb.widget(6, 0, 4);
    sb.widget(7, 0, 4, "alpha");
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    EXPECT_EQ(s->name_index_state, 3);
    EXPECT_EQ(sm_n_fldno("zeta"), 1);
    EXPECT_EQ(sm_n_fldno("Alpha"), 2);
    EXPECT_EQ(sm_n_fldno("alpha"), 6);
    EXPECT_EQ(sm_n_fldno("ALPHA"), 0);
    EXPECT_EQ(sm_n_fldno("nothing"), 0);
    EXPECT_EQ(sm_e_fldno("Alpha", 0), 2);
    EXPECT_EQ(sm_e_fldno("Alpha", 3), 4);
    EXPECT_EQ(sm_e_fldno("Alpha", 4), 0);
    EXPECT_EQ(sm_e_fldno("Alpha", -1), 0);
    EXPECT_EQ(sm_base_fldno(4), 2);
    EXPECT_EQ(sm_base_fldno(0), 0);
    EXPECT_EQ(sm_base_fldno(7), 0);
    EXPECT_EQ(sm_o_fldno(4, 0), 2);
    EXPECT_EQ(sm_o_fldno(2, 3), 4);
    EXPECT_EQ(sm_o_fldno(2, 4), 0);
    EXPECT_EQ(sm_i_fldno("Alpha", 2), 3);
    // A null screen finds nothing; the current screen, which does have zeta, is not used in its
    // place.
    EXPECT_EQ(screen_fldno_by_name("zeta", nullptr), 0);

    std::vector<std::string> order;
    name_index_foreach(
        s,
        [](WIDGET_REC *, const char *name, void *user) {
            static_cast<std::vector<std::string> *>(user)->push_back(name);
            return 0;
        },
        &order);
    // Index order puts upper case before lower case, so zeta comes last although it is field 1.
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "alpha", "zeta"}));
}

// State -1 marks a screen without an index. Lookups still work by going through the widgets, and
// the later of two equal names wins: dup is on fields 1 and 3 and gives 3.
TEST_F(Names, ScanWithoutIndexFindsHighestFieldNumber)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "dup");
    sb.widget(2, 0, 4, "other");
    sb.widget(3, 0, 4, "dup");
    SCREEN_REC *s = sb.screen();
    name_index_free(s);
    EXPECT_EQ(s->name_index_state, -1);
    EXPECT_EQ(screen_fldno_by_name("dup", s), 3);
    EXPECT_EQ(screen_fldno_by_name("other", s), 2);
    std::vector<std::string> order;
    name_index_foreach(
        s,
        [](WIDGET_REC *, const char *name, void *user) {
            static_cast<std::vector<std::string> *>(user)->push_back(name);
            return 0;
        },
        &order);
    EXPECT_EQ(order, (std::vector<std::string>{"dup", "other", "dup"}));
    screen_name_index_build(s);
    int found = screen_fldno_by_name("dup", s);
    // With an index, either of two equal names may be the one found, so no caller can rely on
    // which.
    EXPECT_TRUE(found == 1 || found == 3);
}

TEST_F(Names, NoNamesAnswersZeroWithoutScanning)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 4);
    SCREEN_REC *s = sb.screen();
    screen_name_index_build(s);
    EXPECT_EQ(s->name_index_state, 0);
    EXPECT_EQ(s->name_index, nullptr);
    EXPECT_EQ(screen_fldno_by_name("x", s), 0);
}

// The three elements show occurrences 4, 5 and 6 out of at most 10.
TEST_F(Names, OccurrencesOfAScrolledArray)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "arr", 3);
    EXT_BLOCK *b = ext_block_attach(w, ext_block_new(EXT_ARRAY, EXT_HEAD + sizeof(ARRAY_INFO) + 4));
    w->array_info = b;
    auto *info = ext_data<ARRAY_INFO>(b);
    info->maximum = 10;
    info->first_shown = 4;
    model().current_screen = sb.screen();
    // A visible occurrence gives its field and clears the number: 5 gives field 2 and 0. One
    // scrolled out of view gives the nearest edge field and keeps its number, as 2 and 9 do.
    // Occurrence 0 stands for the passed field itself; 11 is above the maximum.
    struct Row {
        int occurrence;
        int fldno;
        int occurrence_after;
    } rows[] = {{0, 2, 0}, {2, 1, 2}, {4, 1, 0}, {5, 2, 0}, {6, 3, 0}, {9, 3, 9}, {11, 0, 11}};
    for (const Row &r : rows) {
        int occ = r.occurrence;
        EXPECT_EQ(fldno_of_occurrence(2, &occ), r.fldno) << r.occurrence;
        EXPECT_EQ(occ, r.occurrence_after) << r.occurrence;
    }
    EXPECT_EQ(sm_o_fldno(3, 0), 1);
    EXPECT_EQ(sm_o_fldno(1, 5), 2);
    // Unlike fldno_of_occurrence, this call answers 0 for an occurrence that is scrolled out of
    // view.
    EXPECT_EQ(sm_o_fldno(1, 2), 0);
    EXPECT_EQ(elem_occurrence(&w->elements[2]), 6);
}

// Fields 1 to 3 belong to a, 4 to 6 to b, and 7 is lone, which stays outside the group.
class GroupScreen : public ModelTest {
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        a = sb.widget(1, 0, 1, "a", 3, 0, 4);
        b = sb.widget(2, 0, 1, "b", 3, 0, 4);
        lone = sb.widget(3, 0, 1, "lone");
        g = sb.group("choices", {a, b});
        model().current_screen = sb.screen();
    }
    ScreenBuilder sb;
    WIDGET_REC *a, *b, *lone;
    GROUP_REC *g;
};

TEST_F(GroupScreen, SharesAndBounds)
{
    EXPECT_EQ(g->group_no, 1);
    // Group numbers start at 1, so one group makes the count 2 and 0 stays free for "not found".
    EXPECT_EQ(sb.screen()->group_count, 2);
    EXPECT_EQ(g->first_member, 0);
    // Member bounds count elements from 0, so 5 is field 6.
    EXPECT_EQ(g->last_member, 5);
    EXPECT_EQ(g->total_occurrences, 6);
    EXPECT_EQ(widget_group_member(a)->share, 3);
}

// Group occurrences run through the members in turn: b starts after the three of a, so its first
// is 4 and its third is 6.
TEST_F(GroupScreen, GroupOccurrenceToFieldAndBack)
{
    int occ = -1;
    EXPECT_EQ(sm_i_gtof("choices", 5, &occ), 5);
    EXPECT_EQ(occ, 0);
    int gocc = 0;
    char *name = sm_ftog(5, &gocc);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "choices");
    EXPECT_EQ(gocc, 5);
    EXPECT_EQ(sm_i_gtof("choices", 0, &occ), 1);
    EXPECT_EQ(sm_i_gtof("choices", 7, &occ), 0);
    EXPECT_EQ(sm_i_gtof("Choices", 1, &occ), 0);
    EXPECT_STREQ(sm_n_ftog("b", &gocc), "choices");
    EXPECT_EQ(gocc, 4);
    EXPECT_STREQ(sm_e_ftog("b", 3, &gocc), "choices");
    EXPECT_EQ(gocc, 6);
    EXPECT_STREQ(sm_i_ftog("a", 2, &gocc), "choices");
    EXPECT_EQ(gocc, 2);
    EXPECT_EQ(sm_o_ftog(2, 4, &gocc), nullptr);
    EXPECT_EQ(gocc, 0);
}

TEST_F(GroupScreen, NonMemberAnswersNull)
{
    // Starts nonzero to show that a failed call also clears the occurrence.
    int gocc = 9;
    EXPECT_EQ(sm_o_ftog(7, 0, &gocc), nullptr);
    EXPECT_EQ(gocc, 0);
    EXPECT_EQ(sm_ftog(99, &gocc), nullptr);
}

TEST_F(GroupScreen, NamesAreCaseSensitiveAndLowerSlotWins)
{
    GROUP_REC *second = sb.group("choices", {lone});
    GROUP_REC *upper = sb.group("CHOICES", {});
    EXPECT_EQ(group_index_by_name("choices"), 1);
    EXPECT_EQ(group_find_by_name("CHOICES", sb.screen()), upper);
    EXPECT_EQ(group_index_by_name_on("choices", nullptr), 0);
    EXPECT_EQ(second->group_no, 2);
    GROUP_REC *unnamed = sb.group(nullptr, {});
    EXPECT_EQ(group_name_get(unnamed), nullptr);
    EXPECT_EQ(group_index_by_name(""), 0);
}

TEST_F(GroupScreen, EditPtrByGroupName)
{
    // No widget is called choices, so a non-null answer has to come through the group name.
    EXPECT_NE(sm_n_edit_ptr("choices", 1), nullptr);
}
} // namespace
