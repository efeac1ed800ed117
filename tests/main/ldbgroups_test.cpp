/* Field groups carried between a screen and its twin groups in a local data
   block: the selections travel as member numbers, through the executive's
   group values and its default selection. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/executive/execinstall.h"
#include "korv/ldb.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/ldb.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/qpl/qplinstall.h"
#include "korv/setup.h"
#include "celllist.h"
#include "model_cells.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "korv/winstack/reset.h"
#include "korv/winstack/wopen.h"

namespace {
enum { IMAGE_SIZE = 65520, WT_RADIO = 6, WT_CHECK = 7, ITEMS = 4, GF_MDT = 0x40 };

class LdbGroups : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        model_foundation_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        cell_list_fill("group_reset_cell()");
        cell_list_fill("data_cells().group_ref");
        ldb_install();
        cell_list_fill("ldb_cells()");
        add("blk");
        add("form");
        int h = sm_ldb_load("blk");
        ASSERT_GT(h, 0);
        ASSERT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
        block_ = ldb_find_by_handle(h);
        /* Opened without its refill, so each case sets the screen first. */
        sm_dd_able(0);
        ASSERT_EQ(sm_r_form("form"), 0);
        sm_dd_able(1);
        form_ = model().current_screen;
    }
    void TearDown() override
    {
        while (model().current_screen)
            if (window_close_opt(1) != 0)
                break;
        sm_rmformlist();
        model_reset();
    }
    /* A check-box group "extras" and a radio group "size", four items each. */
    void add(const char *name)
    {
        ScreenBuilder sb(10, 40);
        WIDGET_REC *check = sb.widget(1, 1, 6, nullptr, ITEMS);
        check->widget_type = WT_CHECK;
        sb.group("extras", {check});
        WIDGET_REC *radio = sb.widget(6, 1, 6, nullptr, ITEMS);
        radio->widget_type = WT_RADIO;
        sb.group("size", {radio}, GP_SINGLE);
        std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
        ASSERT_FALSE(bytes.empty());
        images_.emplace_back(IMAGE_SIZE, 0);
        std::memcpy(images_.back().data(), bytes.data(), bytes.size());
        FORMLIST_ITEM items[] = {{name, images_.back().data()}, {nullptr, nullptr}};
        ASSERT_EQ(sm_formlist(items), 0);
    }
    /* The selected members of a group on a screen, as "2,4". */
    static std::string selected(SCREEN_REC *s, const char *group)
    {
        SCREEN_REC *saved = model().current_screen;
        model().current_screen = s;
        std::string out;
        for (int m = 1; m <= ITEMS; ++m)
            if (sm_isselected(group, m) == 1)
                out += (out.empty() ? "" : ",") + std::to_string(m);
        model().current_screen = saved;
        return out;
    }
    /* Makes exactly these members the selection of a group. */
    static void select(SCREEN_REC *s, const char *group, std::vector<int> members)
    {
        SCREEN_REC *saved = model().current_screen;
        model().current_screen = s;
        for (int m = 1; m <= ITEMS; ++m)
            sm_deselect(group, m);
        for (int m : members)
            ASSERT_GE(sm_select(group, m), 0) << group << " " << m;
        model().current_screen = saved;
    }
    static GROUP_REC *group_of(SCREEN_REC *s, const char *name)
    {
        for (int i = 1; i < s->group_count; ++i)
            if (std::strcmp(obj_name(s->groups[i]), name) == 0)
                return s->groups[i];
        return nullptr;
    }

    SCREEN_REC *block_ = nullptr;
    SCREEN_REC *form_ = nullptr;
    std::vector<std::vector<char>> images_;
};

struct FillCase {
    const char *group;
    int mode;
    bool modified;            /* the screen group's modified tag */
    std::vector<int> screen;  /* the screen's selections before */
    std::vector<int> block;   /* the block's selections */
    const char *expected;     /* the screen's selections after */
};

TEST_F(LdbGroups, AllgetCarriesSelectionsByMemberNumber)
{
    const FillCase cases[] = {
        {"extras", 0, false, {1}, {2, 4}, "2,4"},
        {"extras", 0, false, {1, 2, 3}, {}, ""},
        {"extras", 1, false, {1}, {2, 4}, "1"},
        {"extras", 1, false, {}, {2, 4}, "2,4"},
        {"extras", 1, true, {}, {2, 4}, ""},
        /* The user's change is kept by a refill with a mode only. */
        {"extras", 0, true, {1}, {3}, "3"},
        /* A radio group always holds one: only its default (the first)
           counts as empty when refilling with a mode. */
        {"size", 0, false, {2}, {3}, "3"},
        {"size", 1, false, {1}, {3}, "3"},
        {"size", 1, false, {2}, {3}, "2"},
        {"size", 1, true, {1}, {3}, "1"},
    };
    for (const FillCase &c : cases) {
        SCOPED_TRACE(std::string(c.group) + " mode " + std::to_string(c.mode) + " expects " + c.expected);
        GROUP_REC *g = group_of(form_, c.group);
        ASSERT_NE(g, nullptr);
        select(block_, c.group, c.block);
        select(form_, c.group, c.screen);
        /* Selecting sets the tag; each case says whether the user did. */
        g->group_flags = static_cast<uint8_t>(c.modified ? g->group_flags | GF_MDT : g->group_flags & ~GF_MDT);
        ASSERT_EQ(sm_allget(c.mode), 0);
        EXPECT_EQ(selected(form_, c.group), c.expected);
        /* The block's own selections are left as they were. */
        std::string block_before;
        for (int m : c.block)
            block_before += (block_before.empty() ? "" : ",") + std::to_string(m);
        EXPECT_EQ(selected(block_, c.group), block_before);
    }
}

TEST_F(LdbGroups, LstoreReplacesTheBlocksSelections)
{
    select(block_, "extras", {2, 4});
    select(block_, "size", {3});
    select(form_, "extras", {1, 3});
    select(form_, "size", {2});
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(selected(block_, "extras"), "1,3");
    EXPECT_EQ(selected(block_, "size"), "2");
    /* Nothing selected on the screen empties the block's check boxes; the
       radio group falls back to its default. */
    select(form_, "extras", {});
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(selected(block_, "extras"), "");
    /* The screen is left as it was. */
    EXPECT_EQ(selected(form_, "size"), "2");
}

TEST_F(LdbGroups, LstoreLeavesAReadOnlyBlocksGroups)
{
    select(block_, "extras", {2});
    select(form_, "extras", {1, 4});
    ASSERT_EQ(sm_ldb_state_set("blk", LDB_READ_ONLY, 1), 0);
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(selected(block_, "extras"), "2");
    ASSERT_EQ(sm_ldb_state_set("blk", LDB_READ_ONLY, 0), 0);
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(selected(block_, "extras"), "1,4");
}

TEST_F(LdbGroups, ClearingAGroupRunsTheDefaultSelection)
{
    select(form_, "extras", {1, 3});
    select(form_, "size", {3});
    EXPECT_GE(sm_n_clear_array("extras"), 0);
    EXPECT_GE(sm_n_clear_array("size"), 0);
    EXPECT_EQ(selected(form_, "extras"), "");
    EXPECT_EQ(selected(form_, "size"), "1");
}
} // namespace
