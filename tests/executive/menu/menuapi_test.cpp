/*
 * menuapi_test.cpp - the menu functions: the last error, the getters'
 * value types and buffer, the item-type by property matrix, flags of new
 * items, creating, deleting and unloading, and the convenience forms.
 */
#include "menu_fixture.h"

#include <cstring>
#include <string>

#include "menuops.h"

namespace {

// Every test starts with an empty menu "bar" in script "app" at the application location, made
// through the API without a script file. The helpers work on that menu.
class MenuApi : public MenuTest {
  protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, so tests can rely on
        // the menu being there.
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "bar"), 0);
    }
    // Looks past the API at the item record itself, for fields such as the submenu link. It
    // answers null when the menu is missing. Fetch the item again after each change instead of
    // keeping the pointer.
    MENU_ITEM *item(const char *name)
    {
        MENU_NODE *menu = nullptr;
        EXPECT_EQ(menu_find_in_scope(MNL_APPLIC, nullptr, "app", "bar", &menu, nullptr), 0);
        return menu ? menu_item_at(menu, name, -1) : nullptr;
    }
    // Position -1 names no existing item, so the new one goes to the end.
    int add(int type, const char *name) { return sm_mnitem_create(MNL_APPLIC, "app", "bar", -1, type, name); }
    int set_i(const char *name, int property, int value)
    {
        return sm_n_mnitem_change(MNL_APPLIC, "app", "bar", name, property, value, nullptr);
    }
    // A failure answers -1, and sm_menu_bar_error() then gives the reason.
    int get_i(const char *name, int property)
    {
        return sm_n_mnitem_get_int(MNL_APPLIC, "app", "bar", name, property);
    }
};

// A plain TEST, since the fixture's SetUp would install the dispatcher that has to be absent here.
TEST(MenuNoDispatcher, CallsFailWithNotSupportedAndLeaveTheError)
{
    // Takes out a dispatcher that may be left from earlier in the same program.
    exec_reset();
    EXPECT_EQ(sm_menu_bar_error(), MNERR_NOT_SUPPORTED);
    EXPECT_EQ(sm_menu_create(MNL_APPLIC, "s", "m"), MNERR_NOT_SUPPORTED);
    // The getters have no room for an error code in their answer, so they give -1 or null and the
    // code has to be asked for separately.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "s", "m", MN_TITLE), -1);
    EXPECT_EQ(sm_menu_get_str(MNL_APPLIC, "s", "m", MN_TITLE), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_NOT_SUPPORTED);
}

TEST_F(MenuApi, GettersCheckTheValueType)
{
    // The title is text and the item count is a number. Asking for either through the other getter
    // is refused, not converted.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MN_TITLE), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
    EXPECT_EQ(sm_menu_get_str(MNL_APPLIC, "app", "bar", MN_NUM_ITEMS), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
    // An unknown property number gives the same error as a wrong value type.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", 999), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
    EXPECT_STREQ(sm_menu_get_str(MNL_APPLIC, "app", "bar", MN_NAME), "bar");
    // A successful call clears the last error left by the refusals above.
    EXPECT_EQ(sm_menu_bar_error(), 0);
    // A title never set also answers null, so only the error tells an empty property (MNERR_NULL)
    // from a wrong type (MNERR_DATA).
    EXPECT_EQ(sm_menu_get_str(MNL_APPLIC, "app", "bar", MN_TITLE), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_NULL);
}

TEST_F(MenuApi, TextGettersCutAt259Characters)
{
    ASSERT_EQ(add(MI_ACTION_BTTN, "long"), 0);
    std::string label(300, 'x');
    // Setting 300 characters succeeds; the limit shows only when the text is read back, with the
    // last 41 missing.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "long", MNI_LABEL, 0, label.c_str()), 0);
    const char *got = sm_n_mnitem_get_str(MNL_APPLIC, "app", "bar", "long", MNI_LABEL);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::strlen(got), 259u);
    EXPECT_EQ(std::string(got), label.substr(0, 259));
}

TEST_F(MenuApi, TheMatrixHoldsByItemType)
{
    ASSERT_EQ(add(MI_SEPARATOR, "sep"), 0);
    ASSERT_EQ(add(MI_ACTION_BTTN, "act"), 0);
    ASSERT_EQ(add(MT_EDIT_SPECIAL, "special"), 0);
    ASSERT_EQ(add(MT_WINDOWS_LIST, "windows"), 0);
    // The accepted styles are not simply everything below a limit: 9 is refused although the
    // larger 24 is taken.
    EXPECT_EQ(set_i("sep", MNI_SEP_STYLE, 9), MNERR_DATA);
    EXPECT_EQ(set_i("sep", MNI_SEP_STYLE, 32), MNERR_DATA);
    EXPECT_EQ(set_i("sep", MNI_SEP_STYLE, 24), 0);
    EXPECT_EQ(get_i("sep", MNI_SEP_STYLE), 24);
    // The error must be MNERR_DATA, which says a separator has no label property. MNERR_NULL would
    // mean that it has one which is not set.
    EXPECT_EQ(sm_n_mnitem_get_str(MNL_APPLIC, "app", "bar", "sep", MNI_LABEL), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
    EXPECT_EQ(set_i("act", MNI_SEP_STYLE, 1), MNERR_DATA) << "a separator style belongs to separators";
    // The active property takes 0 or 1 only, and the item keeps its old value after the refusal.
    EXPECT_EQ(set_i("act", MNI_ACTIVE, 2), MNERR_DATA);
    EXPECT_EQ(get_i("act", MNI_ACTIVE), 1) << "a refused value changes nothing";
    EXPECT_EQ(set_i("act", MNI_ACTIVE, 0), 0);
    EXPECT_EQ(get_i("act", MNI_ACTIVE), 0);
    // An item's type is settled when it is created. It can be read afterwards, but a change
    // answers MNERR_READ_ONLY and not MNERR_DATA.
    EXPECT_EQ(set_i("act", MNI_TYPE, MI_TOGGLE_BTTN), MNERR_READ_ONLY);
    EXPECT_EQ(get_i("act", MNI_TYPE), MI_ACTION_BTTN);
    EXPECT_EQ(set_i("act", MNI_DISPLAY_ON, 0x100), MNERR_DATA);
    EXPECT_EQ(set_i("act", MNI_DISPLAY_ON, DISPLAY_TOOL), 0);
    EXPECT_EQ(get_i("act", MNI_DISPLAY_ON), DISPLAY_TOOL);
    /* the special edit item has the edit types' column */
    EXPECT_EQ(set_i("special", MNI_ACCEL, 0x6101), 0);
    EXPECT_EQ(get_i("special", MNI_ACCEL), 0x6101);
    // The same item that has just taken an accelerator refuses the active property, so the check
    // goes by type and property together.
    EXPECT_EQ(set_i("special", MNI_ACTIVE, 0), MNERR_DATA);
    // The windows list is the other way round from the edit item on accelerators: it refuses one,
    // yet it takes the right-to-left property.
    EXPECT_EQ(set_i("windows", MNI_ACCEL, 1), MNERR_DATA);
    EXPECT_EQ(set_i("windows", MNI_RIGHT_2_LEFT, 1), 0);
}

TEST_F(MenuApi, NewItemsTakeTheMenusFlagsWithoutItsOwnBits)
{
    // The menu's 0x1BC0 is 0x1900 plus the bits 0x0200, 0x0080 and 0x0040. Both new items lose the
    // low two; the toggle keeps 0x0200 and ends at 0x1B00, while the action loses it and ends at
    // 0x1900.
    std::string name = script_file("flags", MenuScriptBytes().menu(0x1BC0, {text_entry(1, "m")}).done());
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, name.c_str()), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, name.c_str(), "m", -1, MI_ACTION_BTTN, "action"), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, name.c_str(), "m", -1, MI_TOGGLE_BTTN, "toggle"), 0);
    MENU_NODE *menu = nullptr;
    ASSERT_EQ(menu_find_in_scope(MNL_APPLIC, nullptr, name.c_str(), "m", &menu, nullptr), 0);
    EXPECT_EQ(menu_item_at(menu, "action", -1)->flags, 0x1900u);
    EXPECT_EQ(menu_item_at(menu, "toggle", -1)->flags, 0x1B00u);
    // An order of 100 and a mnemonic of -1 are the defaults of an item made through the API.
    EXPECT_EQ(menu_item_at(menu, "toggle", -1)->order, 100);
    EXPECT_EQ(menu_item_at(menu, "toggle", -1)->mnemonic, -1);
    MENU_NODE *made = nullptr;
    ASSERT_EQ(menu_find_in_scope(MNL_APPLIC, nullptr, "app", "bar", &made, nullptr), 0);
    EXPECT_EQ(made->flags, 0x1900u) << "a created menu is active and shows active accelerators";
}

TEST_F(MenuApi, ItemsGoBeforeTheNamedOrPlacedItemElseAtTheEnd)
{
    // The order grows step by step: "a", then "first a", then "first before_a a". The unknown name
    // "nowhere" and the position 99 are no errors; both put their item at the end.
    ASSERT_EQ(add(MI_ACTION_BTTN, "a"), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "bar", 0, MI_ACTION_BTTN, "first"), 0);
    ASSERT_EQ(sm_n_mnitem_create(MNL_APPLIC, "app", "bar", "a", MI_ACTION_BTTN, "before_a"), 0);
    ASSERT_EQ(sm_n_mnitem_create(MNL_APPLIC, "app", "bar", "nowhere", MI_ACTION_BTTN, "last"), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "app", "bar", 99, MI_ACTION_BTTN, "after_last"), 0);
    EXPECT_EQ(add(MI_ACTION_BTTN, "a"), MNERR_DATA) << "names are unique in a menu";
    // Type 5 is refused. Neither this call nor the duplicate above leaves an item behind, as the
    // count of 5 below confirms.
    EXPECT_EQ(add(5, "bad_type"), MNERR_DATA);
    std::string order;
    for (int n = 0; n < 5; ++n)
        order += std::string(sm_mnitem_get_str(MNL_APPLIC, "app", "bar", n, MNI_NAME)) + " ";
    EXPECT_EQ(order, "first before_a a last after_last ");
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MN_NUM_ITEMS), 5);
    // Position 1 is "before_a" at this point. With "last" deleted as well, "first", "a" and
    // "after_last" remain.
    EXPECT_EQ(sm_mnitem_delete(MNL_APPLIC, "app", "bar", 1), 0);
    EXPECT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "app", "bar", "last"), 0);
    // Deleting needs an existing item, unlike creating, where an unknown name just means the end.
    EXPECT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "app", "bar", "last"), MNERR_ITEM);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MN_NUM_ITEMS), 3);
}

TEST_F(MenuApi, DeletingAMenuUnlinksSubmenusAndMakingItAgainRelinks)
{
    ASSERT_EQ(add(MI_SUBMENU, "tools"), 0);
    // A submenu name may be set before such a menu exists; the link stays null until then.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "app", "bar", "tools", MNI_SUBMENU, 0, "toolmenu"), 0);
    EXPECT_EQ(item("tools")->submenu, nullptr);
    // Creating a menu also fills the link of items that already name it.
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "toolmenu"), 0);
    MENU_NODE *tools = item("tools")->submenu;
    ASSERT_NE(tools, nullptr);
    EXPECT_STREQ(tools->name, "toolmenu");
    EXPECT_EQ(sm_menu_create(MNL_APPLIC, "app", "toolmenu"), MNERR_DATA);
    // Deleting must clear the links to the menu, or the item would point at a menu that is gone.
    // The pointer in tools is not used from here on.
    ASSERT_EQ(sm_menu_delete(MNL_APPLIC, "app", "toolmenu"), 0);
    EXPECT_EQ(item("tools")->submenu, nullptr);
    EXPECT_EQ(sm_menu_delete(MNL_APPLIC, "app", "toolmenu"), MNERR_MENU);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "toolmenu"), 0);
    // The item kept the submenu's name while its link was null, so a new menu of that name is
    // linked again without touching the item.
    EXPECT_NE(item("tools")->submenu, nullptr);
}

TEST_F(MenuApi, ExternalMenusAreFoundOnlyWithTheirScriptNamed)
{
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "outside"), 0);
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "app", "outside", MN_EXTERNAL, 1, nullptr), 0);
    // A null script name searches by menu name alone, and that search passes over external menus.
    // The menu exists, but the answer is MNERR_MENU.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, nullptr, "outside", MN_EXTERNAL), -1);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_MENU);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "outside", MN_EXTERNAL), 1);
}

TEST_F(MenuApi, MenuSeparatorStyleIsCheckedAndKeepsTheOtherFlags)
{
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MNI_SEP_STYLE, 0x100, nullptr), MNERR_DATA);
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MNI_SEP_STYLE, 17, nullptr), 0);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MNI_SEP_STYLE), 17);
    // The style shares the flags word with the active bit, so storing 17 must replace the style
    // bits only.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, "app", "bar", MNI_ACTIVE), 1);
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MN_NAME, 0, "x"), MNERR_READ_ONLY);
    // A label belongs to items, so a menu answers MNERR_DATA. The name is a menu property that
    // cannot be changed, hence the different code above.
    EXPECT_EQ(sm_menu_change(MNL_APPLIC, "app", "bar", MNI_LABEL, 0, "x"), MNERR_DATA);
}

TEST_F(MenuApi, LocationsAreCheckedAndUnloadingAllAnswersScript)
{
    EXPECT_EQ(sm_menu_create(3, "app", "x"), MNERR_LOCATION);
    EXPECT_EQ(sm_menu_create(MNL_SCREEN, "app", "x"), MNERR_LOCATION) << "no current screen";
    /* A menu needs a name, before the location is looked at. */
    EXPECT_EQ(sm_menu_create(MNL_APPLIC, "app", nullptr), MNERR_DATA);
    EXPECT_EQ(sm_menu_create(MNL_APPLIC, "fresh", nullptr), MNERR_DATA);
    // Location 3 gave MNERR_LOCATION above; with the name missing too, the name's error comes
    // first.
    EXPECT_EQ(sm_menu_create(3, "app", nullptr), MNERR_DATA);
    EXPECT_EQ(menu_script_find(menu_state().app_scripts, "fresh"), nullptr) << "no script made for it";
    // Only "bar" from SetUp is counted, so the refused calls added no menu to the existing script
    // either.
    EXPECT_EQ(menu_script_find(menu_state().app_scripts, "app")->menu_count, 1);
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, nullptr), MNERR_SCRIPT);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "other", "m"), 0);
    EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, "absent"), MNERR_SCRIPT);
    // A null name unloads every script of the location and still answers MNERR_SCRIPT. Success
    // therefore shows in the empty list, not in the return value.
    EXPECT_EQ(sm_mnscript_unload(MNL_APPLIC, nullptr), MNERR_SCRIPT);
    EXPECT_EQ(menu_state().app_scripts, nullptr);
    // With no script left, null names have no first script or menu to fall back on.
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, nullptr, nullptr, MN_NUM_ITEMS), -1);
}

TEST_F(MenuApi, TheAnyFormsFindTheApplicationsItem)
{
    ASSERT_EQ(add(MI_ACTION_BTTN, "go"), 0);
    // These forms take no location and search for the item themselves. Here only the application
    // has it.
    EXPECT_EQ(sm_n_mnitem_change_i_any("app", "bar", "go", MNI_ACTIVE, 0), 0);
    EXPECT_EQ(get_i("go", MNI_ACTIVE), 0);
    EXPECT_EQ(sm_mnitem_change_s_any("app", "bar", 0, MNI_LABEL, "Go"), 0);
    EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, "app", "bar", "go", MNI_LABEL), "Go");
    // The search does not hide the reason for a failure: a bad value and a missing item keep their
    // own codes.
    EXPECT_EQ(sm_n_mnitem_change_i_any("app", "bar", "go", MNI_ACTIVE, 5), MNERR_DATA);
    EXPECT_EQ(sm_n_mnitem_change_i_any("app", "bar", "absent", MNI_ACTIVE, 1), MNERR_ITEM);
    EXPECT_EQ(sm_mnitem_change_i_app("app", "bar", 0, MNI_ACTIVE, 1), 0);
    // The form for the screen does not fall back to the application's item when there is no
    // current screen.
    EXPECT_EQ(sm_mnitem_change_i_screen("app", "bar", 0, MNI_ACTIVE, 1), MNERR_LOCATION);
}

} // namespace
