/*
 * menuscope_test.cpp - the scope-stack requests (top, push, pop, free), the
 * saved system-menu switch, and installations dropped when their menu or
 * script goes.
 */
#include "menu_fixture.h"

#include "menuops.h"

#include "korv/executive/keycodes.h"

namespace {

// Moves installed menus on and off their scopes and checks which one is shown. Each test starts
// with "bar" in the application scope and "sys" in the system scope, while "over" exists but is
// not installed. An override is shown before the application's menu, and the system menu appears
// when the application scope is empty or the switch is set.
class MenuScope : public MenuTest {
  protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        for (const char *menu : {"bar", "sys", "over"})
            ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", menu), 0);
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), 0);
        ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "app", "sys"), 0);
    }
};

TEST_F(MenuScope, ARecordTakenOffItsScopeCanBePushedBackOrFreed)
{
    // The pointer is kept because popping takes the record off its scope without freeing it; from
    // then on the test must push it back or free it.
    MENU_INSTALLED *bar = menu_scope_top_get(MNS_APPLIC);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(menu_scope_top_get(MNS_SCREEN), nullptr) << "the screen scope has no stack requests";
    EXPECT_EQ(menu_scope_top_get(MNS_OVERRIDE), nullptr);
    EXPECT_EQ(menu_scope_pop(MNS_FIELD), MNERR_NOT_SUPPORTED);

    ASSERT_EQ(menu_scope_pop(MNS_APPLIC), 0);
    EXPECT_EQ(menu_shown_scope(), MNS_SYSTEM) << "the application scope is empty now";
    // An empty scope has its own error, distinct from the one for a scope that cannot be popped at
    // all.
    EXPECT_EQ(menu_scope_pop(MNS_APPLIC), MNERR_EMPTY_SCOPE);
    ASSERT_EQ(menu_scope_push(MNS_OVERRIDE, bar), 0);
    EXPECT_EQ(menu_shown_record(), bar);
    EXPECT_EQ(menu_scope_push(MNS_OVERRIDE, nullptr), MNERR_NULL);
    // The record is taken off again before it is freed, so no scope is left pointing at it.
    ASSERT_EQ(menu_scope_pop(MNS_OVERRIDE), 0);
    EXPECT_EQ(menu_installed_free(nullptr), MNERR_EMPTY_SCOPE);
    EXPECT_EQ(menu_installed_free(bar), 0);
    MENU_NODE *menu = nullptr;
    ASSERT_EQ(menu_find_in_scope(MNL_APPLIC, nullptr, "app", "bar", &menu, nullptr), 0);
    EXPECT_EQ(menu->shown, nullptr) << "a freed record leaves no node behind";
}

TEST_F(MenuScope, TheFlushOfEveryRefreshLeavesTheLastError)
{
    // The title is a text, so asking for it as a number fails and sets the error that the flush
    // must not clear.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MN_TITLE), -1);
    menu_flush();
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
}

TEST_F(MenuScope, TheSystemSwitchIsSetAndRestored)
{
    EXPECT_EQ(menu_shown_scope(), MNS_APPLIC);
    EXPECT_EQ(menu_toggle_set(1), 0);
    EXPECT_EQ(menu_shown_scope(), MNS_SYSTEM);
    EXPECT_EQ(menu_toggle_set(0), 0);
    EXPECT_EQ(menu_shown_scope(), MNS_APPLIC);
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, "app", "over"), 0);
    // The key comes back unchanged and the override stays on show.
    EXPECT_EQ(menu_system_key(SFTS), SFTS);
    EXPECT_EQ(menu_shown_scope(), MNS_OVERRIDE) << "no switch while an override is shown";
}

TEST_F(MenuScope, InstallationsGoWithTheirMenuOrScript)
{
    ASSERT_EQ(sm_menu_delete(MNL_APPLIC, "app", "bar"), 0);
    EXPECT_EQ(menu_state().slots[MNS_APPLIC], nullptr);
    EXPECT_EQ(menu_shown_scope(), MNS_SYSTEM);
    EXPECT_STREQ(sm_inst_script(MNS_SYSTEM), "app");
    // Unloading the script takes "sys" with it, so the system scope empties without a separate
    // delete.
    ASSERT_EQ(sm_mnscript_unload(MNL_APPLIC, "app"), 0);
    EXPECT_EQ(menu_state().slots[MNS_SYSTEM], nullptr);
    EXPECT_EQ(sm_inst_script(MNS_SYSTEM), nullptr);
}

} // namespace
