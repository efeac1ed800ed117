/*
 * menus_test.cpp - the core's menus as native menus: items by kind and
 * position, the window-arrangement items, edit items' accelerator texts,
 * a maximised MDI child's system menu in the bar, and the frame commands
 * routed back to the core.
 */
#include <deque>
#include <string>

#include "korv/executive/menus.h"
#include "korv/menus.h"
#include "korv/platformops.h"
#include "mwmenus.h"
#include "mswin_fixture.h"
#include "pimenus.h"
#include "pistate.h"
#include "pool.h"

namespace {

// Drives the native menu layer through the operations the core sends it, and reads the results
// back with the Windows menu functions. item() makes a core item and its pool record, build()
// sends the record to a menu through sm_mw_dispatch(), and text() reads what arrived. The record's
// pool index ties both directions together: it gives the native item its command id, and
// sm_mw_menu_command() uses that id to find the item again. The pool must therefore exist before
// any item is made.
class NativeMenus : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        mw_menus_reset();
        pi_state().menu.items = sm_pi_pool_new(MENU_POOL_RECORDS, MENU_POOL_RECORD_SIZE);
        ASSERT_NE(pi_state().menu.items, nullptr);
    }
    // IsMenu skips handles that have already gone, since Windows destroys a menu along with the
    // window or parent menu it is attached to. The pool is released after the menus, and the frame
    // window goes last.
    void TearDown() override
    {
        for (HMENU m : made_)
            if (IsMenu(m))
                DestroyMenu(m);
        sm_pi_pool_free(pi_state().menu.items);
        pi_state().menu.items = nullptr;
        mw_menus_reset();
        if (frame_)
            DestroyWindow(frame_);
        MswinTest::TearDown();
    }
    /* An item of the core with its platform record (command id 1000 +
       its pool index). */
    PI_MENU_ITEM_REC *item(int type, const char *label = "", int mnemonic = -1)
    {
        // A deque keeps the addresses of its elements when it grows at the end. The records point
        // at these items, and a vector would leave them dangling when it moved.
        MENU_ITEM &i = items_.emplace_back();
        i.type = type;
        i.label = const_cast<char *>(label);
        i.mnemonic = mnemonic;
        i.flags = MNF_ACTIVE;
        int index = 0;
        auto *r = static_cast<PI_MENU_ITEM_REC *>(sm_pi_pool_alloc(pi_state().menu.items, nullptr, &index));
        r->item = &i;
        // The command id is worked out from this index, so the first item of a test gets 1000 and
        // the next 1001.
        r->index = index;
        return r;
    }
    // Each popup is remembered, because a menu attached to no window is not destroyed by Windows
    // on its own.
    HMENU popup()
    {
        made_.push_back(CreatePopupMenu());
        return made_.back();
    }
    // Adds an item at the core's position, which can differ from the native one. The result is
    // that of the dispatch, 0 on success.
    int build(HMENU menu, PI_MENU_ITEM_REC *rec, int position)
    {
        PI_MENU_OP op{rec, nullptr, position, 0, -2, 0, 0, nullptr, menu};
        return sm_mw_dispatch(PO_MENU_ADD, 0, &op);
    }
    std::string text(HMENU menu, int position)
    {
        // The buffer starts empty, so a position that does not exist reads as an empty text.
        char t[256] = "";
        GetMenuStringA(menu, static_cast<UINT>(position), t, sizeof t, MF_BYPOSITION);
        return t;
    }
    /* A menu bar the layer made (the core fills it later). */
    HMENU bar()
    {
        // With neither an item nor a menu, the add operation makes a new menu bar, which is then
        // found at the head of the layer's list of bars.
        PI_MENU_OP op{nullptr, nullptr, 0, 0, -2, 0, 0, nullptr, nullptr};
        sm_mw_dispatch(PO_MENU_ADD, 0, &op);
        return mw_menus().bars ? mw_menus().bars->bar : nullptr;
    }
    std::deque<MENU_ITEM> items_;
    std::vector<HMENU> made_;
    HWND frame_ = nullptr;
};

TEST_F(NativeMenus, ItemsGetTheirKindMnemonicAndCommandId)
{
    HMENU menu = popup();
    PI_MENU_ITEM_REC *save = item(MI_ACTION_BTTN, "Save", 0);
    // The mnemonic is an index into the label: 7 is the c of "Fish & chips". The native text marks
    // it with an ampersand and doubles the label's own, which gives "Fish && &chips".
    PI_MENU_ITEM_REC *amp = item(MI_TOGGLE_BTTN, "Fish & chips", 7);
    amp->item->flags |= MNF_INDICATOR;
    amp->item->flags &= ~MNF_ACTIVE;
    ASSERT_EQ(build(menu, save, 0), 0);
    ASSERT_EQ(build(menu, item(MI_SEPARATOR), 1), 0);
    ASSERT_EQ(build(menu, amp, 2), 0);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(text(menu, 0), "&Save");
    EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(PI_COMMAND_BASE + save->index));
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(text(menu, 2), "Fish && &chips") << "a label's own ampersand is not a mnemonic";
    UINT state = GetMenuState(menu, 2, MF_BYPOSITION);
    EXPECT_TRUE(state & MF_CHECKED);
    EXPECT_TRUE(state & MF_GRAYED);
}

TEST_F(NativeMenus, PositionsSkipTheArrangementItemsWhichGoTogether)
{
    HMENU menu = popup();
    // One core item of this type turns into three native ones, so three items of the core make
    // five in the menu.
    PI_MENU_ITEM_REC *arrange = item(MT_WINDOWS_OPT);
    ASSERT_EQ(build(menu, item(MI_ACTION_BTTN, "First"), 0), 0);
    ASSERT_EQ(build(menu, arrange, 1), 0);
    ASSERT_EQ(build(menu, item(MI_ACTION_BTTN, "Last"), 2), 0);
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(text(menu, 1), "Arrange &Icons");
    EXPECT_EQ(text(menu, 2), "&Tile");
    EXPECT_EQ(text(menu, 3), "&Cascade");
    EXPECT_EQ(text(menu, 4), "Last") << "the core's third item comes after the three";
    // The core's position 2 has the arrangement item before it, which takes two places more than
    // its one: 2 + 2 = 4.
    EXPECT_EQ(mw_menu_native_position(menu, 2), 4) << "the three are one item of the core";
    PI_MENU_OP gone{arrange, nullptr, 1, 0, -2, 0, 0, nullptr, menu};
    ASSERT_EQ(sm_mw_dispatch(PO_MENU_REMOVE, 0, &gone), 0);
    ASSERT_EQ(GetMenuItemCount(menu), 2) << "deleting the arrangement item removes all three";
    EXPECT_EQ(text(menu, 0), "First");
    EXPECT_EQ(text(menu, 1), "Last");
}

TEST_F(NativeMenus, DeleteShowsItsKeyOnlyInAPopup)
{
    settings("[Korvimund EditMenu]\nCutAccelerator=Shift+Del\n");
    HMENU menu_bar = bar();
    ASSERT_NE(menu_bar, nullptr);
    // This bar is never attached to a frame, so the fixture has to destroy it.
    made_.push_back(menu_bar);
    HMENU menu = popup();
    ASSERT_EQ(build(menu_bar, item(MT_EDIT_DELETE), 0), 0);
    ASSERT_EQ(build(menu, item(MT_EDIT_DELETE), 0), 0);
    ASSERT_EQ(build(menu, item(MT_EDIT_CUT), 1), 0);
    EXPECT_EQ(text(menu_bar, 0), "Delete");
    // Edit items use their type as the command id, not 1000 plus the pool index as ordinary items
    // do.
    EXPECT_EQ(GetMenuItemID(menu_bar, 0), static_cast<UINT>(MT_EDIT_DELETE));
    EXPECT_EQ(text(menu, 0), "Delete\tDel");
    // Windows shows the text after the tab in a column of its own, which is where a popup's key
    // names go.
    EXPECT_EQ(text(menu, 1), "Cu&t\tShift+Del") << "the settings name the key";
}

TEST_F(NativeMenus, TheSameItemTextChangesInPlace)
{
    HMENU menu = popup();
    PI_MENU_ITEM_REC *rec = item(MI_ACTION_BTTN, "Open", 0);
    ASSERT_EQ(build(menu, rec, 0), 0);
    // The core's item is changed first; the update then names the changed part, here MNI_LABEL,
    // and the layer reads the new value from the record.
    rec->item->label = const_cast<char *>("Close");
    PI_MENU_OP label{rec, nullptr, 0, 0, -2, 0, MNI_LABEL, nullptr, menu};
    ASSERT_EQ(sm_mw_dispatch(PO_MENU_ITEM_UPDATE, 0, &label), 0);
    EXPECT_EQ(text(menu, 0), "&Close");
    rec->item->flags &= ~MNF_ACTIVE;
    PI_MENU_OP active{rec, nullptr, 0, 0, -2, 0, MNI_ACTIVE, nullptr, menu};
    ASSERT_EQ(sm_mw_dispatch(PO_MENU_ITEM_UPDATE, 0, &active), 0);
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(text(menu, 0), "&Close") << "a state change keeps the text";
    // An update for position -1 matches no native item and still returns 0, so the core need not
    // check first.
    PI_MENU_OP outside{rec, nullptr, -1, 0, -2, 0, MNI_LABEL, nullptr, menu};
    EXPECT_EQ(sm_mw_dispatch(PO_MENU_ITEM_UPDATE, 0, &outside), 0);
}

TEST_F(NativeMenus, CommandsRunPoolEntriesAndLeaveSystemIds)
{
    PI_MENU_ITEM_REC *first = item(MI_ACTION_BTTN, "New");
    // The check for entry 0 matters, because the call below passes PI_COMMAND_BASE with nothing
    // added.
    ASSERT_EQ(first->index, 0);
    first->item->control = const_cast<char *>("^new_customer");
    EXPECT_EQ(sm_mw_menu_command(0xF000), 0) << "a system command is the frame's";
    EXPECT_EQ(sm_pi_queue_count(), 0);
    EXPECT_EQ(sm_mw_menu_command(PI_COMMAND_BASE), 1) << "1000 runs pool entry 0";
    EXPECT_GT(sm_pi_queue_count(), 0) << "the item's action is queued for the core";
    // 7 lies below the base of 1000, so it names no pool entry and is reported as not handled.
    EXPECT_EQ(sm_mw_menu_command(7), 0);
}

// The client is looked up on each message, because the frame is made and already gets messages
// before the client exists.
LRESULT CALLBACK frame_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefFrameProcA(w, mw_state().mdi_client, m, wp, lp);
}
// The default MDI child procedure is needed here, since it takes part in placing a maximised
// child's system menu in the frame's bar.
LRESULT CALLBACK child_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefMDIChildProcA(w, m, wp, lp); }

TEST_F(NativeMenus, AMaximisedChildsSystemMenuShiftsTheBarsPositions)
{
    WNDCLASSA c{};
    c.lpfnWndProc = frame_proc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "menutestframe";
    RegisterClassA(&c);
    c.lpfnWndProc = child_proc;
    c.lpszClassName = "menutestchild";
    RegisterClassA(&c);
    frame_ = CreateWindowExA(0, "menutestframe", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame_, nullptr);
    // There is no window menu to list the children, and their ids start at 5000, well away from
    // the pool's ids at 1000.
    CLIENTCREATESTRUCT ccs{nullptr, 5000};
    HWND client = CreateWindowExA(0, "mdiclient", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, frame_, nullptr,
                                  GetModuleHandleA(nullptr), &ccs);
    ASSERT_NE(client, nullptr);
    // Both handles must be stored before the menu calls that follow, since these work on the
    // frame.
    mw_state().frame = frame_;
    mw_state().mdi_client = client;
    sm_mw_frame_menu_init();
    HMENU menu_bar = bar();
    ASSERT_EQ(build(menu_bar, item(MI_ACTION_BTTN, "Alpha"), 0), 0);
    PI_MENU_SHOW show{nullptr, menu_bar};
    ASSERT_EQ(sm_mw_dispatch(PO_MENUBAR_INSTALL, 0, &show), 0);
    EXPECT_EQ(GetMenu(frame_), menu_bar);
    EXPECT_EQ(mw_menu_native_position(menu_bar, 0), 0);
    // The child is maximised from the start, so Windows puts its system menu at native position 0
    // of the bar and Alpha moves to 1.
    MDICREATESTRUCTA child{"menutestchild", "child", GetModuleHandleA(nullptr), 0, 0, 100, 100, WS_MAXIMIZE, 0};
    HWND kid = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&child)));
    ASSERT_NE(kid, nullptr);
    ASSERT_EQ(sm_mw_menu_has_child_sysmenu(menu_bar), 1);
    EXPECT_EQ(mw_menu_native_position(menu_bar, 0), 1);
    // The core still asks for position 0, and the layer must add one for the child's system menu.
    ASSERT_EQ(build(menu_bar, item(MI_ACTION_BTTN, "Beta"), 0), 0);
    EXPECT_EQ(text(menu_bar, 1), "Beta") << "the new first item goes after the child's system menu";
    // Restoring the child takes its system menu out of the bar again, so the positions no longer
    // need the shift.
    ShowWindow(kid, SW_RESTORE);
    EXPECT_EQ(sm_mw_menu_has_child_sysmenu(menu_bar), 0);
    PI_MENU_SHOW none{nullptr, nullptr};
    ASSERT_EQ(sm_mw_dispatch(PO_MENUBAR_INSTALL, 0, &none), 0);
    EXPECT_EQ(GetMenu(frame_), mw_menus().placeholder) << "no bar: the placeholder is the frame's menu";
    SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(kid), 0);
    // The placeholder has replaced this bar on the frame, so destroying the frame no longer
    // destroys the bar and the fixture must do it.
    made_.push_back(menu_bar);
}

} // namespace
