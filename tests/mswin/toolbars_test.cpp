/*
 * toolbars_test.cpp - the state of toolbar names: made on demand, read
 * and set as properties, floated and docked, and the dock order.
 */
#include "mswin_fixture.h"

#include <deque>

#include "barstate.h"
#include "korv/executive/menus.h"
#include "korv/menus.h"
#include "korv/platformops.h"
#include "pimenus.h"
#include "pistate.h"
#include "pool.h"
#include "toolbars.h"

namespace {

// Covers toolbars on two levels. The tests on this fixture work with the records kept by name,
// which hold site, visibility, position and a mark for changes; they need no frame. The later
// fixture builds on it with a frame and a pool of menu items, adds buttons through the dispatcher,
// and has the toolbar windows made by a show followed by a refresh. Records outlive a test, so
// they are reset on both sides of it.
class ToolbarStates : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        mw_bar_states_reset();
    }
    void TearDown() override
    {
        mw_bar_states_reset();
        MswinTest::TearDown();
    }
};

TEST_F(ToolbarStates, AnUnseenNameIsMadeDockedOnTopAndVisible)
{
    // Starts at -1 so that the 0 expected for hidden must really have been written. The -18 is
    // what a handled property returns here, not a failure; a refused one returns -2.
    int32_t value = -1;
    EXPECT_EQ(sm_mw_toolbar_prop_get("never seen", PR_TOOLBAR_HIDDEN, &value), -18);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(sm_mw_toolbar_prop_get("never seen", PR_TOOLBAR_CURRENT_SITE, &value), -18);
    EXPECT_EQ(value, PV_TOOLBAR_TOP);
    EXPECT_EQ(sm_mw_toolbar_prop_get("never seen", PR_TOOLBAR_ALLOWED_SITES, &value), -18);
    EXPECT_EQ(value, PV_TOOLBAR_ALL);
    // The same address comes back for the same name, so the tests below may hold on to a record
    // while calls change it.
    EXPECT_EQ(mw_bar_state("never seen"), mw_bar_state("never seen")) << "one record a name";
}

TEST_F(ToolbarStates, AnUnknownPropertyIsRefusedAndChangesNothing)
{
    int32_t value = 7;
    EXPECT_EQ(sm_mw_toolbar_prop_set("", 3231, &value), -2);
    EXPECT_EQ(sm_mw_toolbar_prop_get("", 3238, &value), -2);
    EXPECT_EQ(value, 7);
    // The dispatcher is given a property number but no name. The set below lands in the record of
    // the empty name.
    EXPECT_EQ(sm_mw_dispatch(PO_TOOLBAR_PROP_SET, 3240, &value), -2);
    value = 1;
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBAR_PROP_SET, PR_TOOLBAR_SHOW_LABELS, &value), -18);
    MW_BAR_STATE *app = mw_bar_state("");
    EXPECT_TRUE(app->visibility & MW_BAR_LABELS);
    EXPECT_TRUE(app->changed) << "setting marks the record for the next layout";
    // Cleared so that the 1 read back must come from the record and not from the earlier set.
    value = 0;
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBAR_PROP_GET, PR_TOOLBAR_SHOW_LABELS, &value), -18);
    EXPECT_EQ(value, 1);
}

TEST_F(ToolbarStates, FloatingForgetsTheDockTarget)
{
    sm_mw_toolbar_set_dock("edit", PV_TOOLBAR_LEFT, "file");
    MW_BAR_STATE *s = mw_bar_state("edit");
    EXPECT_EQ(s->site, PV_TOOLBAR_LEFT);
    EXPECT_STREQ(s->dock_target, "file");
    // The mark is cleared by hand before each step, so that a check sees only what the next call
    // did.
    s->changed = 0;
    sm_mw_toolbar_set_float_pos("edit", 40, 50);
    EXPECT_EQ(s->site, PV_TOOLBAR_FLOAT);
    EXPECT_STREQ(s->dock_target, "");
    EXPECT_EQ(s->rect.left, 40);
    EXPECT_EQ(s->rect.top, 50);
    EXPECT_TRUE(s->changed);
    s->changed = 0;
    // The record was made visible, so this call changes nothing and must not ask for a new layout;
    // hiding it afterwards does.
    sm_mw_toolbar_set_visible("edit", 1);
    EXPECT_FALSE(s->changed) << "already visible";
    sm_mw_toolbar_set_visible("edit", 0);
    EXPECT_TRUE(s->visibility & MW_BAR_HIDDEN);
    EXPECT_TRUE(s->changed);
}

TEST_F(ToolbarStates, TheDockOrderFloatingTopBottomLeftRight)
{
    // Builds a record with just a site and three edges; the bottom edge stays 0 in all of them.
    auto bar = [](int site, long left, long top, long right) {
        MW_BAR_STATE s{};
        s.site = site;
        s.rect = RECT{left, top, right, 0};
        return s;
    };
    // The edges are chosen so that each side's rule shows. On top the row decides before the
    // column: top1 at row 0, left 50, precedes top2 at row 30, left 10, and within row 0 left 50
    // precedes 90. At the bottom the larger top edge comes first, 500 before 470. On the left the
    // smaller right edge leads, 30 before 60, and on the right the larger one, 800 before 770. The
    // LAST flag outweighs the site, so a top bar carrying it follows the right ones.
    MW_BAR_STATE floating = bar(PV_TOOLBAR_FLOAT, 0, 0, 0), top1 = bar(PV_TOOLBAR_TOP, 50, 0, 0),
                 top2 = bar(PV_TOOLBAR_TOP, 10, 30, 0), top0 = bar(PV_TOOLBAR_TOP, 90, 0, 0),
                 bottom_low = bar(PV_TOOLBAR_BOTTOM, 0, 500, 0), bottom_high = bar(PV_TOOLBAR_BOTTOM, 0, 470, 0),
                 left_in = bar(PV_TOOLBAR_LEFT, 0, 0, 30), left_out = bar(PV_TOOLBAR_LEFT, 0, 0, 60),
                 right_out = bar(PV_TOOLBAR_RIGHT, 0, 0, 800), right_in = bar(PV_TOOLBAR_RIGHT, 0, 0, 770),
                 last = bar(PV_TOOLBAR_TOP | PV_TOOLBAR_LAST, 0, 0, 0);
    struct Case {
        const MW_BAR_STATE *a, *b;
        int order;
    } const cases[] = {
        {&floating, &top1, -1},     {&top1, &top2, -1},          {&top1, &top0, -1},
        {&top2, &bottom_high, -1},  {&bottom_low, &bottom_high, -1}, {&bottom_high, &left_in, -1},
        {&left_in, &left_out, -1},  {&left_out, &right_out, -1}, {&right_out, &right_in, -1},
        {&right_in, &last, -1},     {&floating, &floating, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mw_bar_compare(c.a, c.b), c.order) << c.a->site << " " << c.b->site;
        // A sort needs both directions to agree, so each pair is also tried swapped; the equal
        // pair stays 0.
        EXPECT_EQ(mw_bar_compare(c.b, c.a), -c.order) << "the other way round";
    }
    EXPECT_EQ(mw_bar_compare(&top1, nullptr), 0) << "a toolbar without a record sorts equal";
}

} // namespace

namespace {

/* Toolbars filled from menu items, in a frame of the test's own. */
class Toolbars : public ToolbarStates {
  protected:
    void SetUp() override
    {
        ToolbarStates::SetUp();
        mw_toolbars_reset();
        // item() takes its records from this pool, so it must exist before a test makes its first
        // item.
        pi_state().menu.items = sm_pi_pool_new(MENU_POOL_RECORDS, MENU_POOL_RECORD_SIZE);
        frame_ = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        mw_state().frame = frame_;
    }
    void TearDown() override
    {
        // The list goes first, while the frame and the pool of its items still exist. It is null
        // when a test stopped before making one.
        if (list_)
            sm_mw_toolbar_list_destroy(list_);
        mw_state().frame = nullptr;
        DestroyWindow(frame_);
        sm_pi_pool_free(pi_state().menu.items);
        pi_state().menu.items = nullptr;
        mw_toolbars_reset();
        ToolbarStates::TearDown();
    }
    // Makes a menu item and its pool record, tied together as the toolbar code expects them. The
    // index given by the pool is kept in the record, since the button's command id is built from
    // it. The labels are literals behind a cast, so nothing may write through them.
    PI_MENU_ITEM_REC *item(int type, const char *label, const char *toolbar = "")
    {
        MENU_ITEM &i = items_.emplace_back();
        i.type = type;
        i.button_label = const_cast<char *>(label);
        i.toolbar_name = const_cast<char *>(toolbar);
        i.flags = MNF_ACTIVE;
        int index = 0;
        auto *r = static_cast<PI_MENU_ITEM_REC *>(sm_pi_pool_alloc(pi_state().menu.items, nullptr, &index));
        r->item = &i;
        r->index = index;
        return r;
    }
    // Uses list_ as it stands at the call, so a test has to make the list first.
    int add(PI_MENU_ITEM_REC *rec, int position)
    {
        PI_MENU_OP op{rec, nullptr, position, 0, -2, 0, 0, nullptr, list_};
        return sm_mw_dispatch(PO_TOOLBAR_ADD, 0, &op);
    }
    // A deque does not move its elements when it grows at the end. The pool records point into it,
    // and a vector could leave those pointers dangling.
    std::deque<MENU_ITEM> items_;
    HWND frame_ = nullptr;
    MW_TOOLBAR *list_ = nullptr;
};

TEST_F(Toolbars, ButtonsGoToTheirNamesToolbarsAndTheEmptyNameIsToolbar)
{
    list_ = sm_mw_toolbar_new_list();
    ASSERT_NE(list_, nullptr);
    // Made before "New" but added after it, so record order and button order differ and the
    // command check cannot pass by using the position.
    PI_MENU_ITEM_REC *save = item(MI_ACTION_BTTN, "Save");
    PI_MENU_ITEM_REC *first = item(MI_ACTION_BTTN, "New");
    ASSERT_EQ(add(first, 0), 0);
    ASSERT_EQ(add(item(MI_SEPARATOR, ""), 1), 0);
    // This item takes menu position 2 but goes to the "format" toolbar. Positions 0, 1 and 3
    // therefore become buttons 0, 1 and 2 of the unnamed one, and "Save" is found at index 2.
    ASSERT_EQ(add(item(MI_TOGGLE_BTTN, "Bold", "format"), 2), 0);
    ASSERT_EQ(add(save, 3), 0);
    ASSERT_EQ(add(item(MI_SUBMENU, "More"), 4), 0);
    ASSERT_EQ(list_->buttons.size(), 3u) << "a submenu gets no button";
    EXPECT_EQ(list_->buttons[0].command, PI_COMMAND_BASE + first->index) << "the item's command id";
    EXPECT_EQ(list_->buttons[1].style, MW_TBB_SEPARATOR);
    EXPECT_EQ(list_->buttons[2].label, "Save");
    MW_TOOLBAR *format = sm_mw_toolbar_find(list_, "format");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->buttons.size(), 1u);
    EXPECT_TRUE(format->buttons[0].style & MW_TBB_CHECK);
    PI_MENU_SHOW show{nullptr, list_};
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBAR_SHOW, 0, &show), 0);
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBARS_REFRESH, 0, nullptr), 0);
    ASSERT_NE(list_->window, nullptr);
    char title[32] = "";
    GetWindowTextA(list_->window, title, sizeof title);
    EXPECT_STREQ(title, "Toolbar") << "the empty name's toolbar";
    // The style bit is read because IsWindowVisible also asks about the parents, and the frame is
    // never shown.
    EXPECT_TRUE(GetWindowLongA(list_->window, GWL_STYLE) & WS_VISIBLE);
    // The control counts the separator too: New, separator, Save.
    EXPECT_EQ(SendMessageA(list_->window, TB_BUTTONCOUNT, 0, 0), 3);
    // The flag is changed in the item first; the request then only says, with MNI_ACTIVE, which
    // attribute to take over.
    save->item->flags &= ~MNF_ACTIVE;
    PI_MENU_OP off{save, nullptr, 3, 0, -2, 0, MNI_ACTIVE, nullptr, list_};
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBAR_UPDATE, 0, &off), 0);
    EXPECT_FALSE(SendMessageA(list_->window, TB_ISBUTTONENABLED, PI_COMMAND_BASE + save->index, 0));
    // The request still gives the menu position 3, while the button sits at index 2. New and the
    // separator remain.
    PI_MENU_OP gone{save, nullptr, 3, 0, -2, 0, 0, nullptr, list_};
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBAR_REMOVE, 0, &gone), 0);
    EXPECT_EQ(list_->buttons.size(), 2u);
}

TEST_F(Toolbars, AnEmptyNewLabelKeepsTheButtonsLabel)
{
    list_ = sm_mw_toolbar_new_list();
    PI_MENU_ITEM_REC *find = item(MI_ACTION_BTTN, "Find");
    ASSERT_EQ(add(find, 0), 0);
    find->item->button_label = const_cast<char *>("");
    // The request points to the record, so it can be sent twice: only the item's label differs
    // between the two updates.
    PI_MENU_OP label{find, nullptr, 0, 0, -2, 0, MNI_BUTTON_LABEL, nullptr, list_};
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBAR_UPDATE, 0, &label), 0);
    EXPECT_EQ(list_->buttons[0].label, "Find");
    find->item->button_label = const_cast<char *>("Seek");
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBAR_UPDATE, 0, &label), 0);
    EXPECT_EQ(list_->buttons[0].label, "Seek");
}

} // namespace
