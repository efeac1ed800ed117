/*
 * menujoin_test.cpp - the menu system as start-up joins it: the system menu
 * script from the system library, installed when the executive starts,
 * gives the shifted function keys their control strings and keeps the
 * state of its items.
 */
#include <gtest/gtest.h>

#include "installers.h"
#include "korv/dm.h"
#include "korv/qdb.h"
#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/foundation/msgcells.h"
#include "korv/foundation/startup.h"
#include "korv/library.h"
#include "korv/executive.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/display/display.h"
#include "korv/termfiles.h"
#include "korv/winstack/reset.h"
#include "korv/winstack/stackcells.h"
#include "memory_forms.h"
#include "scripted_driver.h"

namespace {

TEST(MenuJoin, TheSystemMenuBindsTheShiftedFunctionKeys)
{
    installers_run();
    startup_cells().menu_dispatcher_init();
    ASSERT_GE(sm_l_open(KORV_SYSLIB), 0);
    ASSERT_EQ(startup_cells().menu_script_load(MNL_APPLIC, "smsysmen"), 0);
    menu_system_start();
    EXPECT_EQ(menu_shown_scope(), MNS_SYSTEM);
    const struct {
        int key;
        const char *control;
    } rows[] = {{SPF(1), "^qm_gotop"}, {SPF(2), "^qm_system"}, {SPF(3), "^qm_goform"}, {SPF(9), "^qm_winsize"}};
    for (const auto &row : rows) {
        EXPECT_EQ(menu_key_translate(row.key), QCTL) << row.control;
        EXPECT_STREQ(ctrl_string_for_key(QCTL), row.control);
    }
    EXPECT_EQ(menu_system_item("sm_database", 1), 0);
    EXPECT_EQ(menu_system_item("sm_database", 0), 1);
    EXPECT_EQ(menu_system_item("absent", 1), -1);
    stack_cells().vp_resize_menu(0);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_viewport_menu", "sm_vp_resize", MNI_ACTIVE), 0);
    EXPECT_EQ(menu_key_translate(SPF(9)), SPF(9)) << "an inactive item has no accelerator";
    sm_l_close_all();
    exec_reset();
    model_reset();
    startup_reset();
}

/* A connection declared or closed by a statement, not the dialogs, keeps
 * the system menu's Disconnect item current through the transaction
 * manager's notice. */
TEST(MenuJoin, StatementsOnConnectionsKeepDisconnectCurrent)
{
    installers_run();
    startup_cells().menu_dispatcher_init();
    ASSERT_GE(sm_l_open(KORV_SYSLIB), 0);
    ASSERT_EQ(startup_cells().menu_script_load(MNL_APPLIC, "smsysmen"), 0);
    ASSERT_EQ(dm_dbi_init(), 0);
    dm_dbi_init_2();
    ASSERT_EQ(dm_init("qdb", qdb_driver, 0, ""), 0);
    auto disconnect = [] { return sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_dbi_menu", "sm_db_disconnect", MNI_ACTIVE); };
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_dbi_menu", "sm_db_disconnect", MNI_ACTIVE, 0, nullptr), 0);
    ASSERT_EQ(dm_dbms("DECLARE sys CONNECTION FOR DATABASE '@system'"), 0);
    EXPECT_EQ(disconnect(), 1);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
    EXPECT_EQ(disconnect(), 0);
    dm_reset("qdb");
    sm_l_close_all();
    exec_reset();
    model_reset();
    startup_reset();
}

/* The go-to-form dialog of the system menu is the system library's
 * "qmgfrmwi": the name typed there (and after a Tab the kind, 1 for a
 * window) opens that screen; Esc opens nothing. */
TEST(MenuJoin, TheGoToFormDialogOpensTheScreenTypedThere)
{
    installers_run();
    ASSERT_GE(sm_l_open(KORV_SYSLIB), 0);
    const struct {
        std::vector<int> keys;
        int answer;
        const char *top;
        bool form;
    } cases[] = {
        {{'t', 'a', 'r', 'g', 'e', 't', XMIT}, 0, "target", true},
        {{'t', 'a', 'r', 'g', 'e', 't', TAB, '1', XMIT}, 0, "target", false},
        {{'t', 'a', 'r', 'g', 'e', 't', EXIT}, -1, "caller", false},
    };
    for (const auto &c : cases) {
        MemoryForms forms;
        ASSERT_TRUE(forms.add("caller"));
        ASSERT_TRUE(forms.add("target"));
        ASSERT_EQ(sm_r_window("caller", 0, 0), 0);
        for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it)
            sm_ungetkey(*it);
        EXPECT_EQ(qm_goform(nullptr), c.answer) << c.top;
        ASSERT_NE(model().current_screen, nullptr);
        EXPECT_STREQ(model().current_screen->name, c.top);
        if (c.answer == 0) {
            EXPECT_EQ((model().current_screen->flags & SF_FORM) != 0, c.form) << "a window or a form";
        }
    }
    sm_l_close_all();
    exec_reset();
    model_reset();
    startup_reset();
}

/* SYSMN opens the system library's "sysmenu" over the current window; a
 * chosen item gives its key to what runs after the menu closes (Close:
 * CLWIN), an item the window cannot use only closes the menu (Next, for a
 * window without siblings). */
TEST(MenuJoin, TheSystemMenuOpensAndItsItemsGiveTheirKeys)
{
    ScriptedDriver driver;
    installers_run();
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    line_draw_init();
    display_init();
    ASSERT_GE(sm_l_open(KORV_SYSLIB), 0);
    const struct {
        const char *what;
        std::vector<int> keys; /* read after SYSMN */
        int answer;            /* what sm_input answers */
    } cases[] = {
        {"Close", {DARR, DARR, DARR, DARR, NL}, CLWIN},
        {"Next, unavailable", {DARR, DARR, DARR, NL}, EXIT},
    };
    for (const auto &c : cases) {
        MemoryForms forms;
        ASSERT_TRUE(forms.add("w", 6, 20));
        ASSERT_EQ(sm_r_window("w", 3, 10), 0);
        SCREEN_REC *w = model().current_screen;
        std::vector<int> keys{SYSMN};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        /* ends the menu, had no item answered; read by the window after it */
        keys.push_back(EXIT);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            sm_ungetkey(*it);
        EXPECT_EQ(sm_input(IN_AUTO), c.answer) << c.what;
        ASSERT_EQ(model().current_screen, w) << c.what << ": the menu closed";
        MemoryForms::close_all();
    }
    sm_l_close_all();
    display_reset();
    keys_reset();
    message_cells() = MessageCells{};
    exec_reset();
    model_reset();
    startup_reset();
}

} // namespace
