/*
 * listprops_test.cpp - column headings and sorting of grid-column widgets,
 * list-box selection mode, and the drop-down lists of option menus and
 * combo boxes.
 */
#include <string>
#include <vector>

#include "korv/wsrequests.h"
#include "korv/executive/optmenu.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

// Property numbers go to the sm_prop_ calls. The ED_ numbers below are a separate numbering, for
// the edits a widget keeps in its chain. The tests set through the former and look at the latter
// to see what was really stored.
enum {
    P_STATUS_LINE_TEXT = 60,
    P_COLUMN_TITLE = 130,
    P_COLUMN_CLICK_FUNC = 144,
    P_COLUMN_ARROW_HIDDEN = 145,
    P_COLUMN_ARROW_DIRECTION = 146,
    P_COLUMN_CLICK_ACTION = 147,
    P_SORT_ORDER = 148,
    P_SORT_ORDER_FUNC = 149,
    P_DROP_DOWN_DATA = 150,
    P_DROP_DOWN_SIZE = 151,
    P_DROP_DOWN_SOURCE = 152,
    P_DROP_DOWN_INIT = 153,
    P_DROP_DOWN_SCREEN = 154,
    P_DROP_DOWN_DATA_INDEX = 155,
    P_LISTBOX_TYPE = 358,
};
enum { ED_STATUS = 6, ED_ITEMS = 26, ED_DROP_DOWN = 87, ED_CLICK_FUNC = 110, ED_ARROW_SHOWN = 111, ED_SORT = 114, ED_SORT_FUNC = 115 };
constexpr int WT_PLAIN = 0, WT_DYNAMIC_LABEL = 1, WT_SINGLE_LINE = 2, WT_MULTILINE = 3, WT_OPTION_MENU = 8,
              WT_LIST_BOX = 9, WT_COMBO_BOX = 12;

// The counter lives in a function so that the hook, a lambda without captures, and the test bodies
// can share it. Returning a reference lets SetUp reset it.
int &heading_notices()
{
    static int n;
    return n;
}

class ListPropsTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        heading_notices() = 0;
        // Column heading requests are counted and all others ignored. The answer is 0 in either
        // case.
        foundation_cells().ws_hook = [](int request, int, void *) {
            if (request == WSR_COLUMN_HEADING)
                ++heading_notices();
            return 0;
        };
    }
    // The lists must go before the base tear-down, since freeing them still needs the builder's
    // screen.
    void TearDown() override
    {
        /* the built item lists, which closing the screen would free */
        optmenu_lists_free(builder->screen());
        PropsTest::TearDown();
    }
    static std::string text_of(const char *s) { return s ? s : "<null>"; }
    static bool has(WIDGET_REC *w, int type) { return edit_find(obj_ext_chain(w), type) != nullptr; }
    // Returns the first data byte of an edit, which comes after two head bytes, or -1 when the
    // widget has no such edit. Tests that expect a given code thus also notice a missing edit.
    static int byte_of(WIDGET_REC *w, int type)
    {
        const edit_item *p = edit_find(obj_ext_chain(w), type);
        return p ? p[2] : -1;
    }
    // Builds a widget 8 wide at column 1 and then overwrites its type, so the type is in place
    // before the first property call. Widgets on one screen are given different rows to keep them
    // apart.
    WIDGET_REC *typed(int row, int type, const char *name = nullptr, int elements = 1)
    {
        WIDGET_REC *w = builder->widget(row, 1, 8, name, elements);
        w->widget_type = static_cast<uint8_t>(type);
        return w;
    }
    // Reads the constant items from the widget's edits and not from the built list, so it shows
    // what a store left behind. Items count from 1. The pointer from edit_find_nth is used as the
    // text itself, while results of edit_find need their two head bytes skipped.
    static std::vector<std::string> items(WIDGET_REC *w)
    {
        std::vector<std::string> out;
        for (int n = 1; n <= edit_count(obj_ext_chain(w), ED_ITEMS, -1); ++n)
            out.emplace_back(reinterpret_cast<const char *>(edit_find_nth(obj_ext_chain(w), ED_ITEMS, n, nullptr)));
        return out;
    }
};

TEST_F(ListPropsTest, SortOrderCodesAndTheCustomFunction)
{
    WIDGET_REC *w = typed(2, WT_LIST_BOX);
    int wid = id_of(w);
    // With no sort edit the order reads as 2. The property value and the stored byte differ: 10 is
    // kept as 4, 4 as 2 and 1 as 3, while 2 is kept by having no edit at all.
    EXPECT_EQ(sm_prop_get_int(wid, P_SORT_ORDER), 2);
    ASSERT_EQ(sm_prop_set_int(wid, P_SORT_ORDER, 10), 0);
    EXPECT_EQ(byte_of(w, ED_SORT), 4);
    ASSERT_EQ(sm_prop_set_str(wid, P_SORT_ORDER_FUNC, "by_date"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_SORT_ORDER_FUNC)), "by_date");
    /* leaving the custom order drops its function */
    ASSERT_EQ(sm_prop_set_int(wid, P_SORT_ORDER, 4), 0);
    EXPECT_EQ(byte_of(w, ED_SORT), 2);
    EXPECT_FALSE(has(w, ED_SORT_FUNC));
    // A text property has no room for an error code in its result, so null is returned and the
    // reason is asked for separately, before another property call can change it.
    EXPECT_EQ(sm_prop_get_str(wid, P_SORT_ORDER_FUNC), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_int(wid, P_SORT_ORDER, 1), 0);
    EXPECT_EQ(byte_of(w, ED_SORT), 3);
    EXPECT_EQ(sm_prop_get_int(wid, P_SORT_ORDER), 1);
    ASSERT_EQ(sm_prop_set_int(wid, P_SORT_ORDER, 2), 0);
    // Going back to the default order removes the edit instead of storing a code for it.
    EXPECT_FALSE(has(w, ED_SORT));
    // The accepted values are not one unbroken range: 3 lies between 2 and 4 and is still refused.
    EXPECT_EQ(sm_prop_set_int(wid, P_SORT_ORDER, 3), PR_E_RANGE);
    // The byte 9 is put straight into the edit, past the setter's check, to show that a get
    // reports an unknown code as an error and does not pass it on.
    builder->edit_bytes(w, ED_SORT, {9});
    EXPECT_EQ(sm_prop_get_int(wid, P_SORT_ORDER), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(id_of(typed(4, WT_PLAIN)), P_SORT_ORDER), PR_E_PROP);
}

TEST_F(ListPropsTest, ColumnHeadingsOfTypesThatMayBeColumns)
{
    WIDGET_REC *w = typed(2, WT_SINGLE_LINE);
    int wid = id_of(w);
    // Without any edits the arrow is hidden and its direction is 0. The edit holds the opposite
    // sense of the property: hidden 0 is stored as shown 1.
    EXPECT_EQ(sm_prop_get_int(wid, P_COLUMN_ARROW_HIDDEN), 1);
    EXPECT_EQ(sm_prop_get_int(wid, P_COLUMN_ARROW_DIRECTION), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_COLUMN_ARROW_HIDDEN, 0), 0);
    EXPECT_EQ(byte_of(w, ED_ARROW_SHOWN), 1);
    ASSERT_EQ(sm_prop_set_int(wid, P_COLUMN_ARROW_DIRECTION, 1), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_COLUMN_ARROW_DIRECTION), 1);
    EXPECT_EQ(sm_prop_set_int(wid, P_COLUMN_ARROW_DIRECTION, 2), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_str(wid, P_COLUMN_TITLE, "Name"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_COLUMN_TITLE)), "Name");
    // The three successful stores, of arrow hidden, arrow direction and title, sent one notice
    // apiece. The refused direction 2 sent none.
    EXPECT_EQ(heading_notices(), 3);

    // Action 10 goes with a function of the user's own, as order 10 does for sorting. Changing to
    // action 1 therefore has to remove the function's edit as well, or a stale name would stay on
    // the widget.
    ASSERT_EQ(sm_prop_set_int(wid, P_COLUMN_CLICK_ACTION, 10), 0);
    ASSERT_EQ(sm_prop_set_str(wid, P_COLUMN_CLICK_FUNC, "clicked"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_COLUMN_CLICK_FUNC)), "clicked");
    ASSERT_EQ(sm_prop_set_int(wid, P_COLUMN_CLICK_ACTION, 1), 0);
    EXPECT_FALSE(has(w, ED_CLICK_FUNC));
    EXPECT_EQ(sm_prop_get_int(wid, P_COLUMN_CLICK_ACTION), 1);
    EXPECT_EQ(sm_prop_set_int(wid, P_COLUMN_CLICK_ACTION, 2), PR_E_RANGE);

    /* a multiline text sorts but carries no heading */
    WIDGET_REC *m = typed(4, WT_MULTILINE);
    EXPECT_EQ(sm_prop_get_int(id_of(m), P_SORT_ORDER), 2);
    // The same refusal looks different by kind of get: the integer one returns the error code, the
    // text one returns null.
    EXPECT_EQ(sm_prop_get_int(id_of(m), P_COLUMN_ARROW_HIDDEN), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_str(id_of(m), P_COLUMN_TITLE), nullptr);
}

TEST_F(ListPropsTest, StatusLineTextOfAWidgetIsItsEdit)
{
    WIDGET_REC *w = typed(2, WT_SINGLE_LINE);
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_str(wid, P_STATUS_LINE_TEXT, "Type a name"), 0);
    const edit_item *p = edit_find(obj_ext_chain(w), ED_STATUS);
    ASSERT_NE(p, nullptr);
    // The text starts after the item's two head bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p) + 2), "Type a name");
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_STATUS_LINE_TEXT)), "Type a name");
    // An empty text takes the edit away, so no edit with an empty text is left behind.
    ASSERT_EQ(sm_prop_set_str(wid, P_STATUS_LINE_TEXT, ""), 0);
    EXPECT_FALSE(has(w, ED_STATUS));
    EXPECT_EQ(sm_prop_get_str(id_of(typed(4, 21 /* link */)), P_STATUS_LINE_TEXT), nullptr);
}

TEST_F(ListPropsTest, ListBoxSelectionMode)
{
    WIDGET_REC *w = typed(2, WT_LIST_BOX);
    int wid = id_of(w);
    // A list box with no option block reads as mode 2. Mode 3 needs the block and creates it;
    // storing 7 is accepted and removes the block again.
    EXPECT_EQ(sm_prop_get_int(wid, P_LISTBOX_TYPE), 2);
    ASSERT_EQ(sm_prop_set_int(wid, P_LISTBOX_TYPE, 3), 0);
    EXPECT_NE(ext_block_find(w->h.extensions, EXT_WIDGET_OPTION), nullptr);
    EXPECT_EQ(sm_prop_get_int(wid, P_LISTBOX_TYPE), 3);
    ASSERT_EQ(sm_prop_set_int(wid, P_LISTBOX_TYPE, 7), 0);
    EXPECT_EQ(ext_block_find(w->h.extensions, EXT_WIDGET_OPTION), nullptr);
    EXPECT_EQ(sm_prop_get_int(id_of(typed(4, WT_COMBO_BOX)), P_LISTBOX_TYPE), PR_E_PROP);
}

TEST_F(ListPropsTest, DropDownSourceFillAndScreen)
{
    WIDGET_REC *w = typed(2, WT_COMBO_BOX);
    int wid = id_of(w);
    // Until the widget has a drop-down edit there is no source to report, and the get fails.
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_SOURCE), PR_E_ERROR);
    // The data bytes are, in order, a kind, the size and the screen name with its ending zero.
    // Kind 0 reads back as source 1 with init 1, and the size here is 5.
    builder->edit_bytes(w, ED_DROP_DOWN, {0, 5, 'l', 'i', 's', 't', 0, 0});
    // The item is added directly, beside a screen source, so that the source changes further down
    // have something to keep or to remove.
    builder->edit(w, ED_ITEMS, "one");
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_SOURCE), 1);
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_INIT), 1);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_DROP_DOWN_SCREEN)), "list");
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_SIZE), 5);
    ASSERT_EQ(sm_prop_set_int(wid, P_DROP_DOWN_INIT, 0), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_INIT), 0);
    // Init takes 0 or 1, and anything else tried here is a bad value. The size is instead checked
    // as a range: it has one byte in the edit, which 256 would not fit.
    EXPECT_EQ(sm_prop_set_int(wid, P_DROP_DOWN_INIT, 2), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_str(wid, P_DROP_DOWN_SCREEN, "other"), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_DROP_DOWN_SIZE, 12), 0);
    EXPECT_EQ(sm_prop_set_int(wid, P_DROP_DOWN_SIZE, 256), PR_E_RANGE);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_DROP_DOWN_SCREEN)), "other");
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_SIZE), 12);

    // Changing to constant data drops the screen name and makes init unavailable, but the size of
    // 12 must be carried over.
    ASSERT_EQ(sm_prop_set_int(wid, P_DROP_DOWN_SOURCE, 0), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_SOURCE), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_INIT), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_SIZE), 12);
    const edit_item *p = edit_find(obj_ext_chain(w), ED_DROP_DOWN);
    ASSERT_NE(p, nullptr);
    // The item's first byte is its whole length, head included, so its data runs from p + 2 to p +
    // p[0]. Kind 2 is constant data, 12 the size, and the zeros stand where the name "other" was.
    EXPECT_EQ(std::vector<unsigned char>(p + 2, p + p[0]), (std::vector<unsigned char>{2, 12, 0, 0}));
    EXPECT_EQ(items(w), (std::vector<std::string>{"one"}));
    /* a screen source takes every constant item away */
    ASSERT_EQ(sm_prop_set_int(wid, P_DROP_DOWN_SOURCE, 1), 0);
    // Returning to the screen source removed "one", which had survived the change to constant
    // data.
    EXPECT_TRUE(items(w).empty());
    EXPECT_EQ(sm_prop_set_int(wid, P_DROP_DOWN_SOURCE, 2), PR_E_PROP_VAL);
}

TEST_F(ListPropsTest, DropDownItemsAndTheChosenIndex)
{
    WIDGET_REC *w = typed(2, WT_OPTION_MENU, "menu");
    int wid = id_of(w);
    // Kind 2 makes this a menu with constant data, of size 0 and with no screen name.
    builder->edit_bytes(w, ED_DROP_DOWN, {2, 0, 0, 0});
    EXPECT_EQ(sm_prop_get_x_str(wid, 0, P_DROP_DOWN_DATA), nullptr);
    /* constant data without items: the built list holds one empty item */
    EXPECT_EQ(text_of(sm_prop_fetch_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 1)), "");
    // The list built from no items has one entry, so the second is already past its end. The error
    // code tells this apart from other reasons for null.
    EXPECT_EQ(sm_prop_fetch_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 2), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    // Trailing blanks are cut before the item is stored, so "red  " becomes "red". Storing one
    // past the last item appends, which is how the three items are built up.
    ASSERT_EQ(sm_prop_store_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 1, "red  "), 0);
    ASSERT_EQ(sm_prop_store_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 2, "green"), 0);
    ASSERT_EQ(sm_prop_store_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 3, "blue"), 0);
    EXPECT_EQ(items(w), (std::vector<std::string>{"red", "green", "blue"}));
    // Item numbers start at 1 for stores, so 0 is refused. The text of 253 characters below is
    // refused for its value, and the list read after the next store shows that no fourth item was
    // added.
    EXPECT_EQ(sm_prop_store_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 0, "x"), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_store_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 4, std::string(253, 'x').c_str()),
              PR_E_PROP_VAL);
    // An empty text deletes its item and the later ones move up, so "blue" is now item 2 and item
    // 3 no longer exists.
    ASSERT_EQ(sm_prop_store_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 2, ""), 0);
    EXPECT_EQ(items(w), (std::vector<std::string>{"red", "blue"}));
    /* every store made the built list stale: it is read again */
    EXPECT_EQ(text_of(sm_prop_fetch_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 2)), "blue");
    EXPECT_EQ(sm_prop_fetch_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 3), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_DATA_INDEX), 0) << "the empty value is no item";
    // Storing an index writes that item's text into the field, as the read of occurrence 1 shows.
    // The index is then found again from the field's text.
    ASSERT_EQ(sm_prop_set_int(wid, P_DROP_DOWN_DATA_INDEX, 2), 0);
    char buffer[256];
    ASSERT_GE(sm_o_getfield(buffer, widget_fldno(w), 1), 0);
    EXPECT_EQ(std::string(buffer), "blue");
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_DATA_INDEX), 2);
    // Two items are left, so 3 is out of range.
    EXPECT_EQ(sm_prop_set_int(wid, P_DROP_DOWN_DATA_INDEX, 3), PR_E_RANGE);
    // Changing item 1 rebuilds the list but leaves the field's text alone. The field still holds
    // "blue", so the index is still 2.
    ASSERT_EQ(sm_prop_store_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 1, "pink"), 0);
    EXPECT_EQ(text_of(sm_prop_fetch_str(PROP_SPACE_API, wid, 0, P_DROP_DOWN_DATA, 1)), "pink");
    EXPECT_EQ(sm_prop_get_int(wid, P_DROP_DOWN_DATA_INDEX), 2);

    /* a widget that takes no list: a drop-down edit but no list to read */
    WIDGET_REC *plain_menu = typed(8, WT_PLAIN, "nolist");
    builder->edit_bytes(plain_menu, ED_DROP_DOWN, {2, 0, 0, 0});
    EXPECT_EQ(sm_prop_fetch_str(PROP_SPACE_API, id_of(plain_menu), 0, P_DROP_DOWN_DATA, 1), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);

    /* a screen source takes no constant items */
    WIDGET_REC *fed = typed(4, WT_COMBO_BOX);
    builder->edit_bytes(fed, ED_DROP_DOWN, {1, 0, 0, 0});
    EXPECT_EQ(sm_prop_store_str(PROP_SPACE_API, id_of(fed), 0, P_DROP_DOWN_DATA, 1, "x"), PR_E_ERROR);
    /* a plain field without a drop-down edit takes the item as its data */
    WIDGET_REC *plain = typed(6, WT_PLAIN, "plain", 3);
    ASSERT_EQ(sm_prop_store_str(PROP_SPACE_API, id_of(plain), 0, P_DROP_DOWN_DATA, 2, "two"), 0);
    ASSERT_GE(sm_o_getfield(buffer, widget_fldno(plain), 2), 0);
    EXPECT_EQ(std::string(buffer), "two");
}

} // namespace
