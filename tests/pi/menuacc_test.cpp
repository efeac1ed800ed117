/*
 * Reads menu items and menus the way the platform asks for them. Item and menu properties come
 * back in one value record, as a text or a number, and a property that does not belong to the
 * record asked gives -2. Positions are counted along the linked items, with or without the hidden
 * ones. The last test installs real menus to see which bar takes the application's place. It
 * shares global state with other tests, so it resets the executive and the model before and after.
 */
#include <gtest/gtest.h>

#include <string>

#include "korv/executive/exec.h"
#include "korv/executive/menus.h"
#include "korv/menus.h"
#include "korv/model/modelstate.h"
#include "korv/winstack/reset.h"
#include "menuacc.h"

namespace {

TEST(MenuAccess, ItemPropertiesAnswerTheirFieldsAndMaskedFlags)
{
    MENU_ITEM item{};
    item.label = const_cast<char *>("Save");
    // Several properties share this word, so each answer must mask out its own bits: the separator
    // style gives just the 3, and the indicator, whose bit is not set, gives 0.
    item.flags = MNF_ACTIVE | MNF_SHOW_ACCEL | 3 | DISPLAY_BOTH;
    item.accel = 42;
    item.type = MI_TOGGLE_BTTN;
    struct Case {
        int property;
        int value;
    } const cases[] = {
        {MNI_ACTIVE, MNF_ACTIVE}, {MNI_SHOW_ACCEL, MNF_SHOW_ACCEL}, {MNI_SEP_STYLE, 3},
        {MNI_INDICATOR, 0},       {MNI_DISPLAY_ON, DISPLAY_BOTH},   {MNI_ACCEL, 42},
        {MNI_TYPE, MI_TOGGLE_BTTN},
    };
    for (const Case &c : cases) {
        PI_PROP_VALUE v{};
        EXPECT_EQ(sm_pi_item_prop(&item, c.property, &v), 0);
        EXPECT_EQ(v.value, c.value) << c.property;
    }
    PI_PROP_VALUE v{};
    EXPECT_EQ(sm_pi_item_prop(&item, MNI_LABEL, &v), 0);
    EXPECT_EQ(std::string(v.text), "Save");
    EXPECT_EQ(sm_pi_item_prop(&item, MNI_NAME, &v), -2);
    EXPECT_EQ(sm_pi_item_prop(nullptr, MNI_LABEL, &v), -2);
    // "Save" has 4 characters, so positions 0 to 3 are mnemonics; 4 becomes -1, and -1 stays as it
    // is.
    for (int mnemonic : {0, 3, 4, -1}) {
        item.mnemonic = mnemonic;
        sm_pi_item_prop(&item, MNI_MNEMONIC, &v);
        EXPECT_EQ(v.value, mnemonic < 4 ? mnemonic : -1) << "a mnemonic at the label's length is none";
    }
}

TEST(MenuAccess, HiddenItemsArePlacedOnlyWhenAllCount)
{
    MENU_ITEM items[4] = {};
    MENU_NODE menu{};
    menu.items = &items[0];
    // The last item keeps the null link that ends the list.
    for (int k = 0; k < 3; ++k)
        items[k].next = &items[k + 1];
    // Item 1 is hidden and item 2 is marked for the toolbar only, but its type makes it count.
    // Leaving out the hidden one, items 0, 2 and 3 stand at 0, 1 and 2.
    items[1].flags = DISPLAY_NEITHER;
    items[2].flags = DISPLAY_TOOL;
    items[2].type = MT_WINDOWS_LIST;
    EXPECT_EQ(sm_pi_item_position(&menu, &items[1], 0), -1);
    EXPECT_EQ(sm_pi_item_position(&menu, &items[1], 1), 1);
    EXPECT_EQ(sm_pi_item_position(&menu, &items[2], 0), 1) << "window items always show";
    EXPECT_EQ(sm_pi_item_position(&menu, &items[3], 0), 2);
    MENU_ITEM stranger{};
    EXPECT_EQ(sm_pi_item_position(&menu, &stranger, 1), -1);
    menu.title = const_cast<char *>("File");
    menu.flags = MNF_TEAR;
    PI_PROP_VALUE v{};
    EXPECT_EQ(sm_pi_menu_prop(&menu, MN_TITLE, &v), 0);
    EXPECT_EQ(std::string(v.text), "File");
    EXPECT_EQ(sm_pi_menu_prop(&menu, MN_TEAR, &v), 0);
    EXPECT_EQ(v.value, static_cast<int>(MNF_TEAR));
    // A label belongs to an item, so a menu does not answer it.
    EXPECT_EQ(sm_pi_menu_prop(&menu, MNI_LABEL, &v), -2);
}

TEST(MenuAccess, TheApplicationsBarUnlessTheSystemMenuTakesItsPlace)
{
    exec_reset();
    model_reset();
    sm_mncrinit6();
    for (const char *menu : {"bar", "sys"})
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", menu), 0);
    EXPECT_EQ(sm_pi_menu_of_scope(1), nullptr) << "nothing installed";
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, "app", "sys"), 0);
    MENU_INSTALLED *sys = menu_scope_top_get(MNS_SYSTEM);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sm_pi_menu_of_scope(1), sys) << "no application bar";
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), 0);
    MENU_INSTALLED *bar = menu_scope_top_get(MNS_APPLIC);
    EXPECT_EQ(sm_pi_menu_of_scope(1), bar);
    // With both bars installed, the toggle alone decides which one the platform gets, and setting
    // it back returns the application's bar.
    ASSERT_EQ(menu_toggle_set(1), 0);
    EXPECT_EQ(sm_pi_menu_of_scope(1), sys) << "the system menu stands in for the application's bar";
    EXPECT_EQ(sm_pi_menu_of_scope(0), sys) << "and is the shown one";
    ASSERT_EQ(menu_toggle_set(0), 0);
    EXPECT_EQ(sm_pi_menu_of_scope(1), bar);
    exec_reset();
    model_reset();
}

} // namespace
