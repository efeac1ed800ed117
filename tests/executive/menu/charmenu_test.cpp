/*
 * charmenu_test.cpp - menus laid out as screen images: what a pull-down
 * and a bar look like when the window stack reads the image back, the
 * widths and texts of items, and separators.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmbarkeys.h"
#include "cmimage.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/menus.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"
#include "menu_fixture.h"
#include "saved.h"

namespace {

// Builds an active push button; the other helpers and the cases start from it and change what
// differs.
CmItem action(const std::string &label, int mnemonic = 0, const std::string &control = "")
{
    CmItem i;
    i.type = MI_ACTION_BTTN;
    i.label = label;
    i.mnemonic = mnemonic;
    i.flags = MNF_ACTIVE;
    i.control = control;
    return i;
}

// A separator keeps its line style in the flags, where other items keep bits such as MNF_ACTIVE.
CmItem separator(int style = SEP_SINGLE)
{
    CmItem i;
    i.type = MI_SEPARATOR;
    i.flags = static_cast<uint32_t>(style);
    return i;
}

// Made from an action, so it is active too; the type is replaced afterwards.
CmItem submenu(const std::string &label, const std::string &name, int ref)
{
    CmItem i = action(label);
    i.type = MI_SUBMENU;
    i.submenu_name = name;
    i.submenu_ref = ref;
    return i;
}

// A missing field text becomes an empty string, so a comparison fails cleanly where a null pointer
// could not be made into a string.
std::string field_text(int field)
{
    const char *p = sm_fptr(field);
    return p ? p : "";
}

// Gives an empty string both for an edit that is not there and for one of length 0. The text may
// end before the stored length, so strnlen stops at a zero byte or at that length, whichever comes
// first.
std::string edit_text(FIELD_REC *e, int type)
{
    int length = 0;
    auto *p = reinterpret_cast<const char *>(edit_find_len(obj_ext_chain(e->widget), type, &length));
    return p && length > 0 ? std::string(p, strnlen(p, static_cast<size_t>(length))) : std::string();
}

// Tests the image builder together with its reader. open() lays the items out as a screen image,
// lets sm_d_window open it from memory and returns the screen now on top, or null when the image
// is refused. The image is a member so that its bytes outlast the open window, which TearDown
// closes before the members are destroyed.
class CharMenuImage : public MenuTest {
  protected:
    void SetUp() override
    {
        MenuTest::SetUp();
    }
    void TearDown() override
    {
        /* Freed as closing frees them, without the executive's exit processing. */
        while (model().current_screen)
            screen_close_core(nullptr);
        saved_state_reset();
        MenuTest::TearDown();
    }
    CmLook look_;
    std::vector<unsigned char> image_;
    SCREEN_REC *open(const std::vector<CmItem> &items, bool vertical, const CmMenuEdits &edits = {})
    {
        image_ = cm_image_build(items, vertical, look_, edits);
        if (sm_d_window(reinterpret_cast<const char *>(image_.data()), 0, 0) != 0)
            return nullptr;
        return model().current_screen;
    }
};

TEST_F(CharMenuImage, APullDownReadsBackAsABorderedScreenOfItems)
{
    SCREEN_REC *s = open({action("New", 0, "^new_customer"), action("Find"), separator(), action("Exit", 1)}, true,
                         CmMenuEdits{"Customer", "", "", "", ""});
    ASSERT_NE(s, nullptr) << "the image is not a readable screen";
    EXPECT_EQ(s->lines, 4 + 2) << "one line an item and the border";
    // "Find" and "Exit" need 4 columns and one blank, which makes 5; border and blank on both
    // sides add 4, for 9 in all.
    EXPECT_EQ(s->columns, 5 + 2 * (1 + 1)) << "the widest item (2 x gap + 1) and a blank column each side";
    EXPECT_EQ(s->border_style & 0x80, 0x80);
    ASSERT_EQ(s->field_count, 4);
    EXPECT_EQ(field_text(1), "New");
    EXPECT_EQ(field_text(3), "-----") << "a separator fills its width";
    EXPECT_EQ(s->fields[0]->row, 1);
    // Column 0 holds the border and column 1 the blank, so items start at column 2. Row 0 is the
    // border as well, which puts the fourth item on row 4.
    EXPECT_EQ(s->fields[0]->column, 2);
    EXPECT_EQ(s->fields[3]->row, 4);
    EXPECT_TRUE(s->fields[0]->flags[1] & FB1_MENU);
    EXPECT_FALSE(s->fields[2]->flags[1] & FB1_MENU) << "a separator cannot be chosen";
    const edit_item *mn = edit_find(obj_ext_chain(s->fields[3]->widget), ACCEL);
    ASSERT_NE(mn, nullptr);
    EXPECT_EQ(mn[2], 1) << "the mnemonic index";
    // The title "Customer" was passed as an edit of the whole menu and must not turn up on an
    // item.
    EXPECT_EQ(edit_text(s->fields[0], 36), "") << "item edits hold no title";
}

TEST_F(CharMenuImage, TheBarIsOneLineAcrossTheDisplayWithTheHelpItemAtTheRightEdge)
{
    // The bar takes the display's width, whatever its items need.
    look_.display_width = 60;
    CmItem help = submenu("Help", "help_menu", 1);
    // Moves the item away from the others to the end of the line: "Help" has 4 characters and so
    // starts at 60 - 4 = 56.
    help.help_right = true;
    SCREEN_REC *s = open({submenu("==", "sm_viewport_menu", 0), submenu("Customer", "customer_menu", 2), help}, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lines, 1);
    EXPECT_EQ(s->columns, 60);
    EXPECT_EQ(s->border_style & 0x80, 0) << "the bar has no border";
    ASSERT_EQ(s->field_count, 3);
    EXPECT_EQ(s->fields[0]->column, 0);
    EXPECT_EQ(s->fields[1]->column, 2 + 2) << "the width of \"==\" and the gap";
    EXPECT_EQ(s->fields[2]->column, 60 - 4);
    EXPECT_EQ(edit_text(s->fields[1], 41), "customer_menu");
    EXPECT_EQ(field_text(2), "Customer") << "no arrow in a bar";
}

TEST_F(CharMenuImage, AControlStringIsTheItemsOwn)
{
    SCREEN_REC *s = open({action("Save", 0, "^save_customer"), action("Exit")}, true);
    ASSERT_NE(s, nullptr);
    char text[OCC_PROP_TEXT_MAX + 8] = {};
    // The control string hangs on the widget as a store of its own, and its text is occurrence 1.
    // An item without one has no store at all, as the last check shows.
    OCC_PROP_STORE *store = ext_block_find_keyed(s->fields[0]->widget, PR_CONTROL_STRING);
    ASSERT_NE(store, nullptr);
    ASSERT_GE(scroll_get_trimmed(store, 1, text), 0);
    EXPECT_STREQ(text, "^save_customer");
    EXPECT_EQ(ext_block_find_keyed(s->fields[1]->widget, PR_CONTROL_STRING), nullptr);
}

TEST(CharMenuItems, WidthsAndTexts)
{
    // In a pull-down a plain label gets one blank after it, so "Open" is 5 wide, while in a bar
    // "Go" stays at 2. A submenu adds the gap of 2 and an arrow of 3, and an accelerator adds the
    // gap and its label: 3 + 2 + 2 = 7 for "Top  F2". Where the menu has toggles, two columns in
    // front hold the mark, and an item that is no toggle leaves them blank to stay aligned. A
    // label that is too long is cut to the display width less 4, here 40 - 4 = 36.
    CmLook look;
    look.display_width = 40;
    struct Case {
        CmItem item;
        bool vertical, toggles;
        int width;
        std::string text;
    } cases[] = {
        {action("Open"), true, false, 5, "Open "},
        {action("Go"), false, false, 2, "Go"},
        {submenu("Window", "w", 0), true, false, 6 + 2 + 3, "Window  -->"},
        {[] { CmItem i = action("Top"); i.accel_label = "F2"; return i; }(), true, false, 3 + 2 + 2, "Top  F2"},
        {[] { CmItem i = action("Bold"); i.type = MI_TOGGLE_BTTN; i.flags |= MNF_INDICATOR; return i; }(), true, true,
         6, "X Bold"},
        {action("Plain"), true, true, 7, "  Plain"},
        {action(std::string(50, 'a')), true, false, 36, std::string(36, 'a')},
    };
    for (const Case &c : cases) {
        // The width comes first, because the text is then laid out to fill exactly that many
        // columns.
        int width = cm_item_width(c.item, c.vertical, c.toggles, look);
        EXPECT_EQ(width, c.width) << c.item.label;
        EXPECT_EQ(cm_item_text(c.item, width, c.vertical, c.toggles, look), c.text) << c.item.label;
    }
}

TEST(CharMenuItems, SeparatorsAreCutAtTheEndsAndWhereTheyFollowEachOther)
{
    // The separators at both ends go, and the two that follow each other leave one, so six items
    // become three.
    std::vector<CmItem> items = {separator(), action("A"), separator(), separator(SEP_DOUBLE), action("B"),
                                 separator()};
    cm_separators_trim(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].label, "A");
    EXPECT_EQ(items[1].type, MI_SEPARATOR);
    EXPECT_EQ(items[2].label, "B");
}

TEST(CharMenuItems, SeparatorCharactersByTypeAndLayout)
{
    // With the look's own defaults the plain characters are used. The second argument is the
    // menu's layout: a bar separates with an upright line, a pull-down with a horizontal one, and
    // a style that is not known gives a blank.
    CmLook look;
    EXPECT_EQ(cm_separator_char(SEP_SINGLE, false, look), '|');
    EXPECT_EQ(cm_separator_char(SEP_NOLINE, false, look), ' ');
    EXPECT_EQ(cm_separator_char(SEP_DOUBLE, true, look), '=');
    EXPECT_EQ(cm_separator_char(SEP_ETCHEDIN, true, look), '.');
    EXPECT_EQ(cm_separator_char(SEP_ETCHEDOUT, true, look), '_');
    EXPECT_EQ(cm_separator_char(12, true, look), ' ');
    // A line character set in the look replaces the plain one for the single style.
    look.line_single_h = 'q';
    EXPECT_EQ(cm_separator_char(SEP_SINGLE, true, look), 'q') << "the terminal's line when it has one";
}


TEST(CharMenuBar, CharacterKeysAndDoubleClicksCloseTheBarUnlessItStaysOpen)
{
    // Each row gives the outcome for a bar that closes after use and for one that stays open. The
    // answer 0 closes the bar without passing a key on, BAR_KEY_STAY keeps it open, and another
    // value is the key itself handed back, as for XMIT. EXIT closes the bar in both modes.
    struct Case {
        int key, closing, staying;
    } cases[] = {
        {'a', 0, BAR_KEY_STAY},
        {255, 0, BAR_KEY_STAY},
        {static_cast<int>(MNBR), 0, BAR_KEY_STAY},
        {static_cast<int>(MDBL), 0, BAR_KEY_STAY},
        {static_cast<int>(EXIT), 0, 0},
        {32766, 32766, 32766},
        {static_cast<int>(XMIT), static_cast<int>(XMIT), static_cast<int>(XMIT)},
        {static_cast<int>(MOUS), static_cast<int>(MOUS), static_cast<int>(MOUS)},
    };
    for (const Case &c : cases) {
        // The last argument says whether the key fell on the system item; it is false throughout
        // this test.
        EXPECT_EQ(bar_key_outcome(c.key, false, false), c.closing) << c.key;
        EXPECT_EQ(bar_key_outcome(c.key, true, false), c.staying) << c.key;
    }
}

TEST(CharMenuBar, ADoubleClickOnTheSystemItemClosesTheApplication)
{
    // The double click gives CLAPP in both modes, so staying open does not hold it back. Other
    // keys are treated there as they are anywhere else on the bar.
    for (bool stay_open : {false, true}) {
        EXPECT_EQ(bar_key_outcome(static_cast<int>(MDBL), stay_open, true), static_cast<int>(CLAPP)) << stay_open;
        /* only a double click counts there */
        EXPECT_EQ(bar_key_outcome(static_cast<int>(MOUS), stay_open, true), static_cast<int>(MOUS)) << stay_open;
        EXPECT_EQ(bar_key_outcome('a', stay_open, true), stay_open ? BAR_KEY_STAY : 0) << stay_open;
    }
}

} // namespace
