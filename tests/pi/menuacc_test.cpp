#include <gtest/gtest.h>

#include <string>

#include "korv/executive/menus.h"
#include "menuacc.h"

namespace {

TEST(MenuAccess, ItemPropertiesAnswerTheirFieldsAndMaskedFlags)
{
    MENU_ITEM item{};
    item.label = const_cast<char *>("Save");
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
    for (int k = 0; k < 3; ++k)
        items[k].next = &items[k + 1];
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
    EXPECT_EQ(sm_pi_menu_prop(&menu, MNI_LABEL, &v), -2);
}

} // namespace
